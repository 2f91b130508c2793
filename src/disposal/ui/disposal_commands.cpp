/*
 * Wires the duplicate page's list commands to disposal. The constructor maps each ListCommand to a
 * handler, and most handlers end in run(action, grouped) or replaceMarked. run checks filters and
 * marks and asks for confirmation, then gathers every member of the marked groups, on a worker for
 * large lists. It asks about whole-marked groups and prepares the archive target, then calls
 * dispose on a worker, with WorkerProgress relaying progress to the windows as queued updates. The
 * remaining lists are recomputed on that same worker, and the page and a report of kept and failed
 * files are updated back on the GUI thread. The zip progress form and the message form are created
 * on first use and reused afterwards.
 */
#include "disposal/ui/disposal_commands.h"

#include "disposal/bookkeeping.h"
#include "disposal/ui/folders_form.h"
#include "duplicates/ui/duplicates_page.h"
#include "rescue/rescue_folder.h"
#include "rescue/ui/rescue_form.h"
#include "shell/closing_steps.h"
#include "shell/helpers.h"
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
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace {

// fromStdString reads the bytes as UTF-8.
QString q(const std::string& s) {
    return QString::fromStdString(s);
}

// Shown by run for the full list and by replaceMarked when nothing counts as marked.
const char* kNoMarks =
    "At least one item in the list should be selected. Please select items to continue. You may "
    "select multiple items by holding the \"CTRL\" key and clicking items.";

// question and buttons feed the confirmation dialog. failure heads the report whenever any file
// failed.
struct CommandTexts {
    QString question;
    unsigned buttons;
    QString failure;
};

// n is the count of marked files shown in the question. The failure text differs per action.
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
    // Cancel is offered here as well, but run goes ahead only on Yes, so Cancel and No both stop.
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
    // Reached only for a value outside the five actions.
    return {};
}

// The removal runs on a worker: what it reports reaches the windows as one
// queued update per pass of the event loop, never from the worker itself.
class WorkerProgress : public disposal::DisposalObserver {
public:
    // info, when given, shows the zipping's progress; its "Cancel" stops only the zipping.
    WorkerProgress(ui::BusyJob& job, TsmMsg_f* info, QString verb = "Removing")
        : job_(job), info_(info), verb_(std::move(verb)), update_(&context_, [this] { show(); }) {
        if (info_) info_->stopRequested = [this] { stop_ = true; };
    }
    // Unhooks the stop callback, which captures this, so the zip form no longer reaches this
    // object after it is gone.
    ~WorkerProgress() override {
        if (info_) info_->stopRequested = nullptr;
    }
    // Either the busy job's cancel or the zip form's stop ends the work.
    bool cancelled() override { return job_.cancelled() || stop_; }
    // Called on the worker: the numbers are stored under the lock and one update is requested, so
    // many calls between passes of the event loop show only the latest numbers.
    void progress(int done, int total) override {
        {
            std::lock_guard guard(lock_);
            done_ = done, total_ = total;
        }
        update_.request();
    }
    void removing(std::size_t index, std::size_t count, const std::string& path) override {
        {
            std::lock_guard guard(lock_);
            index_ = index, count_ = count, path_ = path;
        }
        update_.request();
    }

private:
    // Runs on the GUI thread. Values are copied under the lock and the lock is released before any
    // widget is touched, so the worker never waits on painting.
    void show() {
        std::unique_lock guard(lock_);
        const int done = done_, total = total_;
        const std::size_t index = index_, count = count_;
        const QString path = q(path_);
        guard.unlock();
        // The integer percentage rounds down: 30 of 120 files gives 25.
        if (info_ && total > 0)
            info_->zipProgress(done * 100 / total, QString("Zipping %1 of %2 files").arg(done).arg(total));
        // index is 0-based, so index 0 of 5 shows as "Removing 1 of 5: path".
        if (count > 0)
            job_.setText(QString("%1 %2 of %3: %4").arg(verb_).arg(index + 1).arg(count).arg(path));
    }

