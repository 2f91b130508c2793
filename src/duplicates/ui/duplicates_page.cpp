// Building the Duplicates page, the scan, the marks and totals, the saved lists.
#include "duplicates/ui/duplicates_page.h"

#include "duplicates/digest_cache.h"
#include "duplicates/list_files.h"
#include "duplicates/scan.h"
#include "duplicates/ui/clone_model.h"
#include "duplicates/ui/data_form.h"
#include "duplicates/ui/navigator.h"
#include "duplicates/ui/view_helpers.h"
#include "platform/failure.h"
#include "platform/locale_format.h"
#include "platform/time_convert.h"
#include "shell/busy_locks.h"
#include "shell/closing_steps.h"
#include "shell/helpers.h"
#include "shell/ui/busy_job.h"
#include "shell/ui/dialog_service.h"
#include "shell/ui/file_icons.h"
#include "shell/ui/glyphs.h"
#include "shell/ui/resources.h"
#include "shell/ui/tool_dock.h"
#include "shell/ui/widgets.h"

#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <filesystem>
#include <functional>
#include <optional>
#include <utility>

namespace {

// Calls back when the watched widget changes size.
class ResizeWatch : public QObject {
public:
    ResizeWatch(QObject* parent, std::function<void()> onResize)
        : QObject(parent), onResize_(std::move(onResize)) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Resize) onResize_();
        return false;
    }

private:
    std::function<void()> onResize_;
};

} // namespace

namespace {

constexpr int kDockedNavigatorWidth = 295;

// Runs an action each time a widget is shown.
class ShowWatcher : public QObject {
public:
    ShowWatcher(QWidget* watched, std::function<void()> action)
        : QObject(watched), action_(std::move(action)) {
        watched->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Show) action_();
        return false;
    }

private:
    std::function<void()> action_;
};

using ui::WaitCursor;

QToolButton* toolButton(const QString& name, const QString& text, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setAutoRaise(true);
    return b;
}

// Total size of the files below a folder; -1 when it is gone.
long long folderBytes(const std::string& folder) {
    std::error_code ec;
    std::filesystem::path p = folder;
    if (!std::filesystem::is_directory(p, ec)) return -1;
    long long total = 0;
    for (auto it = std::filesystem::recursive_directory_iterator(
             p, std::filesystem::directory_options::skip_permission_denied, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_regular_file(ec)) total += static_cast<long long>(it->file_size(ec));
    }
    return total;
}

// Paths lose their middle, not their file name, when the column is narrow.
class MiddleElideDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->textElideMode = Qt::ElideMiddle;
    }
};

} // namespace

// Keeps the window alive while the scan runs: events run at most every few
// milliseconds, and the job's cancel flag ends the scan at the next check.
class PageScanObserver : public duplicates::DuplicateScanObserver {
public:
    PageScanObserver(DuplicatesPage* page, ui::BusyJob& job) : page_(page), job_(job) {}
    void statusChanged(const std::string& text) override {
        page_->navigator_->setStatusText(QString::fromStdString(text));
        letEventsRun(true);
    }
    void folderEntered(const std::string& folder) override {
        page_->host().setStatusText(0, "Directory: " + QString::fromStdString(folder));
        letEventsRun(false);
    }
    void progressStarted(std::size_t maximum) override {
        page_->scanProgress->setRange(0, int(std::min<std::size_t>(maximum, INT_MAX)));
        page_->scanProgress->setValue(0);
        page_->scanProgress->setVisible(true);
    }
    void progressed(std::size_t position) override {
        if (letEventsRun(false)) page_->scanProgress->setValue(int(std::min<std::size_t>(position, INT_MAX)));
    }
    bool cancelled() override {
        letEventsRun(false);
        return job_.cancelled();
    }
    std::int32_t imageIndex(const std::string& path, duplicates::IconList list) override {
        return page_->iconFor(path, list == duplicates::IconList::Nodes);
    }

private:
    bool letEventsRun(bool now) { return job_.letEventsRun(now); }
    DuplicatesPage* page_;
    ui::BusyJob& job_;
};

