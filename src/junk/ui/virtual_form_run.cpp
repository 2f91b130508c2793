// The cleaner window's long jobs: the scan, the deep scan and the clean.
#include "junk/ui/virtual_form.h"

#include "junk/categories.h"
#include "junk/clean.h"
#include "junk/rules.h"
#include "junk/scan.h"
#include "junk/ui/categories_form.h"
#include "junk/ui/junk_model.h"
#include "platform/locale_format.h"
#include "shell/helpers.h"
#include "shell/ui/busy_job.h"
#include "shell/ui/dialog_service.h"
#include "shell/ui/job_runner.h"
#include "shell/ui/shell_services.h"
#include "shell/ui/widgets.h"

#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeView>

#include <set>

namespace {

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

// Lets the window breathe while the engine works, and carries the cancel requests.
class WindowObserver : public junk::ScanObserver {
public:
    // The progress bar and the job stay owned by the caller; the observer only borrows them for
    // the length of one run.
    WindowObserver(TVirtual_f& w, QProgressBar* progress, ui::BusyJob& job)
        : w_(w), bar_(progress), job_(job) {}
    // Shows the step being worked on in both the tree header and the window title, then lets
    // queued events run so the change can paint.
    void stepStarted(const junk::JunkStep& step) override {
        w_.model()->setHeaderText(qs("Analyzing " + step.group + ": \"" + step.description + "\""));
        w_.setWindowTitle(qs(step.group + ": " + step.description));
        job_.letEventsRun(true);
    }
    // The bar takes an int, so a larger total is clamped; for example, 3,000,000,000 files give
    // the range 0 to 2,147,483,647. A total of zero hides the bar.
    void collecting(std::size_t total) override {
        bar_->setRange(0, int(std::min<std::size_t>(total, INT_MAX)));
        bar_->setValue(0);
        bar_->setVisible(total > 0);
    }
    // The bar only moves when letEventsRun() reports true.
    void collected(std::size_t done) override {
        if (job_.letEventsRun()) bar_->setValue(int(std::min<std::size_t>(done, INT_MAX)));
    }
    // The tree is reloaded after each category, so results appear as they are found rather than
    // only at the end.
    void categoryAdded(const junk::JunkResult&) override {
        bar_->hide();
        w_.model()->reload();
        job_.letEventsRun(true);
    }
    // Events run before the flag is read, because the job runs on the UI thread: a Cancel click
    // only reaches cancelJob() while events are being processed here.
    bool cancelled() override {
        job_.letEventsRun();
        return job_.cancelled();
    }

private:
    TVirtual_f& w_;
    QProgressBar* bar_;
    ui::BusyJob& job_;
};

// Used for the file-count label, which then reads " Junk and Obsolete files" when there are no
// files.
QString countText(std::int64_t count) {
    return count == 0 ? QString() : qs(platform::formatCount(count)); // "##,#" leaves zero empty
}

} // namespace

// Puts each tile back to its bare caption. Tile t matches the t-th definition in summaryTiles().
void TVirtual_f::ResetSummaryTiles() {
    const auto& defs = junk::summaryTiles();
    for (int t = 0; t < int(defs.size()); ++t)
        tiles[t]->setText(
            QString::fromUtf8(defs[t].bareCaption.data(), qsizetype(defs[t].bareCaption.size())));
}

// Only tiles the scan touched get a size; for example, a touched tile with 1,048,576 bytes shows
// its caption, a space and the display size, while an untouched one keeps the caption
// ResetSummaryTiles wrote.
void TVirtual_f::updateTiles() {
    const auto& defs = junk::summaryTiles();
    for (int t = 0; t < int(defs.size()); ++t)
        if (result.tileTouched[t])
            tiles[t]->setText(
                QString::fromUtf8(defs[t].bareCaption.data(), qsizetype(defs[t].bareCaption.size())) + " " +
                qs(ConvertToDisplaySize(result.tileBytes[t])));
}

void TVirtual_f::ClearResults() {
    result.clear();
    model_->reload();
    // Nothing is ticked in a new result: the toggle offers to select again.
    {
        // Blocking signals keeps the toggle's handler from running while the state is reset.
        QSignalBlocker quiet(btnToggle);
        btnToggle->setChecked(false);
    }
    btnToggle->setText("Select All");
    vtJunkFiles->setColumnHidden(JunkTreeModel::DateColumn, true);
    btnExplore->setEnabled(false);
}

void TVirtual_f::showTotals() {
    lblTotalSize->setText(qs(ConvertToDisplaySize(result.GrandSz)) + " can be freed");
    lblTotalFiles->setText(countText(result.GrandCnt) + " Junk and Obsolete files");
}