    ui::BusyJob& job_;
    // Becomes null if the form is deleted, and the checks in show then skip it.
    QPointer<TsmMsg_f> info_;
    QString verb_;
    // Written from the GUI thread's stop hook and read on the worker through cancelled().
    std::atomic<bool> stop_{false};
    std::mutex lock_;
    int done_ = 0, total_ = 0;
    std::size_t index_ = 0, count_ = 0;
    std::string path_;
    QObject context_; // pending updates die with it
    // Declared after context_, so it is built after the object it is bound to and destroyed before
    // it.
    ui::QueuedCall update_;
};

// A failure is logged and an empty path returned, and callers go on with that empty path.
std::filesystem::path rescueFolder() {
    auto folder = rescue::rescueFolder();
    if (!folder) platform::debugLog("Rescue folder", folder.failure());
    return folder.valueOr({});
}

} // namespace

// With the page as QObject parent, this object is deleted along with the page.
DisposalCommands::DisposalCommands(ui::ShellServices& host, DuplicatesPage& page)
    : QObject(&page), host_(host), page_(page), rescue_(std::make_unique<TRescue_f>(host)) {
    // Reads the option at the time of each restore, so a changed setting takes effect without
    // rebuilding the form.
    rescue_->deleteAfterRestore = [this] { return host_.options().deleteBackup(); };
    using Command = DuplicatesPage::ListCommand;
    const std::pair<Command, void (DisposalCommands::*)()> handlers[] = {
        {Command::RescueMarked, &DisposalCommands::Moveselectedfiles1Click},
        {Command::RecycleMarked, &DisposalCommands::Deleteselected1Click},
        {Command::ZipMarked, &DisposalCommands::Zipanddeletefiles1Click},
        {Command::RescueChecked, &DisposalCommands::lvRescueVClick},
        {Command::RecycleChecked, &DisposalCommands::lvRecycleBinClick},
        {Command::ZipChecked, &DisposalCommands::lvZipDeleteClick},
        {Command::ManageRescue, &DisposalCommands::MoveSelectedClick},
        {Command::ManageRecycle, &DisposalCommands::DeleteSelectedClick},
        {Command::ManageZipRecycle, &DisposalCommands::zDeleteRClick},
        {Command::ManageZipPermanent, &DisposalCommands::zDeletePClick},
        {Command::ManagePermanent, &DisposalCommands::DeletePClick},
        {Command::OpenRescueCenter, &DisposalCommands::OpenRescueCenter1Click},
        {Command::EmptyFolders, &DisposalCommands::btnFoldersClick},
    };
    // Each lambda captures its own member pointer by value, since the structured binding cannot be
    // captured directly.
    for (auto [command, handler] : handlers)
        page.setCommandHandler(command, [this, handler = handler] { (this->*handler)(); });
    page.setCommandHandler(Command::LinkMarked, [this] { replaceMarked(disposal::ReplaceKind::HardLink); });
    page.setCommandHandler(Command::CloneMarked, [this] { replaceMarked(disposal::ReplaceKind::Clone); });
    // Marks pair with shownRows by position, up to the shorter of the two.
    page.clonesOffered = [this] {
        std::vector<std::string> paths;
        const auto marks = page_.marks();
        const auto& rows = page_.shownRows();
        for (std::size_t i = 0; i < marks.size() && i < rows.size(); ++i)
            if (marks[i]) paths.push_back(rows[i].FileName);
        return disposal::clonesPossible(paths);
    };
    // exec blocks until the folders form is closed.
    page.showEmptyFolders = [this] {
        TFolders_f form(host_, page_.FoldersList, host_.window());
        form.exec();
    };
    // On closing, backups older than the configured lifetime are expired, measured from the
    // current time.
    host.closingSteps().set(shell::ClosingStep::ExpireRescueBackups, [this] {
        rescue::expireBackups(rescueFolder(), host_.options().backupLifeDays(),
                              std::chrono::system_clock::now());
    });
}

DisposalCommands::~DisposalCommands() = default;