DuplicatesPage::DuplicatesPage(ui::ShellServices& host, TData_f* data, TNavigator_f* navigator)
    : ui::ToolPage(host), data_(data), navigator_(navigator) {
    setObjectName("DuplicatesPage");
    warningIcon_ = QIcon(ui::groupWarningIcon());
    buildPage();
    buildMenus();
    buildFilterPage();
    connectHost();
    applyLook();
}

void DuplicatesPage::fitDockedNavigator() {
    static_cast<ui::ToolDock*>(pnlDockLeft)->fit();
}

void DuplicatesPage::buildPage() {
    QWidget* sheet = this;
    auto* v = new QVBoxLayout(sheet);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    dockSite = new QMainWindow(sheet);
    dockSite->setWindowFlags(Qt::Widget); // a main window is always a window until told otherwise
    dockSite->setObjectName("dockSite");
    dockSite->setDockOptions(QMainWindow::AnimatedDocks);
    // Only "Hide Duplicates Navigator" hides it.
    pnlDockLeft = new ui::ToolDock(navigator_, dockSite, kDockedNavigatorWidth);
    pnlDockLeft->setObjectName("pnlDockLeft");

    pnlDuplicates = new QWidget(dockSite);
    pnlDuplicates->setObjectName("pnlDuplicates");
    auto* dv = new QVBoxLayout(pnlDuplicates);
    dv->setContentsMargins(0, 0, 0, 0);
    dv->setSpacing(0);
    pnlClonesTop = new QWidget(pnlDuplicates);
    pnlClonesTop->setObjectName("pnlClonesTop");
    auto* top = new QHBoxLayout(pnlClonesTop);
    top->setContentsMargins(2, 2, 2, 2);
    QStyle* st = sheet->style();
    btnAnalyzeTop = toolButton("btnAnalyzeTop", "Analyze", pnlClonesTop);
    btnAnalyzeTop->setIcon(st->standardIcon(QStyle::SP_FileDialogContentsView));
    btnSelect = toolButton("btnSelect", "Select", pnlClonesTop);
    btnSelect->setIcon(st->standardIcon(QStyle::SP_DialogApplyButton));
    btnSelect->setPopupMode(QToolButton::InstantPopup);
    btnManage = toolButton("btnManage", "Manage", pnlClonesTop);
    btnManage->setIcon(st->standardIcon(QStyle::SP_FileDialogDetailedView));
    btnManage->setPopupMode(QToolButton::MenuButtonPopup);
    btnEmptyFolders = toolButton("btnEmptyFolders", "Empty Folders", pnlClonesTop);
    btnEmptyFolders->setIcon(st->standardIcon(QStyle::SP_DirIcon));
    btnRescue = toolButton("btnRescueCenter", "Rescue Center", pnlClonesTop);
    btnRescue->setIcon(st->standardIcon(QStyle::SP_DriveHDIcon));
    btnSaveClones = toolButton("btnSaveClones", "Save ", pnlClonesTop);
    btnSaveClones->setIcon(st->standardIcon(QStyle::SP_DialogSaveButton));
    btnOpen = toolButton("btnOpen", "Load", pnlClonesTop);
    btnOpen->setIcon(st->standardIcon(QStyle::SP_DialogOpenButton));
    btnSaveClones->setEnabled(false);
    btnOpen->setEnabled(false);
    connect(btnEmptyFolders, &QToolButton::clicked, this, [this] { runCommand(ListCommand::EmptyFolders); });
    connect(btnRescue, &QToolButton::clicked, this, [this] { runCommand(ListCommand::OpenRescueCenter); });
    for (QToolButton* b :
         {btnAnalyzeTop, btnSelect, btnManage, btnEmptyFolders, btnRescue, btnSaveClones, btnOpen})
        top->addWidget(b);
    top->addStretch();
    auto* closeTop = toolButton("btnCloseToolbar", "x", pnlClonesTop);
    top->addWidget(closeTop);
    connect(closeTop, &QToolButton::clicked, pnlClonesTop, &QWidget::hide);
    dv->addWidget(pnlClonesTop);

    pgClones = new QStackedWidget(pnlDuplicates);
    pgClones->setObjectName("pgClones");
    groups = new QStandardItemModel(0, 6, this);
    groups->setHorizontalHeaderLabels({"File", "Type", "Size", "Date", "Group ID", "Duplicate ID"});
    groupedList = new QTreeView(pgClones);
    groupedList->setObjectName("ListView1");
    groupedList->setModel(groups);
    groupedList->setSelectionBehavior(QAbstractItemView::SelectRows);
    groupedList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    groupedList->setContextMenuPolicy(Qt::CustomContextMenu);
    // A date column as wide as a date and time in the user's format, so none is clipped.
    const int dateWidth = fontMetrics().horizontalAdvance(QString::fromStdString(platform::formatDateTime(
                              *platform::fromLocalTime({2000, 12, 28, 23, 58, 58})))) +
                          24;
    int widths[] = {400, 100, 100, std::max(130, dateWidth), 100, 100};
    for (int c = 0; c < 6; ++c)
        groupedList->setColumnWidth(c, widths[c]);
    groupedList->setItemDelegateForColumn(0, new MiddleElideDelegate(groupedList));
    clones = new CloneListModel(this);
    clones->setRows(&FIDListB, false);
    clones->setIcons(&imClones, warningIcon_);
    lvClones = new QTableView(pgClones);
    lvClones->setObjectName("lvClones");
    lvClones->setModel(clones);
    lvClones->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvClones->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvClones->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvClones->setShowGrid(false);
    lvClones->setWordWrap(false);
    lvClones->setContextMenuPolicy(Qt::CustomContextMenu);
    lvClones->verticalHeader()->hide();
    lvClones->verticalHeader()->setDefaultSectionSize(lvClones->fontMetrics().height() + 6);
    lvClones->horizontalHeader()->setSectionsClickable(false);
    lvClones->horizontalHeader()->setHighlightSections(false);
    int cw[] = {500, 110, 80, std::max(130, dateWidth), 100};
    for (int c = 0; c < CloneListModel::ColumnCount; ++c)
        lvClones->setColumnWidth(c, cw[c]);
    // Long paths keep their file name in view; the other columns keep their widths.
    lvClones->setItemDelegateForColumn(CloneListModel::File, new MiddleElideDelegate(lvClones));
    // Every column can be resized; the last one takes what room is left.
    lvClones->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    lvClones->horizontalHeader()->setStretchLastSection(true);
    lvClones->horizontalHeader()->setMinimumSectionSize(60);
    // The file column gives way so every column is on screen, until the person
    // sizes a column themself.
    auto fitFileColumn = [this] {
        QHeaderView* header = lvClones->horizontalHeader();
        if (header->property("sizedByHand").toBool()) return;
        int others = 0;
        for (int c = CloneListModel::File + 1; c < CloneListModel::ColumnCount - 1; ++c)
            others += header->sectionSize(c);
        others += 100; // the last column, which stretches into what is left
        const int room = lvClones->viewport()->width() - others;
        QSignalBlocker quiet(header);
        header->resizeSection(CloneListModel::File, std::clamp(room, 200, 500));
    };
    connect(lvClones->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int) {
        // The last column follows the view's width by itself: that is no choice of the person.
        if (column < CloneListModel::ColumnCount - 1)
            lvClones->horizontalHeader()->setProperty("sizedByHand", true);
    });
    lvClones->viewport()->installEventFilter(new ResizeWatch(lvClones->viewport(), fitFileColumn));
    auto* hidden = new QWidget(pgClones); // the disposal commands' work list
    hidden->setObjectName("lvHidden");
    pgClones->addWidget(groupedList);
    pgClones->addWidget(lvClones);
    pgClones->addWidget(hidden);
    pgClones->setCurrentIndex(1);
    dv->addWidget(pgClones, 1);
    pnlDuplicates->hide();
    dockSite->setCentralWidget(pnlDuplicates);
    // The lists are hidden while a scan runs and the navigator fills the page meanwhile.
    new ShowWatcher(pnlDuplicates, [this] {
        auto* dock = static_cast<ui::ToolDock*>(pnlDockLeft);
        const int width = dock->dockedWidth(); // before the layout gives it another
        QTimer::singleShot(0, this, [dock, width] {
            dock->setDockedWidth(width);
            dock->fit();
        });
    });
    v->addWidget(dockSite, 1);

    auto* bottom = new QWidget(sheet);
    bottom->setObjectName("pnlDupBottom");
    auto* b = new QHBoxLayout(bottom);
    b->setContentsMargins(2, 2, 2, 2);
    btnAnalyze = toolButton("btnAnalyze", "Analyze", bottom);
    btnAnalyze->setIcon(ui::startIcon());
    btnDupScanCancel = toolButton("btnDupScanCancel", "Cancel", bottom);
    btnDupScanCancel->setIcon(st->standardIcon(QStyle::SP_MediaStop));
    btnDupScanCancel->setEnabled(false);
    btnHelp = toolButton("btnDupHelp", "Help", bottom);
    btnHelp->setIcon(ui::helpIcon());
    scanProgress = new QProgressBar(bottom);
    scanProgress->setObjectName("PB2");
    scanProgress->setTextVisible(false);
    scanProgress->setMaximumHeight(14);
    scanProgress->hide();
    b->addWidget(btnAnalyze);
    b->addWidget(btnDupScanCancel);
    b->addWidget(btnHelp);
    b->addWidget(scanProgress, 1);
    b->addStretch();
    v->addWidget(bottom);

    connect(btnAnalyze, &QToolButton::clicked, this, [this] { btnSearchClick(); });
    connect(data_, &QDialog::finished, this, [this](int result) { scanDialogFinished(result); });
    connect(btnAnalyzeTop, &QToolButton::clicked, this, [this] { btnSearchClick(); });
    connect(btnDupScanCancel, &QToolButton::clicked, this, [this] { btnDupScanCancelClick(); });
    connect(btnHelp, &QToolButton::clicked, this, [] { ui::showHelp(10); });
    connect(btnSaveClones, &QToolButton::clicked, this, [this] { btnSaveClonesClick(); });
    connect(btnOpen, &QToolButton::clicked, this, [this] { btnOpenClick(); });
    connect(lvClones->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!settingMarks_) markedChanged();
    });
    connect(navigator_, &TNavigator_f::statusNodeClicked, this, [this] { jvdupNodesClick(); });
    connect(navigator_, &TNavigator_f::entryClicked, this, [this](int row) { vVNodesNodeClick(row); });
    connect(navigator_, &TNavigator_f::openLastClicked, this, [this] { lblOpenLastClick(); });

    auto& locks = host().busyLocks();
    navigator_->lockWhileBusy(locks);
    ui::lockWhileBusy(locks, "btnAnalyze", btnAnalyze);
    ui::lockWhileBusy(locks, "btnAnalyzeTop", btnAnalyzeTop);
    // A press on a row's state icon toggles that row alone.
    new duplicates::view::StateIconToggle(lvClones);
}

