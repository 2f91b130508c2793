/*
 * Keeps a list of files the person named through the open dialog or by dropping them, and shreds
 * the checked ones on request. Each file is recorded once with shredder::recordFile and keyed by
 * device and inode, so the same file is never listed twice. The record is kept in items_, keyed by
 * the row pointer. Pressing Shred asks for confirmation, then plan() checks every checked row
 * again and run() shreds the files that remain one by one on a worker, while RunObserver posts
 * throttled progress back to the UI. The Toggle, Shred and Clear buttons stay disabled while job_
 * reports a running job.
 */
#include "shredder/ui/shredder_page.h"

#include "platform/file_info.h"
#include "platform/locale_format.h"
#include "platform/type_names.h"
#include "shell/helpers.h"
#include "shell/stored_settings.h"
#include "shell/ui/busy_job.h"
#include "shell/ui/dialog_service.h"
#include "shell/ui/file_icons.h"
#include "shell/ui/glyphs.h"
#include "shell/ui/job_runner.h"
#include "shell/ui/resources.h"
#include "shredder/passes.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <atomic>
#include <map>

namespace {

// The file's device and inode are stored in two user roles of the Name column; identityOf reads
// them back so plan() can tell whether a different file now sits under the name.
constexpr int kDeviceRole = Qt::UserRole;
constexpr int kInodeRole = Qt::UserRole + 1;
constexpr int kHelpContext = 40;
// Progress steps per file, so a large file moves the bar while it is written.
constexpr int kStepsPerFile = 1000;

// The icon comes from the parent's style, so parent must not be null. The button is auto-raised,
// with its text beside the icon.
QToolButton* toolButton(const char* name, const QString& text, QStyle::StandardPixmap icon, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setIcon(parent->style()->standardIcon(icon));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    return button;
}

QIcon iconFor(const QString& path) {
    return ui::fileIcons().iconFor(path);
}

platform::FileIdentity identityOf(const QTreeWidgetItem* row) {
    return {row->data(ShredderPage::ColName, kDeviceRole).toULongLong(),
            row->data(ShredderPage::ColName, kInodeRole).toULongLong()};
}

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

// The files of one run that share the same reasons why overwriting may not reach their old contents.
QString caveatText(const std::map<std::vector<std::string>, QStringList>& groups) {
    QString text = "Overwriting may not reach the old contents of these files:\n";
    for (const auto& [caveats, paths] : groups) {
        text += "\n";
        for (const auto& caveat : caveats)
            text += q(caveat) + "\n";
        const int shown = std::min<int>(paths.size(), 8);
        for (int i = 0; i < shown; ++i)
            text += "    " + paths[i] + "\n";
        if (paths.size() > shown) text += QString("    and %1 more\n").arg(paths.size() - shown);
    }
    text += "\nShred them anyway? No leaves them in the list.";
    return text;
}

// Passes the engine's progress to the page from the worker, a few times a second.
class RunObserver : public shredder::ShredObserver {
public:
    // The clock starts at construction, so the engine's first report of a file comes within 50 ms
    // of it and is usually skipped unless the file is already done.
    RunObserver(ui::BusyJob& job, ShredderPage* page, std::function<void(std::uint64_t, std::uint64_t)> show)
        : job_(job), page_(page), show_(std::move(show)) {
        clock_.start();
    }
    bool cancelled() override { return job_.cancelled(); }
    void written(std::uint64_t done, std::uint64_t total) override {
        // A report passes only once 50 ms have gone by since the last one, or when done reaches
        // total. This keeps the final report of each file from being dropped by the throttle.
        if (clock_.elapsed() < 50 && done < total) return;
        clock_.restart();
        // The callback is copied into the posted task instead of reading the observer later. The
        // observer lives only for one file's pass through run(), so it may be gone by the time the
        // UI thread runs the task.
        ui::postToUi(page_, [show = show_, done, total] { show(done, total); });
    }

private:
    ui::BusyJob& job_;
    ShredderPage* page_;
    std::function<void(std::uint64_t, std::uint64_t)> show_;
    QElapsedTimer clock_;
};

} // namespace

// updateButtons runs here so that an empty page starts with the list hidden and the list actions
// disabled.
ShredderPage::ShredderPage(ui::ShellServices& host, QWidget* parent) : ui::ToolPage(host, parent) {
    setObjectName("ShredderPage");
    setAcceptDrops(true);
    buildWidgets();
    updateButtons();
}

ShredderPage::~ShredderPage() = default;

