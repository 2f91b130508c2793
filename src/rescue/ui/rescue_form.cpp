/*
 * The Rescue Center window lists the backup archives in the rescue folder as checkable rows and
 * rebuilds that list on every show. From it the person can toggle, clear from the list, send to
 * the Recycle Bin, explore and restore backups. A restore runs inline through a BusyJob, with a
 * RestoreQuestions observer that keeps events flowing and asks about files in the way. Entries
 * whose place is unusable may then be restored below a chosen folder, and their reports are merged
 * in. The backup file is removed only when the result is complete and deleteAfterRestore allows
 * it; entries that did not come back are listed in a lazily created Messages window.
 */
#include "rescue/ui/rescue_form.h"

#include "components/zip/zip_master.h"
#include "platform/file_ops.h"
#include "platform/locale_format.h"
#include "platform/paths.h"
#include "platform/time_convert.h"
#include "rescue/rescue_folder.h"
#include "rescue/restore.h"
#include "rescue/ui/rescue_contents_model.h"
#include "shell/helpers.h"
#include "shell/ui/busy_job.h"
#include "shell/ui/dialog_service.h"
#include "shell/ui/job_runner.h"
#include "shell/ui/msg_form.h"
#include "shell/ui/resources.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QMenu>
#include <QProgressBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

namespace {

// Role under which each backup row keeps its full path as UTF-8 text on column 0, apart from the
// shown name; pathOf reads it back for restore, delete and explore.
constexpr int kPathRole = Qt::UserRole + 1;

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

// On failure the reason goes to the debug log and an empty path is passed on to listBackups.
std::filesystem::path folder() {
    auto folder = rescue::rescueFolder();
    if (!folder) platform::debugLog("Rescue Center", folder.failure());
    return folder.valueOr({});
}

// Lets the window breathe during a restore and asks what to do with a file in the way.
class RestoreQuestions : public rescue::RestoreObserver {
public:
    // Holds the job by reference, so the observer must not outlive the BusyJob created in
    // restoreTo.
    RestoreQuestions(ui::BusyJob& job, QWidget* parent) : job_(job), parent_(parent) {}
    bool cancelled() override { return job_.cancelled(); }
    // Processing queued events between steps keeps the window painted and lets clicks, such as
    // Cancel, reach the form while an inline restore runs.
    void tick() override { job_.letEventsRun(); }
    void entryStarted(const std::string& name, int number, int count) override {
        job_.setText(QString("Restoring %1 of %2: %3").arg(number).arg(count).arg(q(name)));
        job_.letEventsRun();
    }
    // Yes maps to Replace and No to KeepBoth; Cancel or any other answer maps to Skip.
    rescue::ConflictAnswer conflict(const std::string& target) override {
        ui::Button b = job_.host().dialogs().ask(
            parent_, "Confirm",
            "The file " + q(target) +
                " exists and differs from the backup. \"Yes\" replaces it, \"No\" keeps both (the backup's "
                "copy gets a new name), \"Cancel\" leaves it and skips this file.",
            ui::Yes | ui::No | ui::Cancel);
        return b == ui::Yes  ? rescue::ConflictAnswer::Replace
               : b == ui::No ? rescue::ConflictAnswer::KeepBoth
                             : rescue::ConflictAnswer::Skip;
    }

private:
    ui::BusyJob& job_;
    QWidget* parent_;
};

// Creates a text-only button owned by the toolbar, appends it, and gives it the object name passed
// in.
QToolButton* toolButton(QToolBar* bar, const char* name, const QString& caption) {
    auto* b = new QToolButton(bar);
    b->setObjectName(name);
    b->setText(caption);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addWidget(b);
    return b;
}

} // namespace

