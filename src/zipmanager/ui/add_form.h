#pragma once
// "Add Files" (TAddForm): pick files and folders on disk into a queue, choose
// how they go in (add, update, freshen, move; folder names, subfolders,
// encryption, spanning) and run the zip component's Add on the current archive
// with per-file progress. Encryption asks for the password twice and never runs
// on an empty or mistyped one. The outcome is told with the component's own
// messages; a failed or cancelled add never reads as a success.
#include "shell/ui/busy_job.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QTreeWidget;

namespace ui {
class BusyJob;
class ShellServices;
} // namespace ui
namespace zip {
class ZipMaster;
struct ProgressDetails;
} // namespace zip

namespace zipmanager::ui {

class TSpan_f;

class TAddForm : public QDialog {
    Q_OBJECT
public:
    TAddForm(::ui::ShellServices& host, zip::ZipMaster& archive, QWidget* parent);

    // Shows folder in the folder and file lists.
    void setFolder(const QString& folder);
    QString folder() const { return folder_; }
    // The queue as it will be handed to the component.
    QStringList queue() const;

    void btnAddFilesClick();
    void btnAddDirClick();
    void btnRemoveFilesClick();
    void btnApplyFilterClick();
    void selectAllFiles();
    // Chooses the action by its tag: 1 add, 2 update, 3 freshen, 4 move.
    void setZipAction(int tag);
    int zipAction() const { return zipAction_; }
    void btnStartClick();
    // What the last Start told the user ("" when nothing ran).
    const QString& outcome() const { return outcome_; }
    TSpan_f* spanDialog() const { return span_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

private:
    QComboBox* driveBox;
    QLabel* lblCurrentPath;
    QListWidget* folderList;
    QListWidget* fileList;
    QToolButton* btnSelectAll;
    QLineEdit* edtFilter;
    QPushButton* btnApplyFilter;
    QPushButton* btnAddFiles;
    QPushButton* btnRemoveFiles;
    QPushButton* btnAddDir;
    QPushButton* btnStart;
    QPushButton* btnClose; // "&Cancel": closes the window
    QCheckBox* cbDirNames;
    QCheckBox* cbRecurse;
    QCheckBox* cbEncrypt;
    QCheckBox* cbSpan;
    QPushButton* btnSpanOptions;
    QPushButton* btnAction;
    QPushButton* btnHelp;
    QStackedWidget* pages;
    QListWidget* SelectedList;
    QLabel* lblCurrentFile;
    QProgressBar* itemProgress;
    QTreeWidget* progressList;
    QProgressBar* totalProgress;
    QPushButton* btnCancelRun; // "Cancel": stops the running add

    void fillFiles();
    void enqueue(const QString& item);
    void setWorking(bool working);
    void progress(const zip::ProgressDetails& details);
    // Both typings of the password, or nullopt (told why) when the add must not run.
    std::optional<QString> askPasswordTwice();
    void reset();

    ::ui::ShellServices& host_;
    zip::ZipMaster& archive_;
    TSpan_f* span_;
    QMenu* actionMenu_;
    QString folder_;
    QString mask_ = "*.*";
    int zipAction_ = 1;
    QString outcome_;
    ::ui::JobSlot running_; // the running add, which Cancel stops
    QElapsedTimer barsDrawn_;
};

} // namespace zipmanager::ui
