#pragma once
// The disposal commands of the Duplicates page (the full list's, the grouped view's
// and the Manage menu's), the Rescue Center and empty-folder buttons, and the closing step that
// expires old backups. Attached to the page by src/app; it works on the page's
// result lists and FoldersList and re-shows what is left.
#include "disposal/dedupe.h"
#include "disposal/dispose.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class DuplicatesPage;
class TMsgform;
class TRescue_f;
class TsmMsg_f;

namespace ui {
class ShellServices;
}

class DisposalCommands : public QObject {
    Q_OBJECT
public:
    DisposalCommands(ui::ShellServices& host, DuplicatesPage& page);
    ~DisposalCommands() override;

    TRescue_f* rescueCenter() const { return rescue_.get(); }
    // The "Messages" window that reports the files a command failed on or left in place.
    TMsgform* messages();
    // The "Information" window that shows the zipping of the rescue and zip commands.
    TsmMsg_f* zipInfo();

    // The full list's commands.
    void Moveselectedfiles1Click();
    void Deleteselected1Click();
    void DeletePClick();
    void Zipanddeletefiles1Click();
    void zDeletePClick();
    // The Manage menu's commands: they act on the view shown; rescue checks the space first.
    void MoveSelectedClick();
    void DeleteSelectedClick();
    void zDeleteRClick();
    // The grouped view's commands (its checked rows).
    void lvRescueVClick();
    void lvRecycleBinClick();
    void lvZipDeleteClick();
    // The full list's marked files replaced by hard links to, or clones of, the copy
    // that stays; their rows stay (the paths still exist) and lose their marks.
    void replaceMarked(disposal::ReplaceKind kind);
    void OpenRescueCenter1Click();
    void btnFoldersClick();

private:
    void run(disposal::Action action, bool grouped = false);
    int maxDiskMb() const;
    void showReport(disposal::Action action, const QString& failure, const disposal::DisposalResult& result);
    // The "Messages" window emptied and showing its details page; then shown with its summary.
    TMsgform* detailsForm();
    void showDetails(TMsgform* form, const QStringList& summary);
    void showReplaceReport(disposal::ReplaceKind kind, const disposal::ReplaceResult& result);

    ui::ShellServices& host_;
    DuplicatesPage& page_;
    std::unique_ptr<TRescue_f> rescue_;
    std::unique_ptr<TMsgform> messages_;
    QPointer<TsmMsg_f> zipInfo_; // owned by the main window
};