// Builds the toolbar, a settings panel that stays hidden until the Settings button is checked, the
// list, which updateButtons shows only when it has rows, and a progress bar that run() shows.
void ShredderPage::buildWidgets() {
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(4, 4, 4, 4);

    auto* toolbar = new QWidget(this);
    toolbar->setObjectName("tbShredder");
    auto* t = new QHBoxLayout(toolbar);
    t->setContentsMargins(0, 0, 0, 0);
    btnToggle = toolButton("btnToggle", "Toggle", QStyle::SP_DialogApplyButton, toolbar);
    btnAddShred = toolButton("btnAddShred", "Add", QStyle::SP_FileDialogNewFolder, toolbar);
    btnSettings = toolButton("btnSettings", "Settings", QStyle::SP_FileDialogDetailedView, toolbar);
    btnSettings->setCheckable(true);
    btnShred = toolButton("btnShred", "Shred", QStyle::SP_TrashIcon, toolbar);
    btnCancel = toolButton("btnCancel", "Cancel", QStyle::SP_BrowserStop, toolbar);
    btnDelete = toolButton("btnDelete", "Clear", QStyle::SP_DialogResetButton, toolbar);
    helpButton = toolButton("ToolButton3", "Help", QStyle::SP_DialogHelpButton, toolbar);
    helpButton->setIcon(ui::helpIcon());
    for (QToolButton* b : {btnToggle, btnAddShred, btnSettings, btnShred, btnCancel, btnDelete, helpButton})
        t->addWidget(b);
    t->addStretch();
    v->addWidget(toolbar);

    pnlSettings = new QWidget(this);
    pnlSettings->setObjectName("pnlSettings");
    auto* s = new QHBoxLayout(pnlSettings);
    s->setContentsMargins(4, 2, 4, 2);
    roundsBox = new QSpinBox(pnlSettings);
    roundsBox->setObjectName("SpinEdit1");
    // The number of rounds is bounded by the engine's limits.
    roundsBox->setRange(shredder::kMinRounds, shredder::kMaxRounds);
    roundsBox->setValue(shredder::kDefaultRounds);
    btnCloseSettings = new QPushButton("Close", pnlSettings);
    btnCloseSettings->setObjectName("btnCloseSettings");
    s->addWidget(new QLabel("Shredder setting: Shred files - ", pnlSettings));
    s->addWidget(roundsBox);
    s->addWidget(new QLabel("times", pnlSettings));
    s->addStretch();
    s->addWidget(btnCloseSettings);
    pnlSettings->hide();
    v->addWidget(pnlSettings);

    lvShredder = new QTreeWidget(this);
    lvShredder->setObjectName("lvShredder");
    lvShredder->setColumnCount(4);
    lvShredder->setHeaderLabels({"Name", "Type", "Size", "Date Created"});
    lvShredder->headerItem()->setTextAlignment(ColSize, Qt::AlignRight | Qt::AlignVCenter);
    lvShredder->setRootIsDecorated(false);
    lvShredder->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvShredder->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvShredder->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvShredder->setUniformRowHeights(true);
    lvShredder->setTextElideMode(Qt::ElideMiddle); // the file name at the end stays readable
    lvShredder->setColumnWidth(ColName, 400);
    lvShredder->setColumnWidth(ColType, 160);
    lvShredder->setColumnWidth(ColSize, 90);
    lvShredder->hide();
    v->addWidget(lvShredder, 1);
    v->addStretch(); // keeps the toolbar at the top while the list is hidden

    pbShred = new QProgressBar(this);
    pbShred->setObjectName("pbShred");
    pbShred->setTextVisible(false);
    pbShred->setMaximumHeight(14);
    pbShred->hide();
    v->addWidget(pbShred);

    connect(btnToggle, &QToolButton::clicked, this, [this] { btnToggleClick(); });
    connect(btnAddShred, &QToolButton::clicked, this, [this] { btnAddShredClick(); });
    connect(btnSettings, &QToolButton::toggled, pnlSettings, &QWidget::setVisible);
    connect(btnCloseSettings, &QPushButton::clicked, this, [this] { btnSettings->setChecked(false); });
    connect(btnShred, &QToolButton::clicked, this, [this] { btnShredClick(); });
    connect(btnCancel, &QToolButton::clicked, this, [this] { btnCancelClick(); });
    connect(btnDelete, &QToolButton::clicked, this, [this] { btnDeleteClick(); });
    connect(helpButton, &QToolButton::clicked, this, [] { ui::showHelp(kHelpContext); });
    // Each change is written to the stored settings at once, so the value saveState writes later
    // is already there.
    connect(roundsBox, &QSpinBox::valueChanged, this,
            [this](int value) { this->host().storedSettings().shredPasses = value; });
}