// Builds the toolbar, a splitter holding the backup list and the hidden contents grid, and the
// status bar, then wires every signal; the contents model is a Qt child of this window.
TRescue_f::TRescue_f(ui::ShellServices& host, QWidget* parent)
    : QWidget(parent, Qt::Window), host_(host), contents_(new rescue::ui::RescueContentsModel(this)) {
    setObjectName("TRescue_f");
    setWindowTitle("Rescue Center");
    resize(760, 420);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QToolBar(this);
    bar->setObjectName("ToolBar1");
    btnSelectAll = toolButton(bar, "btnSelectAll", "Toggle");
    btnRestore = toolButton(bar, "btnRestore", "Restore ");
    btnClearAll = toolButton(bar, "btnClearAll", "Clear");
    btnDelete = toolButton(bar, "btnDelete", "Delete Selected");
    btnCancel = toolButton(bar, "btnCancel", "Cancel");
    btnExplore = toolButton(bar, "btnExplore", "Explore");
    // The checked state decides whether the contents grid is shown, and rowChanged reloads the
    // contents only while it is checked and the grid is visible.
    btnExplore->setCheckable(true);
    btnHelp = toolButton(bar, "ToolButton2", "Help");
    btnExit = toolButton(bar, "ToolButton1", "Exit");
    layout->addWidget(bar);

    splitter = new QSplitter(this);
    lvBackup = new QTreeWidget(splitter);
    lvBackup->setObjectName("lvBackup");
    lvBackup->setHeaderLabels({"Backup Date/Time", "Size", "Date"});
    lvBackup->setRootIsDecorated(false);
    lvBackup->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvBackup->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Right-clicks raise customContextMenuRequested, which pops up the menu built below at the
    // click's global position.
    lvBackup->setContextMenuPolicy(Qt::CustomContextMenu);
    contentsGrid = new QTableView(splitter);
    contentsGrid->setObjectName("SortGrid1");
    contentsGrid->setModel(contents_);
    contentsGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    contentsGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    contentsGrid->setSortingEnabled(true);
    contentsGrid->verticalHeader()->hide();
    // One line per row: rows are never measured one by one.
    contentsGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // For example, a font 16 pixels high gives rows 22 pixels high.
    contentsGrid->verticalHeader()->setDefaultSectionSize(contentsGrid->fontMetrics().height() + 6);
    contentsGrid->setTextElideMode(Qt::ElideMiddle);
    contentsGrid->setWordWrap(false);
    // The name column takes all the width left over; columns 1 and 2 are sized to their contents
    // in ShowBackupContents.
    contentsGrid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    contentsGrid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Stays hidden until Explore is checked.
    contentsGrid->hide();
    layout->addWidget(splitter, 1);
    statusBar = new QStatusBar(this);
    statusBar->setObjectName("StatusBar1");
    layout->addWidget(statusBar);

    auto* pop = new QMenu(this);
    pop->setObjectName("popBackup");
    connect(pop->addAction("Clear"), &QAction::triggered, this, &TRescue_f::btnClearAllClick);
    connect(pop->addAction("Restore selected"), &QAction::triggered, this, &TRescue_f::btnRestoreClick);
    connect(pop->addAction("Delete selected"), &QAction::triggered, this, &TRescue_f::btnDeleteClick);
    connect(pop->addAction("Exit"), &QAction::triggered, this, &QWidget::close);
    connect(lvBackup, &QWidget::customContextMenuRequested, this,
            [this, pop](const QPoint& at) { pop->popup(lvBackup->viewport()->mapToGlobal(at)); });

    connect(btnSelectAll, &QToolButton::clicked, this, &TRescue_f::btnSelectAllClick);
    connect(btnRestore, &QToolButton::clicked, this, &TRescue_f::btnRestoreClick);
    connect(btnClearAll, &QToolButton::clicked, this, &TRescue_f::btnClearAllClick);
    connect(btnDelete, &QToolButton::clicked, this, &TRescue_f::btnDeleteClick);
    // Cancel only asks the job slot to stop; it is enabled only while a restore runs (see
    // updateButtons).
    connect(btnCancel, &QToolButton::clicked, this, [this] { job_.cancel(); });
    connect(btnExplore, &QToolButton::clicked, this, &TRescue_f::btnExploreClick);
    connect(btnHelp, &QToolButton::clicked, this, [this] { ui::showHelp(70, this); });
    connect(btnExit, &QToolButton::clicked, this, &QWidget::close);
    // Moving the current row also moves the check mark (see rowChanged).
    connect(lvBackup, &QTreeWidget::currentItemChanged, this, &TRescue_f::rowChanged);
    // Nothing runs yet and no row is current, so Cancel and Restore start disabled.
    updateButtons();
}

TRescue_f::~TRescue_f() = default;

// Created without a parent on first use and owned by failures_, so the same top-level window is
// reused for each report and goes away with this form.
TMsgform* TRescue_f::failures() {
    if (!failures_) failures_ = std::make_unique<TMsgform>(nullptr);
    return failures_.get();
}

// The base handler runs first; the list is then re-read from disk on every show.
void TRescue_f::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refresh();
}