void DuplicatesPage::connectHost() {
    host().closingSteps().set(shell::ClosingStep::SaveDuplicateLists, [this] {
        if (FIDListB.empty()) return;
        duplicates::SaveOutcome out = duplicates::SaveCloneLists(FIDListB, FIDListN);
        if (!out.saved) platform::debugLog("saving the duplicate lists", out.error.message());
    });
}

void DuplicatesPage::optionsChanged() {
    applyLook();
}

void DuplicatesPage::entered() {
    if (host().loadListsAtStart() && clones->rowCount() == 0) lblOpenLastClick(true);
    if (clones->rowCount() > 0) host().showSidePanel(ui::SidePanel::Filters, host().splitViewOpen());
}

QString DuplicatesPage::infoText() const {
    if (clones->rowCount() == 0 || fItemsSize <= 0) return {};
    return QString::number(fItemsCount) + " files are marked for deletion. Total size " +
           QString::fromStdString(ConvertToDisplaySize(fItemsSize));
}

std::optional<ui::SidePanel> DuplicatesPage::sidePanel() const {
    if (clones->rowCount() > 0) return ui::SidePanel::Filters;
    return std::nullopt;
}

void DuplicatesPage::applyLook() {
    ui::ListLook look = host().listLook();
    clones->setLook(look.color1, look.color2, look.highlight);
}

