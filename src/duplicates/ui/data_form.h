#pragma once
// The duplicate scan dialog ("Options"): the folders to search, the filters a
// file must pass and the duplicate criteria. Start writes its choices into the
// scan settings it was given; the folder box's entries and the exclusion list
// are kept in the settings file.
#include "duplicates/scan_settings.h"

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QToolButton;

namespace ui {
class FormStorage;
class ShellServices;
class RadioGroup;
} // namespace ui

class TData_f : public QDialog {
    Q_OBJECT
public:
    explicit TData_f(ui::ShellServices* host);
    ~TData_f() override;
    // The duplicate search's settings that Start writes (the Duplicates page's scanSettings).
    void setSearchSettings(duplicates::DuplicateScanSettings* search) { search_ = search; }
    // The folders to search become this one alone; it is also the chosen and last one of the history.
    void searchOnly(const QString& folder);

    void btnAddClick();
    void ClearAllClick();
    void btnDeleteClick();
    void addFolderClick();
    void RemoveFolderClick();
    void btnStartClick();
    void cbSubClick();
    // The criteria the comparison reads while the scan runs.
    void copyCriteria(duplicates::DuplicateScanSettings& settings) const;

protected:
    void showEvent(QShowEvent*) override;

private:
    // Tests find these by their objectName (the design's names).
    QComboBox* cbPath;
    QToolButton* btnAdd;
    QListWidget* lbPaths;
    QPushButton* btnDelete;
    QTabWidget* pages;
    QCheckBox* cbDateFrom;
    QDateTimeEdit* dtPickerFrom;
    QCheckBox* cbDateTo;
    QDateTimeEdit* dtPickerTo;
    QCheckBox* cbMinSz;
    QLabel* lblMinApplies; // says why small files are left out when no limit is ticked
    QSpinBox* edMin;
    QCheckBox* cbMaxSz;
    QSpinBox* edMax;
    QComboBox* cbMasks;
    QCheckBox* cbSameName;
    QCheckBox* cbSize;
    QCheckBox* cbSameCreateDate;
    QCheckBox* cbSameModDate;
    QCheckBox* cbAnyName;        // copies with any name: size and contents alone
    QCheckBox* cbInsideArchives; // entries of zip archives take part (shown, never acted on)
    ui::RadioGroup* rgFileContent;
    QLabel* lblCompare;
    QComboBox* cbCompare;
    QListWidget* exclusionList;
    QPushButton* addFolder;
    QPushButton* RemoveFolder;
    QCheckBox* cbSystem;
    QCheckBox* cbHidden;
    QCheckBox* cbReadOnly;
    QCheckBox* cb0Bytes;
    QCheckBox* cbSub;
    QLabel* depthLabel;
    QSpinBox* jvDepth;
    QPushButton* btnStart;
    QPushButton* btnCancel;

    void build();
    void addSelectedPath(const QString& path);
    // Folders marked as reference folders (a ticked entry of the folder list), kept with the settings.
    QStringList references_;
    void restoreStored();
    void saveStored();
    ui::ShellServices* host_;
    duplicates::DuplicateScanSettings* search_ = nullptr;
    duplicates::DuplicateScanSettings own_; // until the page hands over its settings
    ui::FormStorage* storage_;
};