// Clears the list and the status message, adds one unchecked row per backup, then re-runs
// rowChanged with no previous row to bring the check mark and the buttons in line.
void TRescue_f::refresh() {
    lvBackup->clear();
    statusBar->clearMessage();
    // Oldest first by time, not by the date text in the name.
    for (const auto& backup : rescue::listBackups(folder())) {
        auto* item = new QTreeWidgetItem(lvBackup);
        item->setText(0, q(backup.name));
        // For example, 1536 bytes shows as "2 KB", since kilobytes round up.
        item->setText(1, q(ConvertToDisplaySize(static_cast<std::int64_t>(backup.size))));
        item->setText(2, q(platform::formatDate(backup.lastWrite)));
        item->setData(0, kPathRole, q(platform::utf8Of(backup.path)));
        item->setCheckState(0, Qt::Unchecked);
        item->setIcon(0, style()->standardIcon(QStyle::SP_FileIcon));
    }
    lvBackup->resizeColumnToContents(0);
    rowChanged(lvBackup->currentItem(), nullptr);
}

// A null item yields an empty string.
QString TRescue_f::pathOf(QTreeWidgetItem* item) const {
    return item ? item->data(0, kPathRole).toString() : QString();
}

// Returns the checked rows in list order.
QList<QTreeWidgetItem*> TRescue_f::checkedRows() const {
    QList<QTreeWidgetItem*> rows;
    for (int i = 0; i < lvBackup->topLevelItemCount(); ++i)
        if (lvBackup->topLevelItem(i)->checkState(0) == Qt::Checked) rows << lvBackup->topLevelItem(i);
    return rows;
}

// Unchecks the previous row and checks the current one, so plain navigation keeps exactly one row
// checked; Toggle can leave several checked. Restore needs a current row and no running job,
// Explore needs only a current row.
void TRescue_f::rowChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous) {
    if (previous) previous->setCheckState(0, Qt::Unchecked);
    if (current) current->setCheckState(0, Qt::Checked);
    btnRestore->setEnabled(current && !job_.running());
    btnExplore->setEnabled(current != nullptr);
    if (current && btnExplore->isChecked() && contentsGrid->isVisible()) ShowBackupContents(pathOf(current));
}

// Also the callback handed to JobSlot::Running in restoreTo, so the buttons follow the job's
// state.
void TRescue_f::updateButtons() {
    const bool running = job_.running();
    btnCancel->setEnabled(running);
    for (QToolButton* b : {btnSelectAll, btnClearAll, btnDelete})
        b->setEnabled(!running);
    btnRestore->setEnabled(!running && lvBackup->currentItem());
}

// Inverts each row on its own rather than setting all rows one way: checked, unchecked, unchecked
// becomes unchecked, checked, checked.
void TRescue_f::btnSelectAllClick() {
    for (int i = 0; i < lvBackup->topLevelItemCount(); ++i) {
        auto* item = lvBackup->topLevelItem(i);
        item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }
}

// Deleting an item only takes its row out of the list; the backup files on disk are left as they
// are.
void TRescue_f::btnClearAllClick() {
    for (QTreeWidgetItem* item : checkedRows())
        delete item;
    rowChanged(lvBackup->currentItem(), nullptr);
}

// Asks first, then moves each checked backup to the Recycle Bin. Rows whose move succeeded are
// removed, and the rest stay, listed with their failure message.
void TRescue_f::btnDeleteClick() {
    auto rows = checkedRows();
    if (rows.isEmpty()) return;
    QString text =
        rows.size() == 1
            ? "Are you sure you want to move \"" + rows.front()->text(0) + "\" to the Recycle Bin?"
            : QString("Are you sure you want to move these %1 items to the Recycle Bin?").arg(rows.size());
    if (host_.dialogs().ask(this, "Delete File", text, ui::Yes | ui::No) != ui::Yes) return;
    QStringList failed;
    for (QTreeWidgetItem* item : rows) {
        platform::Status trashed = platform::moveToTrash(pathOf(item).toStdString());
        if (trashed)
            delete item;
        else
            failed << item->text(0) + ": " + q(trashed.failure().message);
    }
    if (!failed.isEmpty())
        host_.dialogs().inform(this, "Information",
                               "These backups could not be moved to the Recycle Bin and stay:\n" +
                                   failed.join("\n"),
                               ui::Icon::Warning);
    rowChanged(lvBackup->currentItem(), nullptr);
}