std::int32_t DuplicatesPage::iconFor(const std::string& path, bool nodes) {
    // The lists hold an image index per record: one index per type, icons from the shared provider.
    QString type = ui::fileIcons().typeKey(QString::fromStdString(path));
    auto& cache = nodes ? nodeIconCache_ : cloneIconCache_;
    auto& list = nodes ? imNodes : imClones;
    auto it = cache.find(type);
    if (it != cache.end()) return it->second;
    list.push_back(ui::fileIcons().iconForType(type));
    auto index = std::int32_t(list.size() - 1);
    cache.emplace(type, index);
    return index;
}

// --- The scan

void DuplicatesPage::btnSearchClick() {
    if (ActiveFilters) {
        refuseUnderFilter();
        return;
    }
    int empty = 0;
    for (const std::string& folder : FoldersList)
        if (folderBytes(folder) == 0) ++empty;
    if (empty > 0) {
        QString q =
            QString("There are \"%1 empty folders\". Conducting a new scan will clear this list, do you "
                    "want to explore them, before you continue?")
                .arg(empty);
        if (host().dialogs().ask(host().window(), "Confirm", q, ui::Yes | ui::No) == ui::Yes) {
            if (showEmptyFolders) showEmptyFolders();
            return;
        }
        FoldersList.clear();
    }
    host().setWarningVisible(false);
    host().setInfoText({});
    // Modal for the user, but the caller does not wait: the scan starts when
    // Start closes the dialog, and nothing else is held up meanwhile.
    if (!data_->isVisible()) data_->open();
}

