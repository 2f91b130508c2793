#include "disposal/ui/disposal_commands.h"

#include "disposal/bookkeeping.h"
#include "disposal/ui/folders_form.h"
#include "duplicates/ui/duplicates_page.h"
#include "rescue/rescue_folder.h"
#include "rescue/ui/rescue_form.h"
#include "shell/closing_steps.h"
#include "shell/stored_settings.h"
#include "shell/ui/busy_job.h"
#include "shell/ui/dialog_service.h"
#include "shell/ui/job_runner.h"
#include "shell/ui/msg_form.h"
#include "shell/ui/small_msg_form.h"

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

#include <filesystem>
#include <set>

namespace {

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

const char* kNoMarks =
    "At least one item in the list should be selected. Please select items to continue. You may "
    "select multiple items by holding the \"CTRL\" key and clicking items.";

struct CommandTexts {
    QString question;
    unsigned buttons;
    QString failure;
};

CommandTexts textsFor(disposal::Action action, int n) {
    using disposal::Action;
    const QString count = QString::number(n);
    switch (action) {
    case Action::Rescue:
        return {"This action will move " + count +
                    " files to the Rescue Vault. You will be able to recover all the files from the Rescue "
                    "Vault if "
                    "any of the files were deleted by mistake. Continue?",
                ui::Yes | ui::No,
                "An error occurred deleting a file, run scan to refresh list and try again."};
    case Action::Recycle:
        return {"You are about to move " + count +
                    " files to the Recycle Bin. You will be able to recover all the files from the Recycle "
                    "Bin if "
                    "any of the files were deleted by mistake. Continue?",
                ui::Yes | ui::No | ui::Cancel,
                "An error occurred deleting a file, run scan to refresh list and try again."};
    case Action::Permanent:
        return {"This action will permanently delete " + count +
                    " files. You will NOT be able to recover these files. Do you want to continue?",
                ui::Yes | ui::No,
                "An error occurred deleting a file, run the scan again to refresh the list and try again."};
    case Action::ZipThenRecycle:
        return {"This action will create a zip archive and move " + count +
                    " files to the Recycle Bin. You will be able to recover all the files from the Recycle "
                    "Bin if "
                    "any of the files were deleted by mistake. Continue?",
                ui::Yes | ui::No, "Error deleting files. Please try again."};
    case Action::ZipThenPermanent:
        return {"This action will create a Zip archive and permanently delete " + count +
                    " files. You will NOT be able to recover these files from the Recycle Bin but they will "
                    "be saved "
                    "in the Zip archive. Continue?",
                ui::Yes | ui::No,
                "An error occurred deleting a file, run the scan again to refresh the list and try again."};
    }
    return {};
}

// Lets the window breathe while files go.
class Progress : public disposal::DisposalObserver {
public:
    // info, when given, shows the zipping's progress; its "Cancel" stops only the zipping.
    Progress(ui::BusyJob& job, TsmMsg_f* info) : job_(job), info_(info) {
        if (info_) info_->stopRequested = [this] { stop_ = true; };
    }
    bool cancelled() override { return job_.cancelled() || stop_; }
    void tick() override { job_.letEventsRun(); }
    void progress(int done, int total) override {
        if (!info_ || total <= 0) return;
        info_->zipProgress(done * 100 / total, QString("Zipping %1 of %2 files").arg(done).arg(total));
        job_.letEventsRun();
    }
    void removing(std::size_t index, std::size_t count, const std::string& path) override {
        job_.setText(QString("Removing %1 of %2: %3").arg(index + 1).arg(count).arg(q(path)));
    }

private:
    ui::BusyJob& job_;
    TsmMsg_f* info_;
    bool stop_ = false;
};

// A grouped-view row's file, as the system's bytes (its caption may be shown otherwise).
std::string rowPath(const QStandardItem* row) {
    return row->data(DuplicatesPage::GroupedPathRole).toByteArray().toStdString();
}

std::filesystem::path rescueFolder() {
    std::error_code error;
    return rescue::rescueFolder(error);
}

} // namespace