int DisposalCommands::maxDiskMb() const {
    return host_.options().maxDiskMb();
}

// These handlers act on the full list's marks; the lv ones below act on the grouped view's checked
// rows.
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

// grouped is true here, so the marks are rebuilt from the checked rows' paths.
void DisposalCommands::lvRescueVClick() {
    run(disposal::Action::Rescue, true);
}
void DisposalCommands::lvRecycleBinClick() {
    run(disposal::Action::Recycle, true);
}
void DisposalCommands::lvZipDeleteClick() {
    run(disposal::Action::ZipThenRecycle, true);
}

void DisposalCommands::MoveSelectedClick() {
    // The allocation is checked with no incoming bytes before anything else. run checks again
    // later with the real total.
    if (rescue::CheckRescueDiskSpace(rescueFolder(), maxDiskMb(), 0).overLimit) {
        host_.dialogs().inform(
            host_.window(), "Information",
            QString("Disk space allocation exceeded, \"%1\" Delete backup files from the Rescue "
                    "Center or increase the space allocation under settings")
                .arg(maxDiskMb()));
        return;
    }
    // The grouped view goes straight on; run still refuses while filters are active.
    if (!page_.fullListShown()) return lvRescueVClick();
    if (page_.filtered()) {
        host_.dialogs().inform(host_.window(), "Information",
                               "Not available with filters active. Please disable filters to continue");
        return;
    }
    Moveselectedfiles1Click();
}

// Restores a minimized form and refreshes it only when it is already visible.
void DisposalCommands::OpenRescueCenter1Click() {
    rescue_->setWindowState(rescue_->windowState() & ~Qt::WindowMinimized);
    if (rescue_->isVisible()) rescue_->refresh();
    rescue_->show();
    rescue_->raise();
}