void DuplicatesPage::openOnFolder(const QString& folder) {
    std::error_code ec;
    const std::string bytes = QFile::encodeName(folder).toStdString();
    if (!std::filesystem::is_directory(bytes, ec)) {
        host().dialogs().inform(host().window(), "Duplicate files",
                                "\"" + folder + "\" is no folder: the duplicate finder searches folders.",
                                ui::Icon::Warning);
        return;
    }
    host().showPage(ui::PageId::Duplicates);
    data_->searchOnly(folder);
    btnSearchClick();
}

void DuplicatesPage::scanDialogFinished(int result) {
    if (result == QDialog::Accepted) {
        reopenScanDialog_ = false;
        ExecuteSearchForDuplicates();
    } else if (std::exchange(reopenScanDialog_, false) && FIDListB.empty()) {
        btnSearchClick();
    }
}

void DuplicatesPage::ExecuteSearchForDuplicates() {
    if (scanJob_) return;
    // A folder that is not there would only give an empty result in place of the one shown.
    QStringList missing;
    for (const std::string& folder : scanSettings.folders) {
        std::error_code ec;
        if (!std::filesystem::is_directory(folder, ec)) missing << duplicates::view::shownPath(folder);
    }
    if (!missing.isEmpty()) {
        host().dialogs().inform(
            host().window(), "Information",
            (missing.size() == 1 ? "This folder does not exist: " : "These folders do not exist: ") +
                missing.join(", ") + ". The current list is kept.");
        return;
    }
    WaitCursor wait;
    std::optional<ui::BusyJob> job(std::in_place, host(), "Working on it...");
    // Each turn of events repaints the busy window and the progress: every 25 ms is smooth to
    // the eye and leaves the scan, which runs on this thread, most of the time.
    job->setEventInterval(25);
    // Whatever way the scan ends (a throw too), the page is left ready for the next.
    struct ScanEnd {
        DuplicatesPage* page;
        std::optional<ui::BusyJob>& job;
        ~ScanEnd() {
            page->scanJob_ = nullptr;
            page->btnDupScanCancel->setEnabled(false);
            page->scanProgress->hide();
            job.reset(); // closes the busy window and puts its locks back before Analyze comes back
            page->btnAnalyze->setEnabled(true);
            page->btnAnalyzeTop->setEnabled(true);
        }
    } end{this, job};
    scanJob_ = &*job;
    btnAnalyze->setEnabled(false);
    btnAnalyzeTop->setEnabled(false);
    btnDupScanCancel->setEnabled(true); // after the busy window's locks
    host().setInfoText({});
    fItemsSize = 0;
    fItemsCount = 0;
    btnClearFilterClick();
    host().setInfoBarVisible(true);
    cbFilter->clear();
    host().showSidePanel(ui::SidePanel::Filters, host().sidePanelVisible());
    pgClones->setCurrentIndex(1);
    FoldersList.clear();
    clearResult();
    navigator_->setStatusText(duplicates::kStatusSearching);
    pnlDuplicates->hide();

    data_->copyCriteria(scanSettings);
    scanSettings.digestCache = duplicates::DigestCache::defaultPath();
    PageScanObserver observer(this, *job);
    duplicates::DuplicateScanResult result = duplicates::scanForDuplicates(scanSettings, observer);
    scanProgress->hide();
    navigator_->hideOpenLast();
    host().setStatusText(0, {});
    host().setStatusText(1, {});
    // A digest cache that could not be used or kept costs time only: said, not asked about.
    for (const std::string& note : result.notes) {
        platform::debugLog("duplicate scan", note);
        host().setStatusText(1, QString::fromStdString(note));
    }
    const bool failed = !result.status;
    if (result.cancelled || job->cancelled() || failed) {
        clearResult();
        // An empty result is no list to click for.
        navigator_->setStatusText(duplicates::kStatusIdle);
    } else {
        showResultLists(std::move(result.clones), std::move(result.nodes), result.types);
        scannedItems = std::move(result.items);
        navigator_->setStatusText(duplicates::kStatusDone);
        if (FIDListB.empty()) host().setInfoText(nothingFoundText(scanSettings));
    }
    pnlDuplicates->show();
    host().showSidePanel(ui::SidePanel::Filters, host().splitViewOpen());
    if (cbFilter->count() > 0) cbFilter->setCurrentIndex(0);
    if (failed) {
        job.reset();
        host().dialogs().inform(host().window(), "Information",
                                "The scan stopped: " +
                                    QString::fromStdString(result.status.failure().message));
    }
}