void TVirtual_f::clearTotals() {
    lblTotalSize->clear();
    lblTotalFiles->clear();
}

// Cancel is the only control enabled during a run; the controls that start or change a result are
// enabled only between runs.
void TVirtual_f::setScanning(bool scanning) {
    for (QWidget* w : std::initializer_list<QWidget*>{btnDelete, btnToggle, toolbarCancel, btnView})
        w->setEnabled(!scanning);
    btnCancel->setEnabled(scanning);
    btnSearch->setEnabled(!scanning);
    toolbarAnalyze->setEnabled(!scanning);
}

// job_ is null between runs, so a Cancel click then does nothing.
void TVirtual_f::cancelJob() {
    if (job_) job_->cancel();
}

// Ending is declared after the job, so it is destroyed first: job_ is cleared before the job it
// points to dies, on any exit, even a throw.
bool TVirtual_f::runSteps(const std::vector<junk::JunkStep>& steps) {
    ui::BusyJob job(host_, "Working on it...");
    // Whatever way the job ends, Cancel no longer reaches it.
    struct Ending {
        ui::BusyJob*& job;
        ~Ending() { job = nullptr; }
    } ending{job_};
    job_ = &job;
    btnCancel->setEnabled(true); // after the busy window's locks
    WindowObserver observer(*this, scanProgress, job);
    // The predicate lets the engine skip the steps whose category box is unchecked in the dock.
    auto end = ui::runJob(job, ui::JobMode::Inline, [&] {
        return junk::runJunkScan(
            steps, [this](const std::string& box) { return categories_->isChecked(box); }, result, observer);
    });
    scanProgress->hide();
    // Both conditions are checked, because a cancel can arrive after the engine's last check.
    return end == junk::ScanEnd::Completed && !job.cancelled();
}

// The fold and unfold labels work only when there are categories to fold.
void TVirtual_f::finishScan(bool deep, bool cancelled) {
    lblFold->setEnabled(!result.FIDLIST.empty());
    lblUnfold->setEnabled(!result.FIDLIST.empty());
    showTotals();
    model_->reload();
    // A new result comes in the order the header shows.
    if (sortColumn_ >= 0) model_->sortBy(sortColumn_, sortOrder_);
    vtJunkFiles->collapseAll();
    vtJunkFiles->setColumnHidden(JunkTreeModel::DateColumn, true);
    model_->setHeaderText("Category");
    // A deep scan keeps the title the last step set.
    if (!deep) setWindowTitle(QString());
    pnlTop->show();
    setScanning(false);
    // Clearing comes after the reload above, so the tree ends up empty.
    if (cancelled) {
        // A cancelled scan shows nothing rather than half a result.
        ClearResults();
        clearTotals();
        model_->setHeaderText("Category");
    }
}

// The tiles are reset before the scan and filled only after a completed one, so a cancelled scan
// leaves the bare captions.
void TVirtual_f::btnSearchClick() {
    ResetSummaryTiles();
    listOrTiles->setCurrentIndex(0);
    setScanning(true);
    clearTotals();
    ClearResults();
    const bool completed = runSteps(junk::junkSteps(junk::JunkPlaces::fromEnvironment()));
    if (completed) updateTiles();
    finishScan(false, !completed);
}

// The columns are hidden during the scan and shown afterwards, but the date column stays hidden.
void TVirtual_f::btnAnalyze2Click() {
    setColumnsVisible(false);
    listOrTiles->setCurrentIndex(0);
    btnSearchClick();
    setColumnsVisible(true);
    vtJunkFiles->setColumnHidden(JunkTreeModel::DateColumn, true);
}

// With no masks the user is told, but the scan still runs over the temporary folders. The summary
// tiles are neither reset nor filled here.
void TVirtual_f::DeepScanEntiredrive1Click() {
    std::vector<std::string> masks;
    for (const QString& m : host_.deepScanTypes())
        masks.push_back(m.toStdString());
    if (masks.empty())
        host_.dialogs().inform(host_.window(), "Information",
                               "No file type is checked for the deep scan, so only the temporary folders are "
                               "searched. Check the types in Settings, \"Deep scan for file types\".");
    clearTotals();
    setScanning(true);
    ClearResults();
    const bool completed = runSteps(junk::deepScanSteps(junk::JunkPlaces::fromEnvironment(), masks));
    setColumnsVisible(true);
    finishScan(true, !completed);
}

// The cancel only sets the job's flag; the scan ends at its next check, and finishScan then clears
// the result. The totals and header are cleared at once.
void TVirtual_f::btnCancelClick() {
    cancelJob();
    clearTotals();
    setColumnsVisible(false);
    model_->setHeaderText("Category");
}