void DisposalCommands::btnFoldersClick() {
    // An empty FoldersList gets a message instead of the folders form.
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
    // Marks are read by position in FIDListB, so filtered views are refused.
    if (page_.filtered()) {
        host_.dialogs().inform(parent, "Information", "Not available with filters active.");
        return;
    }
    const auto& records = page_.FIDListB;
    // For the grouped view the marks start all false and take the same size as records.
    duplicates::Marks marks = grouped ? duplicates::Marks(records.size(), false) : page_.marks();
    if (grouped) {
        // Each checked row is resolved by its path, never by a remembered position.
        std::unordered_map<std::string_view, std::size_t> byPath;
        // The keys view records' own strings, which stay unchanged while this map lives. For a
        // repeated path, emplace keeps the first index.
        for (std::size_t i = 0; i < records.size(); ++i)
            byPath.emplace(records[i].FileName, i);
        // A checked path missing from the records is ignored.
        for (const std::string& path : page_.checkedGroupedPaths())
            if (auto at = byPath.find(path); at != byPath.end()) marks[at->second] = true;
    }
    int n = 0;
    std::uint64_t incoming = 0;
    // n counts the marked files; incoming sums their sizes for the rescue space check.
    for (std::size_t i = 0; i < marks.size() && i < records.size(); ++i)
        if (marks[i]) ++n, incoming += records[i].size();
    if (n == 0) {
        host_.dialogs().inform(
            parent, "Information",
            grouped ? "At least one item in the list should be selected. Select items by setting "
                      "the checkbox."
                    : kNoMarks);
        return;
    }
    CommandTexts texts = textsFor(action, n);
    // Only Yes continues; No, Cancel or closing the dialog leaves everything as it is.
    if (host_.dialogs().ask(parent, "Confirm", texts.question, texts.buttons) != ui::Yes) return;

    disposal::DisposalRequest request;
    request.action = action;
    // Contents are compared again unless this very list came from a scan that compared them:
    // a list read from a file or a scan by name and size alone proves nothing about contents.
    request.contentsCompared = false;
    std::vector<int> whole;
    // Every record of a group holding a mark is added, so its unmarked copies can serve as
    // partners. If only group 4 has a mark, all group-4 records go in, each with its own marked
    // flag. Records lacking a scanned item get nullopt and are recorded by path later, in
    // memberItem.
    auto gather = [&] {
        std::unordered_set<int> markedGroups;
        for (std::size_t i = 0; i < marks.size() && i < records.size(); ++i)
            if (marks[i]) markedGroups.insert(records[i].GroupIndex);
        const auto& scannedItems = page_.scannedItems;
        for (std::size_t i = 0; i < records.size(); ++i) {
            if (!markedGroups.count(records[i].GroupIndex)) continue;
            auto scanned = scannedItems.find(records[i].FileName);
            request.members.push_back(
                {records[i].FileName, records[i].GroupIndex, i < marks.size() && marks[i], records[i].size(),
                 scanned == scannedItems.end() ? std::nullopt : std::optional(scanned->second),
                 records[i].InArchive});
        }
        // Groups whose every member is marked, ascending.
        whole = disposal::wholeGroupsMarked(request.members);
    };
    // A list of many thousands takes longer than a repaint may wait.
    if (records.size() < 20000) {
        gather();
    } else {
        // The job shows the busy state while gather runs on a worker.
        ui::BusyJob job(host_, "Preparing the removal...");
        ui::runJob(job, ui::JobMode::Worker, gather);
    }
    // With "No", allowLastCopy stays false and those groups' files are skipped as "every copy of
    // it is marked".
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

    // The rescue backup is checked against both the allocation and the disk's free space before
    // its name is built from the current time.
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
        // Cancelling the dialog or giving an empty name ends the command before anything is
        // removed.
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
        // The zip form is shown only for archive actions, and its cancel flag is reset before each
        // use.
        TsmMsg_f* info = disposal::writesArchive(action) ? zipInfo() : nullptr;
        if (info) {
            info->fCancel = false;
            info->show();
        }
        {
            // Scoped inside the job, so its queued updates die before the job ends and before the
            // zip form closes.
            WorkerProgress progress(job, info);
            // Read on the GUI thread before the worker starts.
            const bool orphans = page_.fRemoveOrphans;
            // What is left is recomputed from the records that remain, on the same worker.
            ui::runJob(job, ui::JobMode::Worker, [&] {
                result = disposal::dispose(request, progress);
                if (!result.status) return;
                const auto removed = result.removedPaths();
                left = page_.FIDListB;
                nodes = page_.FIDListN;
                effects = disposal::removeRecordsByPath(left, removed);
                disposal::removeGroupsWithoutCopies(left, effects.groups);
                if (orphans) disposal::removeGroupOrphans(left, effects.groups);
                disposal::recomputeNavigator(nodes, left);
                types = disposal::typesOf(left);
            });
        }
        if (info) info->close();
    }
    // A failed status means the archive was not written, so nothing was removed and the page is
    // left unchanged.
    if (!result.status) {
        host_.dialogs().inform(parent, "Information", q(result.status.failure().message), ui::Icon::Warning);
        return;
    }
    // The folders touched by the removal are noted for the empty-folders command.
    disposal::noteFolders(page_.FoldersList, effects.folders);
    page_.showResultLists(std::move(left), std::move(nodes), types);
    // Grouped rows are dropped by the paths actually removed, not by what was checked.
    if (grouped) page_.dropGroupedRows(result.removedPaths());

    showReport(action, texts.failure, result);
}