DisposalCommands::DisposalCommands(ui::ShellServices& host, DuplicatesPage& page)
    : QObject(&page), host_(host), page_(page), rescue_(std::make_unique<TRescue_f>(host)) {
    rescue_->deleteAfterRestore = [this] {
        auto* box = host_.window() ? host_.window()->findChild<QCheckBox*>("cbDeleteBackup") : nullptr;
        return !box || box->isChecked();
    };
    auto hook = [this](QMenu* menu, const QString& caption, void (DisposalCommands::*handler)()) {
        for (QAction* a : menu->actions())
            if (a->text() == caption) connect(a, &QAction::triggered, this, handler);
    };
    hook(page.popClones, "Move selected files Rescue Center", &DisposalCommands::Moveselectedfiles1Click);
    hook(page.popClones, "Delete selected files to Recycle Bin", &DisposalCommands::Deleteselected1Click);
    hook(page.popClones, "Zip and delete files...", &DisposalCommands::Zipanddeletefiles1Click);
    hook(page.popClones, "Open Rescue Center...", &DisposalCommands::OpenRescueCenter1Click);
    hook(page.popListView, "Open Rescue Center...", &DisposalCommands::OpenRescueCenter1Click);
    hook(page.popListView, "Clear all (no files are deleted)",
         &DisposalCommands::ClearallNofilesaredeleted1Click);
    hook(page.popListView, "Remove selected files from list (no files are deleted)",
         &DisposalCommands::RemoveFiles1Click);
    hook(page.popListView, "Remove selected groups from list (no files are deleted)",
         &DisposalCommands::RemoveGP1Click);
    hook(page.popManage, "Clear &All", &DisposalCommands::ClearAll1Click);
    hook(page.popListView, "Move selected files to Rescue vault", &DisposalCommands::lvRescueVClick);
    hook(page.popListView, "Delete selected files to Recycle Bin", &DisposalCommands::lvRecycleBinClick);
    hook(page.popListView, "Zip and delete to Recycle Bin", &DisposalCommands::lvZipDeleteClick);
    hook(page.popManage, "Move selected duplicates to Rescue Center", &DisposalCommands::MoveSelectedClick);
    hook(page.popManage, "&Delete selected duplicates to Recycle Bin",
         &DisposalCommands::DeleteSelectedClick);
    hook(page.popManage, "Zip and delete selected duplicates to Recycle Bin",
         &DisposalCommands::zDeleteRClick);
    hook(page.popManage, "Zip and delete selected duplicates permanently", &DisposalCommands::zDeletePClick);
    hook(page.popManage, "Delete selected files permanently", &DisposalCommands::DeletePClick);
    connect(page.btnRescue, &QToolButton::clicked, this, &DisposalCommands::OpenRescueCenter1Click);
    connect(page.btnEmptyFolders, &QToolButton::clicked, this, &DisposalCommands::btnFoldersClick);
    page.showEmptyFolders = [this] {
        TFolders_f form(host_, page_.FoldersList, host_.window());
        form.exec();
    };
    host.closingSteps().set(shell::ClosingStep::ExpireRescueBackups, [this] {
        auto* days = host_.window() ? host_.window()->findChild<QSpinBox*>("spBackUpLife") : nullptr;
        rescue::expireBackups(rescueFolder(), days ? days->value() : host_.storedSettings().backupLifeDays,
                              std::chrono::system_clock::now());
    });
}

DisposalCommands::~DisposalCommands() = default;

int DisposalCommands::maxDiskMb() const {
    auto* box = host_.window() ? host_.window()->findChild<QSpinBox*>("spMaxDisk") : nullptr;
    return box ? box->value() : host_.storedSettings().maxDiskMb;
}

void DisposalCommands::Moveselectedfiles1Click() {
    run(disposal::Action::Rescue);
}
void DisposalCommands::Deleteselected1Click() {
    run(disposal::Action::Recycle);
}
void DisposalCommands::DeletePClick() {
    run(disposal::Action::Permanent);
}
void DisposalCommands::Zipanddeletefiles1Click() {
    run(disposal::Action::ZipThenRecycle);
}
void DisposalCommands::zDeletePClick() {
    run(disposal::Action::ZipThenPermanent);
}