// QSpinBox clamps to its range, so a stored value outside the engine's limits is shown clamped.
// valueChanged then writes the clamped value back to the settings.
void ShredderPage::restoreState() {
    roundsBox->setValue(host().storedSettings().shredPasses);
}

void ShredderPage::saveState() {
    host().storedSettings().shredPasses = roundsBox->value();
}

// Only asks a running job to stop and lets the page close straight away. It does not wait for the
// job to end.
bool ShredderPage::canClose() {
    job_.cancel();
    return true;
}

// Add and Cancel are never disabled here. Toggle, Shred and Clear need both rows and no running
// job.
void ShredderPage::updateButtons() {
    const bool rows = lvShredder->topLevelItemCount() > 0;
    // A run owns its rows: nothing may take them away meanwhile.
    btnToggle->setEnabled(rows && !job_.running());
    btnShred->setEnabled(rows && !job_.running());
    btnDelete->setEnabled(rows && !job_.running());
    lvShredder->setVisible(rows);
}

// Walks the list from the bottom, so the rows come back in reverse display order: with A, B and C
// all checked, the result is C, B, A, and run() shreds them in that order.
QList<QTreeWidgetItem*> ShredderPage::checkedRows() const {
    QList<QTreeWidgetItem*> out;
    for (int i = lvShredder->topLevelItemCount() - 1; i >= 0; --i) {
        QTreeWidgetItem* row = lvShredder->topLevelItem(i);
        if (row->checkState(ColName) == Qt::Checked) out.push_back(row);
    }
    return out;
}