namespace {

QString megabytes(std::uint64_t bytes) {
    return QString::number(double(bytes) / 1e6, 'g', 6) + " MB";
}

} // namespace

// An empty list alone leaves the person guessing: say what was compared and
// which limits left files out.
QString DuplicatesPage::nothingFoundText(const duplicates::DuplicateScanSettings& s) {
    QStringList limits;
    if (s.minSize && s.maxSize)
        limits << "files from " + megabytes(*s.minSize) + " to " + megabytes(*s.maxSize);
    else if (s.minSize)
        limits << "files of " + megabytes(*s.minSize) + " or more";
    else if (s.maxSize)
        limits << "files up to " + megabytes(*s.maxSize);
    if (s.changedAfter || s.changedBefore) limits << "changed within the chosen dates";
    if (s.masks != std::vector<std::string>{"*.*"}) {
        QStringList masks;
        for (const auto& m : s.masks)
            masks << QString::fromStdString(m);
        limits << "names matching " + masks.join(";");
    }
    if (!s.includeSubfolders)
        limits << "no subfolders";
    else if (s.recurseDepth > 0)
        limits << QString("subfolders %1 levels deep").arg(s.recurseDepth);
    QStringList compared{"same name", "same size"};
    if (s.sameCreationDate || s.sameModifiedDate) compared << "same date";
    if (s.compareContent) compared << "same content";
    return "No duplicate files were found (" + limits.join(", ") + (limits.isEmpty() ? "" : "; ") +
           compared.join(", ") + ").";
}

void DuplicatesPage::btnDupScanCancelClick() {
    host().setWarningVisible(false);
    if (scanJob_) {
        scanJob_->setText("Cancelling...");
        scanJob_->cancel();
    }
    host().setInfoText({});
    host().setStatusText(1, {});
    host().setStatusText(0, {});
    if (FIDListB.empty()) navigator_->setStatusText(duplicates::kStatusIdle);
}