// The Manage menu acts on the view the person is looking at: the grouped view's
// ticked rows while it is shown, the full list's marks otherwise.
void DisposalCommands::DeleteSelectedClick() {
    if (page_.fullListShown())
        Deleteselected1Click();
    else
        lvRecycleBinClick();
}
void DisposalCommands::zDeleteRClick() {
    if (page_.fullListShown())
        Zipanddeletefiles1Click();
    else
        lvZipDeleteClick();
}

void DisposalCommands::lvRescueVClick() {
    run(disposal::Action::Rescue, true);
}
void DisposalCommands::lvRecycleBinClick() {
    run(disposal::Action::Recycle, true);
}
void DisposalCommands::lvZipDeleteClick() {
    run(disposal::Action::ZipThenRecycle, true);
}

void DisposalCommands::pruneGroupedView(const std::vector<std::string>& removed) {
    std::set<std::string> gone(removed.begin(), removed.end());
    QStandardItemModel* model = page_.groups;
    for (int g = model->rowCount() - 1; g >= 0; --g) {
        QStandardItem* group = model->item(g, 0);
        int files = 0;
        for (int r = group->rowCount() - 1; r >= 0; --r) {
            QStandardItem* row = group->child(r, 0);
            if (!row || !row->isCheckable()) continue;
            if (gone.count(rowPath(row)))
                group->removeRow(r);
            else
                ++files;
        }
        if (page_.fRemoveOrphans && files <= 1) model->removeRow(g);
    }
    page_.placeGroupTexts();
}

void DisposalCommands::ClearallNofilesaredeleted1Click() {
    page_.groups->removeRows(0, page_.groups->rowCount());
}

void DisposalCommands::RemoveFiles1Click() {
    for (int g = page_.groups->rowCount() - 1; g >= 0; --g) {
        QStandardItem* group = page_.groups->item(g, 0);
        for (int r = group->rowCount() - 1; r >= 0; --r) {
            QStandardItem* row = group->child(r, 0);
            if (row && row->isCheckable() && row->checkState() == Qt::Checked) group->removeRow(r);
        }
    }
    page_.placeGroupTexts();
}

void DisposalCommands::RemoveGP1Click() {
    QModelIndex at = page_.groupedList->currentIndex();
    if (!at.isValid()) return;
    QModelIndex group = at.parent().isValid() ? at.parent() : at.siblingAtColumn(0);
    page_.groups->removeRow(group.row());
}

void DisposalCommands::ClearAll1Click() {
    if (host_.dialogs().ask(host_.window(), "Confirm", "This will clear the duplicate files list. Continue?",
                            ui::Yes | ui::No) != ui::Yes)
        return;
    page_.showResultLists({}, {}, {});
}

void DisposalCommands::MoveSelectedClick() {
    if (rescue::CheckRescueDiskSpace(rescueFolder(), maxDiskMb(), 0).overLimit) {
        host_.dialogs().inform(
            host_.window(), "Information",
            QString("Disk space allocation exceeded, \"%1\" Delete backup files from the Rescue "
                    "Center or increase the space allocation under settings")
                .arg(maxDiskMb()));
        return;
    }
    if (!page_.fullListShown()) return lvRescueVClick();
    if (page_.filtered()) {
        host_.dialogs().inform(host_.window(), "Information",
                               "Not available with filters active. Please disable filters to continue");
        return;
    }
    Moveselectedfiles1Click();
}

void DisposalCommands::OpenRescueCenter1Click() {
    rescue_->setWindowState(rescue_->windowState() & ~Qt::WindowMinimized);
    if (rescue_->isVisible()) rescue_->refresh();
    rescue_->show();
    rescue_->raise();
}

void DisposalCommands::btnFoldersClick() {
    if (page_.FoldersList.empty()) {
        host_.dialogs().inform(
            host_.window(), "Information",
            "There are no empty folders. Empty folders will be displayed after duplicates files "
            "are deleted.");
        return;
    }
    page_.showEmptyFolders();
}