// The BusyJob lives only for this call; JobSlot::Running ties it to job_ for that scope. When only
// is given, just those entry numbers are restored, otherwise the whole backup. The result is
// written into the caller's object.
void TRescue_f::restoreTo(const QString& backup, const QString& root, rescue::RestoreResult& result,
                          const std::vector<int>* only) {
    ui::BusyJob job(host_, "Restoring...");
    ui::JobSlot::Running running(job_, job, [this] { updateButtons(); });
    RestoreQuestions questions(job, this);
    // Inline: a file in the way is a question to the person, asked from the observer.
    result = ui::runJob(job, ui::JobMode::Inline, [&] {
        return only
                   ? rescue::restoreEntries(backup.toStdString(), root.toStdString(), *only, questions, false)
                   : rescue::restoreBackup(backup.toStdString(), root.toStdString(), questions, false);
    });
}

// Collects entries flagged placeUnusable and lists at most 10 of them with their reasons, for
// example 13 places give 10 lines and "and 3 more". It returns with nothing changed when there are
// none, when the answer is No, or when no folder is chosen.
void TRescue_f::offerOtherFolder(const QString& backup, rescue::RestoreResult& result) {
    std::vector<int> entries;
    QStringList places;
    for (const auto& e : result.entries) {
        if (!e.placeUnusable) continue;
        entries.push_back(e.index);
        places << q(e.target) + " (" + q(e.reason) + ")";
    }
    if (entries.empty()) return;
    const int shown = std::min<int>(places.size(), 10);
    QString list = QStringList(places.mid(0, shown)).join("\n");
    if (places.size() > shown) list += QString("\nand %1 more").arg(places.size() - shown);
    if (host_.dialogs().ask(this, "Question",
                            QString("%1 files cannot go back to their places:\n").arg(places.size()) + list +
                                "\nRestore them to another folder?",
                            ui::Yes | ui::No) != ui::Yes)
        return;
    auto chosen = host_.dialogs().chooseFolder(this, "Restore to folder...", QString());
    if (!chosen) return;
    rescue::RestoreResult again;
    restoreTo(backup, *chosen, again, &entries);
    // An unreadable archive on the second pass leaves the first result as it was.
    if (again.opened) rescue::mergeReports(result, again);
}

// Refuses while a job runs or when two or more rows are checked, then restores the current row
// after a confirmation. The next steps are: report an unreadable backup, stop quietly on cancel,
// offer another folder, remove the backup if allowed, then report.
void TRescue_f::btnRestoreClick() {
    if (job_.running()) return;
    // The count is taken from the checked rows, but the row restored is the current one;
    // rowChanged normally keeps these the same.
    if (checkedRows().size() >= 2) {
        host_.dialogs().inform(this, "Information",
                               "Please select a single backup file at a time to restore.");
        return;
    }
    QTreeWidgetItem* row = lvBackup->currentItem();
    if (!row) return;
    if (host_.dialogs().ask(this, "Confirm", "Restore selected duplicate archive?", ui::Yes | ui::No) !=
        ui::Yes)
        return;
    const QString backup = pathOf(row);
    rescue::RestoreResult result;
    restoreTo(backup, QString(), result); // the system drive, where the stored names came from
    if (!result.opened) {
        host_.dialogs().inform(this, "Information",
                               "The backup could not be read: " + q(result.failure.message),
                               ui::Icon::Warning);
        return;
    }
    // A cancelled restore skips removing the backup and every report.
    if (result.cancelled) return;
    offerOtherFolder(backup, result);
    if (result.cancelled) return;
    const int restored = result.count(rescue::EntryOutcome::Restored);
    // Counts entries whose report is not intact, whatever their outcome; restored counts only the
    // Restored outcome.
    int notBack = 0;
    for (const auto& e : result.entries)
        notBack += !e.intact;
    // Only a backup whose every entry is back may go, and only that one.
    bool removeBackup = (!deleteAfterRestore || deleteAfterRestore()) && result.complete();
    if (removeBackup) {
        std::error_code error;
        // The error_code overload does not throw; if removal fails, the row stays and nothing is
        // reported.
        if (std::filesystem::remove(platform::pathFromUtf8(backup.toStdString()), error)) delete row;
    }
    // A copy that came back under a new name is not where the person will look for it.
    QStringList renamed;
    // Only restored entries that got a new name are listed.
    for (const auto& e : result.entries)
        if (e.renamed && e.outcome == rescue::EntryOutcome::Restored) renamed << q(e.target);
    QString renamedText;
    if (!renamed.isEmpty())
        renamedText =
            QString("\n%1 came back under a new name, beside a different file that kept its place:\n")
                .arg(renamed.size()) +
            renamed.join("\n");
    // With nothing missing, a message appears only when at least one file came back. The renamed
    // note is shown only on this path.
    if (notBack == 0) {
        if (restored > 0)
            host_.dialogs().inform(this, "Information",
                                   QString("%1 files have been restored.").arg(restored) + renamedText);
        return;
    }
    if (host_.dialogs().ask(this, "Question",
                            QString("%1 files were restored. Errors occured, %2 files could not be restored. "
                                    "Show list of files?")
                                .arg(restored)
                                .arg(notBack),
                            ui::Yes | ui::No) == ui::Yes)
        ShowRestoreFailures(backup, result);
}