void DuplicatesPage::clearResult() {
    btnClearFilterClick(); // a filter applied meanwhile belongs to no list now
    FIDListB.clear();
    FIDListN.clear();
    FFilterList.clear();
    scannedItems.clear();
    imClones.clear();
    imNodes.clear();
    cloneIconCache_.clear();
    nodeIconCache_.clear();
    clones->setRows(&FIDListB, false);
    navigator_->setNodes(&FIDListN, &imNodes);
    groups->removeRows(0, groups->rowCount());
}

void DuplicatesPage::showResultLists(std::vector<duplicates::TCloneRecord> list,
                                     std::vector<duplicates::TNodeRecord> nodes,
                                     const std::vector<std::string>& types) {
    btnClearFilterClick(); // a filter applied meanwhile was not applied to this list
    FIDListB = std::move(list);
    FIDListN = std::move(nodes);
    clones->setRows(&FIDListB, false);
    navigator_->setNodes(&FIDListN, &imNodes);
    setTypeEntries(types);
    pgClones->setCurrentIndex(1);
    // A new model drops the selection without a word: the counts must follow.
    markedChanged();
}

void DuplicatesPage::setTypeEntries(const std::vector<std::string>& types) {
    cbFilter->clear();
    for (const std::string& t : types)
        cbFilter->addItem(QString::fromStdString(t));
    if (cbFilter->count() > 0) cbFilter->setCurrentIndex(0);
}

QStringList DuplicatesPage::typeEntries() const {
    QStringList out;
    for (int i = 0; i < cbFilter->count(); ++i)
        out << cbFilter->itemText(i);
    return out;
}

// --- Marks and totals

bool DuplicatesPage::filtered() const {
    return ActiveFilters;
}

const std::vector<duplicates::TCloneRecord>& DuplicatesPage::shownRows() const {
    return clones->rows();
}

bool DuplicatesPage::fullListShown() const {
    return pgClones->currentIndex() == 1;
}

duplicates::Marks DuplicatesPage::marks() const {
    // From the selection's ranges: asking row by row costs rows x ranges, which
    // froze the window for seconds on a large list.
    duplicates::Marks m(shownRows().size(), false);
    const auto& rows = shownRows();
    for (const QItemSelectionRange& range : lvClones->selectionModel()->selection())
        for (int row = std::max(0, range.top()); row <= range.bottom() && row < int(m.size()); ++row)
            m[std::size_t(row)] = !rows[std::size_t(row)].Reference;
    return m;
}

void DuplicatesPage::setMarks(const duplicates::Marks& marks) {
    QItemSelection selection;
    int cols = CloneListModel::ColumnCount - 1;
    for (std::size_t i = 0; i < marks.size();) {
        if (!marks[i]) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end + 1 < marks.size() && marks[end + 1])
            ++end;
        selection.select(clones->index(int(i), 0), clones->index(int(end), cols));
        i = end + 1;
    }
    settingMarks_ = true;
    // Cleared first, then selected: the model compares the old selection with the
    // new range by range, which took seconds on a list of many groups; against an
    // empty one it has nothing to compare.
    lvClones->selectionModel()->clearSelection();
    lvClones->selectionModel()->select(selection, QItemSelectionModel::Select);
    settingMarks_ = false;
    markedChanged();
}

void DuplicatesPage::markedChanged() {
    duplicates::Marks m = marks();
    clones->setMarks(m);
    // The total is always the sum over the marked rows, so a range or walk shows
    // the size of everything it marked, and a Ctrl+click adds to what was marked.
    duplicates::MarkTotals t = duplicates::markedTotals(shownRows(), m);
    fItemsCount = qint64(t.count);
    fItemsSize = qint64(t.bytes);
    updateTotalsText();
    updateWarning(clones->anyGroupFullyMarked());
}