void DisposalCommands::replaceMarked(disposal::ReplaceKind kind) {
    QWidget* parent = host_.window();
    if (page_.filtered()) {
        host_.dialogs().inform(parent, "Information", "Not available with filters active.");
        return;
    }
    const bool links = kind == disposal::ReplaceKind::HardLink;
    const auto& records = page_.FIDListB;
    duplicates::Marks marks = page_.marks();
    int n = 0;
    // Reference records never count as marked here and are never marked in the request below.
    for (std::size_t i = 0; i < marks.size() && i < records.size(); ++i)
        n += marks[i] && !records[i].Reference;
    if (n == 0) {
        host_.dialogs().inform(parent, "Information", kNoMarks);
        return;
    }
    QString question =
        links ? QString(
                    "This action will replace %1 files by hard links to the copy that stays in their group. "
                    "Every path stays and the space of the replaced copies is freed. The replaced names then "
                    "share the kept file: its permissions and times become theirs, and a change made through "
                    "one name shows under all of them. Continue?")
                    .arg(n)
              : QString(
                    "This action will replace %1 files by copy-on-write clones of the copy that stays in "
                    "their group. Every path stays with its own permissions and times, and the space of the "
                    "replaced copies is freed. Continue?")
                    .arg(n);
    if (host_.dialogs().ask(parent, "Confirm", question, ui::Yes | ui::No) != ui::Yes) return;

    disposal::ReplaceRequest request;
    request.kind = kind;
    {
        // Only groups holding a non-reference mark contribute members.
        std::unordered_set<int> markedGroups;
        for (std::size_t i = 0; i < marks.size() && i < records.size(); ++i)
            if (marks[i] && !records[i].Reference) markedGroups.insert(records[i].GroupIndex);
        for (std::size_t i = 0; i < records.size(); ++i) {
            if (!markedGroups.count(records[i].GroupIndex)) continue;
            auto scanned = page_.scannedItems.find(records[i].FileName);
            request.members.push_back(
                {records[i].FileName, records[i].GroupIndex,
                 i < marks.size() && marks[i] && !records[i].Reference, records[i].size(),
                 scanned == page_.scannedItems.end() ? std::nullopt : std::optional(scanned->second),
                 records[i].InArchive});
        }
    }
    // With "No", replaceLinkedElsewhere stays false.
    if (auto elsewhere = disposal::linkedElsewhere(request.members); !elsewhere.empty()) {
        QString text =
            QString("%1 of the marked files also have hard links outside their group (the first: %2). "
                    "Replacing them frees no space for them and parts them from those other names. "
                    "Replace them too? \"No\" leaves them as they are.")
                .arg(elsewhere.size())
                .arg(q(elsewhere.front()));
        request.replaceLinkedElsewhere =
            host_.dialogs().ask(parent, "Confirm", text, ui::Yes | ui::No) == ui::Yes;
    }

    disposal::ReplaceResult result;
    {
        ui::BusyJob job(host_, links ? "Replacing with hard links..." : "Replacing with clones...");
        WorkerProgress progress(job, nullptr, "Replacing");
        // The replacement runs on a worker, with progress texts using the verb "Replacing".
        ui::runJob(job, ui::JobMode::Worker,
                   [&] { result = disposal::replaceDuplicates(request, progress); });
    }
    // The replaced rows stay (their paths still exist) but lose their marks, and what
    // the scan recorded of them is read again: the name now holds another file.
    std::unordered_set<std::string> replaced;
    // Each replaced path is recorded again under its old root. If that fails, the entry is
    // dropped, so a later command records the file by path instead.
    for (auto& path : result.replacedPaths()) {
        if (auto it = page_.scannedItems.find(path); it != page_.scannedItems.end()) {
            auto fresh = platform::recordItem(it->second.root, path);
            if (fresh)
                it->second = std::move(*fresh);
            else
                page_.scannedItems.erase(it);
        }
        replaced.insert(std::move(path));
    }
    const auto& shown = page_.shownRows();
    // Marks pair with shownRows by position; only the replaced rows lose their mark.
    duplicates::Marks left = page_.marks();
    for (std::size_t i = 0; i < left.size() && i < shown.size(); ++i)
        if (left[i] && replaced.count(shown[i].FileName)) left[i] = false;
    page_.setMarks(left);
    // Negative totals are shown as zero.
    const std::int64_t freed = std::max<std::int64_t>(result.freedBytes, 0);
    host_.setStatusText(2, QString("%1 files replaced, %2 freed")
                               .arg(result.replacedCount())
                               .arg(q(ConvertToDisplaySize(freed))));
    showReplaceReport(kind, result);
}