// Reuses the Messages window with its progress widgets and auto-close box hidden, and shows its
// details page. Each entry that is not intact gets a numbered row with its target, its size on
// disk and "Skipped:" or "Failed:" with the reason, and also a line in the summary text.
void TRescue_f::ShowRestoreFailures(const QString& backup, const rescue::RestoreResult& result) {
    TMsgform* form = failures();
    form->progressPanel->hide();
    form->totalProgress->hide();
    form->cbCloseAuto->hide();
    form->pages->setCurrentWidget(form->tsDetails);
    std::vector<const rescue::EntryReport*> rows;
    for (const auto& e : result.entries)
        if (!e.intact) rows.push_back(&e);
    // Plain string order is case-sensitive: "B.txt" sorts before "a.txt".
    std::sort(rows.begin(), rows.end(), [](auto* a, auto* b) { return a->target < b->target; });
    QString summary = "Errors occurs restoring files...\n" + backup + "\n";
    form->detailsList->clear();
    int number = 0;
    for (const auto* e : rows) {
        summary += q(e->target) + " (" + q(e->reason) + ")\n";
        std::error_code error;
        // If the file cannot be measured, for example because it is absent, the size column shows
        // 0.
        auto size = std::filesystem::file_size(platform::pathFromUtf8(e->target), error);
        auto* item = new QTreeWidgetItem(form->detailsList);
        item->setText(0, q(e->target));
        item->setText(1, "Restore");
        item->setText(2, QString("#%1").arg(++number));
        item->setText(3, QString::number(error ? 0 : size));
        item->setText(4, e->outcome == rescue::EntryOutcome::Skipped ? "Skipped: " + q(e->reason)
                                                                     : "Failed: " + q(e->reason));
    }
    form->summaryText->setPlainText(summary);
    // Made application-modal so the report must be closed before the rest of the program is used
    // again.
    form->setWindowModality(Qt::ApplicationModal);
    form->show();
}

// Unchecking empties the model and hides the grid. Checking with no current row does nothing, and
// the grid stays hidden. Otherwise the contents load and the splitter halves the width, for
// example 380 and 380 at 760 pixels.
void TRescue_f::btnExploreClick() {
    if (!btnExplore->isChecked()) {
        contents_->setEntries({});
        contentsGrid->hide();
        return;
    }
    if (!lvBackup->currentItem()) return;
    ShowBackupContents(pathOf(lvBackup->currentItem()));
    contentsGrid->show();
    splitter->setSizes({width() / 2, width() / 2});
}

// Shows the wait cursor for the whole call, reads the archive's entry list and hands it to the
// model. It then selects the first row if there is one, sizes the size and date columns, and shows
// the file count in the status bar.
void TRescue_f::ShowBackupContents(const QString& path) {
    ui::WaitCursor wait;
    zip::ZipMaster zip;
    zip.setZipFileName(path.toStdString());
    const auto& entries = zip.entries();
    contents_->setEntries(entries);
    const QHeaderView* header = contentsGrid->horizontalHeader();
    // Re-sorts only when the header reports a sort column, so a new list follows the column and
    // order the header already shows.
    if (header->sortIndicatorSection() >= 0)
        contents_->sort(header->sortIndicatorSection(), header->sortIndicatorOrder());
    if (!entries.empty()) contentsGrid->selectRow(0);
    // Size and date keep their room; a long name gives way (cut in the middle,
    // whole in its tooltip), so every column and its caption stay in view.
    contentsGrid->resizeColumnToContents(1);
    contentsGrid->resizeColumnToContents(2);
    statusBar->showMessage(QString("Folder contains %1 files.").arg(entries.size()));
}
