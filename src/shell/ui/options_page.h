#pragma once
// The Options page. Tools read its choices as values through
// ShellServices::options(); its widgets stay its own. The main window copies
// the stored properties in and out (load, store) and hears of the choices that
// change what is shown at once (styleChosen, lookChanged).
#include "shell/ui/shell_services.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace shell {
struct MainWindowSettings;
}

namespace ui {

class ColorBox;
class RadioGroup;

class OptionsPage : public QWidget, public Options {
    Q_OBJECT
public:
    explicit OptionsPage(QWidget* parent = nullptr);

    // --- Options
    ListLook listLook() const override;
    bool saveDuplicates() const override;
    bool loadListsAtStart() const override;
    bool researchAllFolders() const override;
    bool keepBackupDays() const override;
    int backupLifeDays() const override;
    int maxDiskMb() const override;
    bool deleteBackup() const override;
    QStringList deepScanTypes() const override;
    QStringList previewTypes() const override;

    // --- The theme box
    void setStyleNames(const QStringList& names);
    int styleIndex() const;
    QString styleName() const;

    // Fills the deep-scan list from files.include in the System data folder, every entry checked.
    void loadDeepScanTypes();
    void checkAllPreviewTypes();

    // A stored style index is not a choice of the person: it does not send styleChosen.
    void load(const shell::MainWindowSettings& stored);
    void store(shell::MainWindowSettings& stored) const;

signals:
    // The person picked a theme in the box.
    void styleChosen();
    // A group colour or the highlight changed.
    void lookChanged();

private:
    QComboBox* styleBox;             // cbxVCLStyles
    ColorBox* groupColor1;           // cbColor1
    ColorBox* groupColor2;           // cbColor2
    RadioGroup* highlightGroup;      // rgHighlight
    QCheckBox* saveDuplicatesBox;    // cbSaveDuplicates
    QCheckBox* loadListsBox;         // cbLoadLists
    RadioGroup* placeGroup;          // rgPlaceGroup
    QListWidget* previewTypeList;    // jvExtPreview
    QCheckBox* researchBox;          // cbResearch
    QSpinBox* maxDiskBox;            // spMaxDisk
    QCheckBox* keepDaysBox;          // cbDays
    QSpinBox* backupLifeBox;         // spBackUpLife
    QCheckBox* deleteBackupBox;      // cbDeleteBackup
    QListWidget* deepScanList;       // jvDeepScanCB
    QPushButton* clearDigestsButton; // btnClearDigestCache: removes the duplicate finder's digest cache
    QPushButton* restoreHintsButton; // Button1
    QPushButton* helpButton;         // bthHelpOptions
    bool allHintsWarnings_ = false;
};

} // namespace ui