void DisposalCommands::showReplaceReport(disposal::ReplaceKind kind, const disposal::ReplaceResult& result) {
    // Files not replaced, whatever the reason; with none, no form appears.
    const std::size_t kept = result.files.size() - result.replacedCount();
    if (kept == 0) return;
    TMsgform* form = detailsForm();
    QStringList summary;
    summary << QString("%1 of the marked files were left as they are.").arg(kept);
    int number = 0;
    for (const auto& f : result.files) {
        if (f.replaced) continue;
        summary << q(f.path) + " (" + q(f.reason) + ")";
        auto* item = new QTreeWidgetItem(form->detailsList);
        item->setText(0, q(f.path));
        item->setText(1, kind == disposal::ReplaceKind::HardLink ? "Hard link" : "Clone");
        // A 1-based sequence number over the listed files only.
        item->setText(2, QString("#%1").arg(++number));
        item->setText(4, "Left in place: " + q(f.reason));
    }
    showDetails(form, summary);
}

// Created once, parented to the main window, and reused for every archive action.
TsmMsg_f* DisposalCommands::zipInfo() {
    if (!zipInfo_) zipInfo_ = new TsmMsg_f(host_.window());
    return zipInfo_;
}

// Made without a parent and owned by messages_, so it lives until this object goes.
TMsgform* DisposalCommands::messages() {
    if (!messages_) messages_ = std::make_unique<TMsgform>(nullptr);
    return messages_.get();
}

// The form is shared: its progress parts are hidden and the details list cleared before each
// report.
TMsgform* DisposalCommands::detailsForm() {
    TMsgform* form = messages();
    form->progressPanel->hide();
    form->totalProgress->hide();
    form->cbCloseAuto->hide();
    form->pages->setCurrentWidget(form->tsDetails);
    form->detailsList->clear();
    return form;
}

void DisposalCommands::showDetails(TMsgform* form, const QStringList& summary) {
    // Paths and reasons come from outside: plain text only.
    form->summaryText->setPlainText(summary.join("\n"));
    // show returns at once; application modality still blocks input to other windows while the
    // form is open.
    form->setWindowModality(Qt::ApplicationModal);
    form->show();
}

void DisposalCommands::showReport(disposal::Action action, const QString& failure,
                                  const disposal::DisposalResult& result) {
    using disposal::FileOutcome;
    int failed = 0, kept = 0;
    for (const auto& f : result.files) {
        failed += f.outcome == FileOutcome::Failed;
        kept += f.outcome == FileOutcome::Skipped;
    }
    // When every file was removed, no form is shown.
    if (failed + kept == 0) return;
    // Indexed in the enum's order: Recycle, Permanent, Rescue, ZipThenRecycle, ZipThenPermanent.
    static const char* const actions[] = {"Recycle", "Delete", "Rescue", "Zip and recycle", "Zip and delete"};
    TMsgform* form = detailsForm();
    QStringList summary;
    if (failed) summary << failure;
    if (kept) summary << QString("%1 of the marked files were left in place.").arg(kept);
    int number = 0;
    for (const auto& f : result.files) {
        if (f.outcome != FileOutcome::Failed && f.outcome != FileOutcome::Skipped) continue;
        bool wasKept = f.outcome == FileOutcome::Skipped;
        summary << q(f.path) + " (" + q(f.reason) + ")";
        std::error_code error;
        // With the error_code overload nothing is thrown. A file that is gone shows size 0, while
        // a failed file still in place shows its current size.
        auto size = std::filesystem::file_size(f.path, error);
        auto* item = new QTreeWidgetItem(form->detailsList);
        item->setText(0, q(f.path));
        item->setText(1, actions[static_cast<int>(action)]);
        item->setText(2, QString("#%1").arg(++number));
        item->setText(3, QString::number(error ? 0 : size));
        item->setText(4, (wasKept ? "Left in place: " : "Failed: ") + q(f.reason));
    }
    showDetails(form, summary);
}