void DisposalCommands::run(disposal::Action action, bool grouped) {
    QWidget* parent = host_.window();
    if (page_.filtered()) {
        host_.dialogs().inform(parent, "Information", "Not available with filters active.");
        return;
    }
    const auto& records = page_.FIDListB;
    duplicates::Marks marks = grouped ? duplicates::Marks(records.size(), false) : page_.marks();
    if (grouped) {
        // Each checked row is resolved by its path, never by a remembered position.
        for (int g = 0; g < page_.groups->rowCount(); ++g) {
            QStandardItem* group = page_.groups->item(g, 0);
            for (int r = 0; r < group->rowCount(); ++r) {
                QStandardItem* row = group->child(r, 0);
                if (!row || !row->isCheckable() || row->checkState() != Qt::Checked) continue;
                int at = disposal::IndexOfRecordByPath(records, rowPath(row));
                if (at >= 0) marks[static_cast<std::size_t>(at)] = true;
            }
        }
    }
    std::set<int> markedGroups;
    int n = 0;
    for (std::size_t i = 0; i < marks.size() && i < records.size(); ++i)
        if (marks[i]) ++n, markedGroups.insert(records[i].GroupIndex);
    if (n == 0) {
        host_.dialogs().inform(
            parent, "Information",
            grouped ? "At least one item in the list should be selected. Select items by setting "
                      "the checkbox."
                    : kNoMarks);
        return;
    }
    CommandTexts texts = textsFor(action, n);
    if (host_.dialogs().ask(parent, "Confirm", texts.question, texts.buttons) != ui::Yes) return;

    disposal::DisposalRequest request;
    request.action = action;
    // Contents are compared again unless this very list came from a scan that compared them:
    // a list read from a file or a scan by name and size alone proves nothing about contents.
    request.contentsCompared = false;
    std::uint64_t incoming = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (!markedGroups.count(records[i].GroupIndex)) continue;
        bool marked = i < marks.size() && marks[i];
        auto scanned = page_.scannedItems.find(records[i].FileName);
        request.members.push_back(
            {records[i].FileName, records[i].GroupIndex, marked, records[i].size(),
             scanned == page_.scannedItems.end() ? std::nullopt : std::optional(scanned->second)});
        if (marked) incoming += records[i].size();
    }
    auto whole = disposal::wholeGroupsMarked(request.members);
    if (!whole.empty()) {
        bool permanent =
            action == disposal::Action::Permanent || action == disposal::Action::ZipThenPermanent;
        QString text =
            QString("Every copy of %1 duplicate group(s) is marked, so no copy of those files would be "
                    "left in place%2. Remove every copy anyway? \"No\" leaves those groups alone.")
                .arg(whole.size())
                .arg(permanent ? " and they will be deleted for good" : "");
        request.allowLastCopy = host_.dialogs().ask(parent, "Confirm", text, ui::Yes | ui::No) == ui::Yes;
    }

    if (action == disposal::Action::Rescue) {
        auto folder = rescueFolder();
        auto space = rescue::CheckRescueDiskSpace(folder, maxDiskMb(), incoming);
        if (space.overLimit) {
            host_.dialogs().inform(
                parent, "Information",
                QString("Disk space allocation exceeded, \"%1\" Delete backup files from the "
                        "Rescue Center or increase the space allocation under settings")
                    .arg(maxDiskMb()));
            return;
        }
        if (space.diskShort) {
            host_.dialogs().inform(
                parent, "Information",
                "The disk of the Rescue folder does not have enough free space for this backup.",
                ui::Icon::Warning);
            return;
        }
        request.archiveTarget = (folder / rescue::backupBaseName(std::chrono::system_clock::now())).string();
        request.archiveMode = rescue::TargetMode::Rescue;
    } else if (disposal::writesArchive(action)) {
        auto chosen = host_.dialogs().saveFile(parent, "Save duplicate files in Zip archive", QString(),
                                               "Zip archive (*.zip)", "zip", true);
        if (!chosen || chosen->isEmpty()) return;
        request.archiveTarget = chosen->toStdString();
        // An existing archive keeps its entries: the files are added to it.
        request.archiveMode = rescue::TargetMode::Update;
    }

    disposal::DisposalResult result;
    std::vector<duplicates::TCloneRecord> left;
    std::vector<duplicates::TNodeRecord> nodes;
    std::vector<std::string> types;
    disposal::RemovalEffects effects;
    {
        ui::BusyJob job(host_, "Removing files...");
        TsmMsg_f* info = disposal::writesArchive(action) ? zipInfo() : nullptr;
        if (info) {
            info->fCancel = false;
            info->show();
        }
        Progress progress(job, info);
        result = disposal::dispose(request, progress);
        if (info) {
            info->stopRequested = nullptr;
            info->close();
        }
        if (result.error.empty()) {
            // What is left, recomputed from the records that remain: on a worker,
            // since on a large list it took longer than a repaint may wait.
            job.setText("Updating the lists...");
            const bool orphans = page_.fRemoveOrphans;
            const auto removed = result.removedPaths();
            ui::runJob(job, ui::JobMode::Worker, [&] {
                left = page_.FIDListB;
                nodes = page_.FIDListN;
                effects = disposal::removeRecordsByPath(left, removed);
                if (orphans) disposal::removeGroupOrphans(left, effects.groups);
                disposal::recomputeNavigator(nodes, left);
                types = disposal::typesOf(left);
            });
        }
    }
    if (!result.error.empty()) {
        host_.dialogs().inform(parent, "Information", q(result.error), ui::Icon::Warning);
        return;
    }
    disposal::noteFolders(page_.FoldersList, effects.folders);
    page_.showResultLists(std::move(left), std::move(nodes), types);
    if (grouped) {
        pruneGroupedView(result.removedPaths());
        page_.pgClones->setCurrentIndex(0);
        page_.updateGroupWarnings(); // totals of the rows still ticked
    }

    showReport(action, texts.failure, result);
}