void DuplicatesPage::updateTotalsText() {
    host().setStatusText(2,
                         fItemsCount > 0 ? QString::number(fItemsCount) + " duplicates selected" : QString());
    if (fItemsCount == 0) {
        host().setWarningVisible(false);
        host().setInfoText({});
        return;
    }
    host().setInfoText(QString::number(fItemsCount) + " files are marked for deletion. Total size " +
                       QString::fromStdString(ConvertToDisplaySize(fItemsSize)));
}

void DuplicatesPage::updateWarning(bool show) {
    host().setWarningVisible(show);
}

// --- Saved lists

void DuplicatesPage::btnSaveClonesClick() {
    if (refuseUnderFilter()) return;
    if (host().dialogs().ask(host().window(), "Confirm",
                             "Any previous saved list will be overwritten. Continue?",
                             ui::Yes | ui::No) == ui::Yes)
        SaveCloneLists();
}

void DuplicatesPage::btnOpenClick() {
    if (refuseUnderFilter()) return;
    if (host().dialogs().ask(host().window(), "Confirm",
                             "Any active duplicate files list will be cleared. Continue?",
                             ui::Yes | ui::No) == ui::Yes)
        OpenSavedCloneList();
}

void DuplicatesPage::SaveCloneLists() {
    WaitCursor wait;
    std::optional<ui::BusyJob> job(std::in_place, host(), "Working on it...");
    duplicates::SaveOutcome out = duplicates::SaveCloneLists(FIDListB, FIDListN);
    if (out.saved) return;
    platform::debugLog("saving the duplicate lists", out.error.message());
    job.reset();
    host().dialogs().inform(host().window(), "Information",
                            "The duplicate list could not be saved: " +
                                QString::fromStdString(out.error.message()));
}

void DuplicatesPage::OpenSavedCloneList(bool quietWhenNone) {
    WaitCursor wait;
    std::optional<ui::BusyJob> job(std::in_place, host(), "Opening list...");
    struct ProgressEnd { // the bar completes and goes, however the load ends
        QProgressBar* bar;
        ~ProgressEnd() {
            bar->reset();
            bar->hide();
        }
    } progressEnd{scanProgress};
    PageScanObserver observer(this, *job);
    // Fresh icon lists for the loaded records; the old ones stay when nothing is loaded.
    auto oldClones = std::exchange(imClones, {});
    auto oldNodes = std::exchange(imNodes, {});
    auto oldCloneCache = std::exchange(cloneIconCache_, {});
    auto oldNodeCache = std::exchange(nodeIconCache_, {});
    duplicates::LoadOutcome out = duplicates::OpenSavedCloneList(&observer);
    if (out.status == duplicates::LoadStatus::NotFound) {
        imClones = std::move(oldClones);
        imNodes = std::move(oldNodes);
        cloneIconCache_ = std::move(oldCloneCache);
        nodeIconCache_ = std::move(oldNodeCache);
        job.reset();
        if (!quietWhenNone)
            host().dialogs().inform(host().window(), "Information", "File not found, exiting.");
    } else if (out.status == duplicates::LoadStatus::Damaged) {
        job.reset();
        clearResult();
        host().setInfoBarVisible(false);
        host().setWarningVisible(false);
        host().dialogs().inform(
            host().window(), "Information",
            "An error occurred loading duplicates list, current list is invalid. Start a new scan.");
    } else {
        btnClearFilterClick();
        scannedItems.clear(); // a stored list holds no identities: files are taken as they are
        showResultLists(std::move(out.clones), std::move(out.nodes), out.types);
        host().setInfoBarVisible(true);
        pnlDuplicates->show();
    }
}

void DuplicatesPage::lblOpenLastClick(bool automatic) {
    pgClones->setCurrentIndex(1);
    // Entering the page on a new installation finds no list: nothing to report.
    OpenSavedCloneList(automatic);
    jvdupNodesClick(); // with nothing loaded this opens the scan dialog
    if (FIDListB.empty()) {
        // Closing that dialog without a scan offers it once more.
        reopenScanDialog_ = true;
    } else {
        navigator_->hideOpenLast();
        navigator_->setStatusText(duplicates::kStatusDone);
    }
}