// Flips each row on its own instead of setting all of them the same way: a list with A checked and
// B unchecked becomes A unchecked and B checked.
void ShredderPage::btnToggleClick() {
    for (int i = 0; i < lvShredder->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = lvShredder->topLevelItem(i);
        row->setCheckState(ColName, row->checkState(ColName) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }
}

void ShredderPage::btnAddShredClick() {
    const auto chosen = host().dialogs().openFiles(host().window(), "Select files to add to Shredder",
                                                   QString(), "All files (*)");
    // A dialog closed without a choice returns nothing, and the list stays as it was.
    if (chosen) addFiles(*chosen);
    updateButtons();
}

// A path that no longer exists is dropped without a word. Every other failure to record a file is
// gathered into a single warning once the loop ends. The duplicate check compares each new
// identity with every listed row.
void ShredderPage::addFiles(const QStringList& paths) {
    QStringList refused;
    for (const QString& path : paths) {
        const std::string p = path.toStdString();
        // Recorded now, as the person named it: a link is refused, its folder resolved once.
        auto recorded = shredder::recordFile(p);
        if (!recorded) {
            if (recorded.failure().code != std::errc::no_such_file_or_directory)
                refused << q(recorded.failure().message);
            continue;
        }
        // The same file under the same or another name is listed once.
        const platform::FileIdentity identity = recorded->identity;
        bool listed = false;
        for (int i = 0; i < lvShredder->topLevelItemCount() && !listed; ++i)
            listed = identityOf(lvShredder->topLevelItem(i)) == identity;
        if (listed) continue;
        auto* row = new QTreeWidgetItem;
        row->setText(ColName, path);
        row->setText(ColType, q(platform::shellTypeName(p)));
        row->setText(ColSize, q(ConvertToDisplaySize(static_cast<std::int64_t>(recorded->size))));
        row->setTextAlignment(ColSize, Qt::AlignRight | Qt::AlignVCenter);
        row->setText(ColDate, q(platform::formatDate(recorded->lastWrite)));
        row->setIcon(ColName, iconFor(path));
        row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        row->setCheckState(ColName, Qt::Unchecked);
        row->setData(ColName, kDeviceRole, QVariant::fromValue<qulonglong>(identity.device));
        row->setData(ColName, kInodeRole, QVariant::fromValue<qulonglong>(identity.inode));
        // The record is held through a shared pointer to const, and each Planned copies that
        // pointer. The record therefore outlives its row when run() deletes the row partway
        // through.
        items_[row] = std::make_shared<const platform::ItemIdentity>(std::move(*recorded));
        lvShredder->addTopLevelItem(row);
    }
    updateButtons();
    if (!refused.isEmpty())
        host().dialogs().inform(host().window(), "Information",
                                "These were not added:\n\n" + refused.join("\n\n"), ui::Icon::Warning);
}

// Takes the checked rows off the list only; the files themselves are left untouched.
void ShredderPage::btnDeleteClick() {
    const auto rows = checkedRows();
    if (rows.isEmpty()) {
        host().dialogs().inform(host().window(), "Information", "Please select items to clear",
                                ui::Icon::None);
        return;
    }
    for (QTreeWidgetItem* row : rows)
        removeRow(row);
    updateButtons();
}

// The row pointer is the key in items_, so the entry is erased before the row is deleted. Deleting
// a QTreeWidgetItem also takes it out of its tree.
void ShredderPage::removeRow(QTreeWidgetItem* row) {
    items_.erase(row);
    delete row;
}

void ShredderPage::btnCancelClick() {
    // Only a running shred is stopped: a press while idle must not stop the next run.
    job_.cancel();
}

// Runs in this order: confirm, plan (which may ask further questions), run, then one summary
// dialog. A second press while a run is going is ignored.
void ShredderPage::btnShredClick() {
    if (job_.running()) return;
    const int rounds = roundsBox->value();
    const auto rows = checkedRows();
    if (rows.isEmpty()) {
        host().dialogs().inform(host().window(), "Information",
                                "Select files by clicking the checkbox next to filename and try again",
                                ui::Icon::None);
        return;
    }
    if (host().dialogs().ask(host().window(), "Confirm",
                             "All checked files will be shredded. You will not be able to recover these "
                             "files. Continue?",
                             ui::Yes | ui::No, ui::Icon::Question) != ui::Yes)
        return;
    QStringList failures, notes;
    auto planned = plan(rows, rounds, failures);
    // No plan means a Cancel in one of plan()'s dialogs: nothing is shredded and no summary is
    // shown.
    if (!planned) return updateButtons();
    const int shredded = run(std::move(*planned), failures, notes);
    updateButtons();
    // The person is told how it ended, success included.
    QString text =
        shredded == 1 ? QString("1 file was shredded.") : QString("%1 files were shredded.").arg(shredded);
    if (failures.isEmpty() && notes.isEmpty()) {
        host().dialogs().inform(host().window(), "Information", text, ui::Icon::Information);
        return;
    }
    text += "\n\n";
    if (!failures.isEmpty()) text += "These files were not shredded:\n\n" + failures.join("\n\n");
    if (!notes.isEmpty()) text += (text.isEmpty() ? "" : "\n\n") + notes.join("\n\n");
    host().dialogs().inform(host().window(), "Information", text, ui::Icon::Warning);
}

// Checks every checked row again just before the run, sharing one CaveatCache so the storage facts
// are looked up once per device. A Refused verdict becomes a failure line. A Missing verdict skips
// the identity, link and caveat checks and is still planned, so the engine's outcome decides what
// happens to the row.
std::optional<std::vector<ShredderPage::Planned>> ShredderPage::plan(const QList<QTreeWidgetItem*>& rows,
                                                                     int rounds, QStringList& failures) {
    std::vector<Planned> planned;
    std::map<std::vector<std::string>, QStringList> caveats;
    std::vector<std::size_t> withCaveats;
    shredder::CaveatCache cache;
    for (QTreeWidgetItem* row : rows) {
        const QString path = row->text(ColName);
        auto recorded = items_.find(row);
        if (recorded == items_.end()) continue;
        const shredder::FileCheck check = checkFile_(*recorded->second, &cache);
        using Verdict = shredder::FileCheck::Verdict;
        if (check.verdict == Verdict::Refused) {
            failures << q(check.reason);
            continue;
        }
        // The options carry the chosen rounds and no expected identity, since the record itself
        // names the file. Other names are not allowed until the person agrees below.
        Planned item{row, recorded->second, {rounds, std::nullopt, false}};
        if (check.verdict == Verdict::Ready) {
            if (check.identity != identityOf(row)) {
                failures << "\"" + path + "\" is no longer the file that was added: it was replaced since.";
                continue;
            }
            // Cancel drops the whole plan, No skips only this file, and Yes lets the engine shred
            // a file that has other names.
            if (check.linkCount > 1) {
                const auto answer = host().dialogs().ask(
                    host().window(), "Confirm",
                    QString("\"%1\" has %2 other name(s) (hard links). Shredding overwrites and empties the "
                            "file under every name; the other names stay. Shred it anyway?")
                        .arg(path)
                        .arg(check.linkCount - 1),
                    ui::Yes | ui::No | ui::Cancel, ui::Icon::Warning);
                if (answer == ui::Cancel) return std::nullopt;
                if (answer != ui::Yes) continue;
                item.options.allowOtherNames = true;
            }
            if (!check.caveats.empty()) {
                caveats[check.caveats] << path;
                // Taken before the push_back, planned.size() is the index this item is about to
                // get.
                withCaveats.push_back(planned.size());
            }
        }
        planned.push_back(std::move(item));
    }
    if (!caveats.empty()) {
        const auto answer = host().dialogs().ask(host().window(), "Confirm", caveatText(caveats),
                                                 ui::Yes | ui::No | ui::Cancel, ui::Icon::Warning);
        if (answer == ui::Cancel) return std::nullopt;
        if (answer != ui::Yes) {
            // Entries are erased from the back so the indexes still waiting stay valid. With
            // indexes 1 and 3 in five entries, 3 goes first; erasing 1 first would shift the old
            // fourth entry down to index 3.
            for (auto it = withCaveats.rbegin(); it != withCaveats.rend(); ++it)
                planned.erase(planned.begin() + static_cast<std::ptrdiff_t>(*it));
        }
    }
    return planned;
}

// Each file owns a slice of kStepsPerFile steps. For example, with 3 files the maximum is 3000,
// and the second file (index 1) half written gives 1000 + 500 = 1500. A total of zero counts as no
// progress, and std::min keeps rounding inside the file's slice.
void ShredderPage::showProgress(int fileIndex, int fileCount, std::uint64_t done, std::uint64_t total) {
    pbShred->setMaximum(std::max(1, fileCount) * kStepsPerFile);
    const int within = total ? static_cast<int>(kStepsPerFile * static_cast<double>(done) / total) : 0;
    pbShred->setValue(fileIndex * kStepsPerFile + std::min(within, kStepsPerFile));
}

int ShredderPage::run(std::vector<Planned> planned, QStringList& failures, QStringList& notes) {
    int shredded = 0;
    if (planned.empty()) return shredded;
    ui::BusyJob job(host(), "Working on it...");
    // The page is usable again on every way out, exceptions included.
    ui::JobSlot::Running running(job_, job, [this] {
        if (!job_.running()) {
            host().setStatusText(0, QString());
            pbShred->hide();
        }
        lvShredder->setEnabled(!job_.running());
        updateButtons();
    });
    pbShred->setValue(0);
    pbShred->show();
    const int count = static_cast<int>(planned.size());
    for (int i = 0; i < count; ++i) {
        Planned& item = planned[static_cast<std::size_t>(i)];
        // Cancelling is checked before each file. A file stopped partway comes back Failed, and
        // the plain-delete question below is not asked for it.
        if (job.cancelled()) break;
        const QString path = q(item.item->path);
        host().setStatusText(0, path);
        // Puts the bar at the start of this file's slice before any bytes are written.
        showProgress(i, count, 0, 1);
        RunObserver observer(job, this, [this, i, count](std::uint64_t done, std::uint64_t total) {
            showProgress(i, count, done, total);
        });
        // runJob hands back the engine's result, so item and observer, which are captured by
        // reference, are still alive for as long as the work runs.
        auto result = ui::runJob(job, ui::JobMode::Worker, [&] {
            return shredder::overwriteAndDeleteFile(*item.item, item.options, &observer);
        });
        // After a failed overwrite, the person may remove the file unwritten. Success is then
        // recorded as Vanished, so the row leaves the list but the file is not counted as
        // shredded, and a note says so. If the removal fails too, its message replaces the first
        // one.
        if (result.outcome == shredder::Outcome::Failed && !job.cancelled()) {
            const auto answer = host().dialogs().ask(
                host().window(), "Confirm",
                q(result.message) +
                    "\n\nDelete it anyway, without overwriting? Its contents could then be recovered.",
                ui::Yes | ui::No, ui::Icon::Warning);
            if (answer == ui::Yes) {
                auto removed = shredder::deleteWithoutOverwrite(*item.item);
                if (removed.outcome == shredder::Outcome::Shredded) {
                    notes << "\"" + path + "\" was deleted, not overwritten.";
                    result.outcome = shredder::Outcome::Vanished;
                } else {
                    result.message = removed.message;
                }
            }
        }
        if (!result.note.empty()) notes << q(result.note);
        // The comparison adds one only for a true Shredded outcome.
        shredded += result.outcome == shredder::Outcome::Shredded;
        if (result.outcome == shredder::Outcome::Shredded || result.outcome == shredder::Outcome::Vanished)
            removeRow(item.row);
        else
            failures << q(result.message);
        // Moves the bar to the end of this file's slice whatever the outcome was.
        showProgress(i + 1, count, 0, 1);
        job.letEventsRun(true);
    }
    return shredded;
}

// Files dropped on the page join the list as if chosen in the open dialog.
void ShredderPage::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

// Only local file URLs are kept; any other dropped URL is ignored without a word.
void ShredderPage::dropEvent(QDropEvent* event) {
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) paths << url.toLocalFile();
    addFiles(paths);
    event->acceptProposedAction();
}