TsmMsg_f* DisposalCommands::zipInfo() {
    if (!zipInfo_) zipInfo_ = new TsmMsg_f(host_.window());
    return zipInfo_;
}

TMsgform* DisposalCommands::messages() {
    if (!messages_) messages_ = std::make_unique<TMsgform>(nullptr);
    return messages_.get();
}

void DisposalCommands::showReport(disposal::Action action, const QString& failure,
                                  const disposal::DisposalResult& result) {
    using disposal::FileOutcome;
    int failed = 0, kept = 0;
    for (const auto& f : result.files) {
        failed += f.outcome == FileOutcome::Failed;
        kept += f.outcome == FileOutcome::Skipped;
    }
    if (failed + kept == 0) return;
    static const char* const actions[] = {"Recycle", "Delete", "Rescue", "Zip and recycle", "Zip and delete"};
    TMsgform* form = messages();
    form->Panel1->hide();
    form->ProgressBar2->hide();
    form->cbCloseAuto->hide();
    form->PageControl1->setCurrentWidget(form->tsDetails);
    form->ListView1->clear();
    QStringList summary;
    if (failed) summary << failure;
    if (kept) summary << QString("%1 of the marked files were left in place.").arg(kept);
    int number = 0;
    for (const auto& f : result.files) {
        if (f.outcome != FileOutcome::Failed && f.outcome != FileOutcome::Skipped) continue;
        bool wasKept = f.outcome == FileOutcome::Skipped;
        summary << q(f.path) + " (" + q(f.reason) + ")";
        std::error_code error;
        auto size = std::filesystem::file_size(f.path, error);
        auto* item = new QTreeWidgetItem(form->ListView1);
        item->setText(0, q(f.path));
        item->setText(1, actions[static_cast<int>(action)]);
        item->setText(2, QString("#%1").arg(++number));
        item->setText(3, QString::number(error ? 0 : size));
        item->setText(4, (wasKept ? "Left in place: " : "Failed: ") + q(f.reason));
    }
    // Paths and reasons come from outside: plain text only.
    form->RichEdit1->setPlainText(summary.join("\n"));
    form->setWindowModality(Qt::ApplicationModal);
    form->show();
}