// Only sets the flag, leaving the view to whatever the job does when it ends.
void TVirtual_f::btnCancel2Click() {
    cancelJob();
}

void TVirtual_f::btnDeleteClick() {
    auto& d = host_.dialogs();
    if (result.FIDLIST.empty()) {
        d.inform(host_.window(), "Information",
                 "There are no items in the list. Click the \"Analyze\" button to start a new search");
        return;
    }
    if (d.ask(host_.window(), "Confirm",
              "All checked items will be deleted. Unchecked items will not be deleted. Are you sure you want "
              "to continue?",
              ui::Yes | ui::No) != ui::Yes)
        return;
    // Emptying the Trash cannot be undone: asked apart, with what it holds.
    std::int64_t trashCount = 0, trashBytes = 0;
    // Only the checked records of categories emptied from the Trash are counted, for the extra
    // confirmation.
    for (const auto& category : result.FIDLIST)
        if (category.action == junk::CleanAction::EmptyFromTrash)
            for (const auto& record : category.Details)
                if (record.checked) ++trashCount, trashBytes += record.Size;
    if (trashCount > 0 &&
        d.ask(
            host_.window(), "Confirm",
            QString("Empty the Trash? Its %1 checked items (%2) are deleted for good and cannot be restored.")
                .arg(trashCount)
                .arg(qs(ConvertToDisplaySize(trashBytes))),
            ui::Yes | ui::No) != ui::Yes) {
        // Declining unchecks just those records, and the clean still goes on with the rest.
        for (auto& category : result.FIDLIST)
            if (category.action == junk::CleanAction::EmptyFromTrash)
                for (auto& record : category.Details)
                    record.checked = false;
        model_->reload();
    }
    // Decided now, from the programs running now: one closed since an earlier clean
    // no longer holds its files back, whatever the panel listed. The panel only informs.
    const std::vector<junk::RunningBrowser> now = junk::findRunningBrowsers();
    // The panel may pop up when a browser was added, unless the user chose not to see it again.
    bool added = FindRunningBrowsers(now);
    if (added && !cbDontShow->isChecked()) pnlBrowsers->show();
    std::set<junk::Browser> running;
    for (const auto& b : now)
        running.insert(b.browser);

    junk::CleanReport report;
    {
        // Ending restores the tree and the toolbar Cancel button, and clears job_ before the job
        // is destroyed, even when the clean throws.
        ui::BusyJob job(host_, "Working on it...");
        struct Ending {
            TVirtual_f* w;
            ~Ending() {
                w->job_ = nullptr;
                w->vtJunkFiles->setEnabled(true);
                w->toolbarCancel->setEnabled(false);
            }
        } ending{this};
        job_ = &job;
        toolbarCancel->setEnabled(true);
        vtJunkFiles->setEnabled(false);
        report = ui::runJob(job, ui::JobMode::Inline, [&] {
            return junk::cleanCheckedFiles(result, running,
                                           [&](std::size_t, std::size_t, const std::string&) {
                                               // Returning false from this progress callback stops
                                               // the clean at the current file.
                                               job.letEventsRun();
                                               return !job.cancelled();
                                           });
        });
    }
    // The clean changed the result, so the tree and totals are rebuilt from it.
    model_->reload();
    showTotals();

    QStringList lines;
    lines << QString(
                 "%1 files (%2) were moved to the Trash. They still take up disk space until the Trash is "
                 "emptied.")
                 .arg(report.removedCount)
                 .arg(qs(ConvertToDisplaySize(report.removedBytes)));
    if (report.deletedCount > 0)
        lines << QString("Of these, %1 items were emptied from the Trash: deleted for good.")
                     .arg(report.deletedCount);
    if (report.stopped)
        lines << "The clean was cancelled: the checked files that are still listed were left alone.";
    if (!report.heldBack.empty()) {
        lines << "Left untouched because the browser is still running (close it and clean again):";
        for (const auto& h : report.heldBack)
            lines << "  " + qs(h);
    }
    if (!report.failures.empty()) {
        lines << QString("%1 files could not be moved to the Trash:").arg(report.failures.size());
        // The header line gives the full count, but at most 20 failures are listed; for example,
        // 35 failures print "35 files…" and then the first 20.
        for (std::size_t i = 0; i < report.failures.size() && i < 20; ++i)
            lines << "  " + qs(report.failures[i].path) + ": " + qs(report.failures[i].message);
    }
    d.inform(host_.window(), "Information", lines.join("\n"));
}
