/*
 * The Zip file Manager page: it builds the catalogue lists (the tree tvCab and the flat lvCab)
 * from the active archive list in active_, the contents grid over ZipContentsModel, the preview
 * tab and the button bar, and wires them together. Clicking a catalogue item leads through
 * archiveActivated to openArchive, which loads the archive into zipArchive_, refills the model and
 * refreshes the info bar with showCurrentArchive. Analyze opens TSearch_f, whose search runs
 * ScanForArchives; that writes a list file in the archives data folder and opens it with
 * OpenZipLists, and the Places list opens or deletes such files. Dialogs and windows are made on
 * first use and kept, and a closing step writes the active list back.
 */
#include "zipmanager/ui/zip_manager_page.h"

#include "platform/failure.h"
#include "shell/closing_steps.h"
#include "shell/data_folders.h"
#include "shell/ui/busy_job.h"
#include "shell/ui/dialog_service.h"
#include "shell/ui/file_icons.h"
#include "shell/ui/resources.h"
#include "zipmanager/discovery.h"
#include "zipmanager/ui/archive_observer.h"
#include "zipmanager/ui/browse_view.h"
#include "zipmanager/ui/extract_dialog.h"
#include "zipmanager/ui/locate_panel.h"
#include "zipmanager/ui/preview_pane.h"
#include "zipmanager/ui/report_export.h"
#include "zipmanager/ui/search_dialog.h"
#include "zipmanager/ui/zip_contents_model.h"
#include "zipmanager/ui/zip_search_window.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace zipmanager::ui {

namespace fs = std::filesystem;

namespace {

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

// May be empty; buildPlaces then lists nothing.
fs::path archivesFolder() {
    return shell::dataFolder(shell::DataFolder::Archives);
}

// The tree's pictures: the icon theme's where it has one, else the style's.
QIcon themed(const char* name, QStyle::StandardPixmap fallback) {
    return QIcon::fromTheme(name, QApplication::style()->standardIcon(fallback));
}

void setBold(QTreeWidgetItem* item) {
    QFont f = item->font(0);
    f.setBold(true);
    item->setFont(0, f);
}

} // namespace

ZipManagerPage::ZipManagerPage(::ui::ShellServices& host, QWidget* parent) : ToolPage(host, parent) {
    setObjectName("ZipManagerPage");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* split = new QSplitter(Qt::Horizontal, this);
    // The stack holds the tree at index 0 and the flat list at index 1; btnFlatList switches
    // between them.
    pgZipFiles = new QStackedWidget(split);
    pgZipFiles->setObjectName("pgZipFiles");
    tvCab = new QTreeWidget(pgZipFiles);
    tvCab->setObjectName("tvCab");
    tvCab->setHeaderHidden(true);
    tvCab->setIndentation(10);
    tvCab->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvCab = new QTreeWidget(pgZipFiles);
    lvCab->setObjectName("lvCab");
    lvCab->setRootIsDecorated(false);
    // These columns match the cells showActiveList gives each row: name, display size and file
    // count.
    lvCab->setHeaderLabels({"Name", "Size", "# files"});
    lvCab->setColumnWidth(0, 300);
    lvCab->setColumnWidth(1, 100);
    pgZipFiles->addWidget(tvCab);
    pgZipFiles->addWidget(lvCab);
    contents_ = new ZipContentsModel(this);
    auto* right = new QSplitter(Qt::Vertical, split);
    right->setObjectName("PreviewSplitter");
    contentsGrid = new QTableView(right);
    contentsGrid->setObjectName("SortGrid1");
    contentsGrid->setModel(contents_);
    // With sorting on, header clicks call contents_->sort.
    contentsGrid->setSortingEnabled(true);
    contentsGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    contentsGrid->verticalHeader()->hide();
    contentsGrid->verticalHeader()->setDefaultSectionSize(20);
    contentsGrid->horizontalHeader()->setSortIndicatorShown(true);
    // The indicator starts on Name ascending; openArchive sorts every new archive by whatever the
    // indicator then shows.
    contentsGrid->sortByColumn(ZipContentsModel::Name, Qt::AscendingOrder);
    contentsGrid->setWordWrap(false);
    contentsGrid->hide(); // until the first archive is opened
    pgPreview = new QTabWidget(right);
    pgPreview->setObjectName("pgPreview");
    // Made without a parent; addTab gives the tab widget ownership of it.
    pnlPreview = new PreviewPane;
    pgPreview->addTab(pnlPreview, pnlPreview->caption());
    connect(pnlPreview, &PreviewPane::captionChanged, pgPreview,
            [this](const QString& caption) { pgPreview->setTabText(0, caption); });
    // Whatever the grid shows anew (another archive, a delete, a reload), an old preview must not stay.
    connect(contents_, &QAbstractItemModel::modelReset, pnlPreview, &PreviewPane::clear);
    // The preview tab stays hidden until View is pressed.
    pgPreview->hide();
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 3);
    layout->addWidget(split, 1);
    auto* bar = new QHBoxLayout;
    btnAnalyze = new QPushButton("Analyze", this);
    btnAnalyze->setObjectName("btnAnalyze");
    btnFlatList = new QPushButton("Flat list", this);
    btnFlatList->setObjectName("btnFlatList");
    btnFlatList->setCheckable(true);
    bar->addWidget(btnAnalyze);
    bar->addWidget(btnFlatList);
    btnExtract = new QPushButton("Extract", this);
    btnExtract->setObjectName("btnExtract");
    btnExtract->setToolTip("Extract Files");
    btnTest = new QPushButton("Test zip file", this);
    btnTest->setObjectName("btnTest");
    btnView = new QPushButton("View", this);
    btnView->setObjectName("btnView");
    btnView->setCheckable(true);
    btnOpen = new QPushButton("Open", this);
    btnOpen->setObjectName("btnOpen");
    btnOpen->setToolTip("View");
    bar->addWidget(btnOpen);
    bar->addWidget(btnView);
    bar->addWidget(btnExtract);
    bar->addWidget(btnTest);
    btnSearchArchives = new QPushButton("Search", this);
    btnSearchArchives->setObjectName("btnSearchArchives");
    btnSearchArchives->setToolTip("Search archives for file(s)...");
    bar->addWidget(btnSearchArchives);
    btnExport = new QPushButton("Export file list...", this);
    btnExport->setObjectName("btnExport");
    auto* exportMenu = new QMenu(btnExport);
    addExportItems(exportMenu);
    // Checked at each opening of the menu, since an archive may have been opened or closed since
    // the last one.
    connect(exportMenu, &QMenu::aboutToShow, this, [this, exportMenu] {
        const bool open = btnExport->isEnabled() && !zipArchive_.zipFileName().empty();
        for (QAction* item : exportMenu->actions())
            item->setEnabled(open);
    });
    btnExport->setMenu(exportMenu);
    bar->addWidget(btnExport);
    btnLocate = new QPushButton("Locate", this);
    btnLocate->setObjectName("btnLocate");
    btnLocate->setToolTip("Locate Zip file..");
    bar->addWidget(btnLocate);
    // The locate panel sits below the archive lists, hidden until asked for.
    auto* lists = new QWidget;
    split->insertWidget(0, lists);
    auto* listsLayout = new QVBoxLayout(lists);
    listsLayout->setContentsMargins(0, 0, 0, 0);
    listsLayout->addWidget(pgZipFiles, 1);
    pnlFind = new LocatePanel(host, tvCab, lists);
    pnlFind->hide();
    listsLayout->addWidget(pnlFind);
    split->setStretchFactor(0, 1);
    split->setSizes({250, 750});
    // makeActive opens an item like a click; closeActive forgets the archive, empties the grid and
    // refreshes the buttons and info bar.
    pnlFind->makeActive = [this](QTreeWidgetItem* item) { archiveActivated(item); };
    pnlFind->closeActive = [this] {
        zipArchive_.setZipFileName({});
        contents_->setEntries({});
        showCurrentArchive();
    };
    // Adds the browse view between the grid and the preview, and its Flat button to the bar before
    // the stretch, so it sits on the left.
    setupBrowse(right, bar);
    bar->addStretch();
    btnHelp = new QPushButton("Help", this);
    btnHelp->setObjectName("btnHelp");
    bar->addWidget(btnHelp);
    connect(btnHelp, &QPushButton::clicked, this, [this] { ::ui::showHelp(30, this->host().window()); });
    layout->addLayout(bar);

    connect(btnAnalyze, &QPushButton::clicked, this, &ZipManagerPage::btnAnalyzeClick);
    // The same items exist in both lists, so switching never loses an archive.
    connect(btnFlatList, &QPushButton::toggled, this,
            [this](bool flat) { pgZipFiles->setCurrentWidget(flat ? lvCab : tvCab); });
    // Pressing View shows the preview and at once previews the grid's current row, if there is
    // one.
    connect(btnView, &QPushButton::toggled, this, [this](bool down) {
        pgPreview->setVisible(down);
        if (down && contentsGrid->currentIndex().isValid()) previewRow(contentsGrid->currentIndex().row());
    });
    connect(contentsGrid, &QTableView::clicked, this, [this](const QModelIndex& i) {
        if (btnView->isChecked()) previewRow(i.row());
    });
    connect(btnExtract, &QPushButton::clicked, this, &ZipManagerPage::btnExtractClick);
    connect(btnTest, &QPushButton::clicked, this, &ZipManagerPage::TestZipfile1Click);
    connect(btnSearchArchives, &QPushButton::clicked, this, &ZipManagerPage::SeachZipClick);
    connect(btnLocate, &QPushButton::clicked, this, &ZipManagerPage::Find1Click);
    connect(tvCab, &QTreeWidget::itemClicked, this, &ZipManagerPage::archiveActivated);
    connect(lvCab, &QTreeWidget::itemClicked, this, &ZipManagerPage::archiveActivated);

    // Must run before places() is used: without a side panel page places_ stays null and every
    // Places action returns early.
    buildPlaces();
    if (QListWidget* list = places()) {
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(list, &QListWidget::itemDoubleClicked, this, [this] { placesOpen(); });
        connect(list, &QListWidget::customContextMenuRequested, this, [this, list](const QPoint& at) {
            QMenu menu(list);
            // Open and Delete need a current row; "Add to favorites..." is always disabled.
            menu.addAction("&Open", this, &ZipManagerPage::placesOpen)->setEnabled(list->currentItem());
            menu.addAction("&Delete", this, &ZipManagerPage::placesDelete)->setEnabled(list->currentItem());
            menu.addAction("Add to favorites...")->setEnabled(false);
            menu.exec(list->viewport()->mapToGlobal(at));
        });
    }
    // The step may outlive the page only in the main window's own destruction; it never runs then.
    host.closingSteps().set(shell::ClosingStep::WriteBackArchiveList,
                            [page = QPointer<ZipManagerPage>(this)] {
                                // The QPointer turns null once the page is destroyed, so the step
                                // then does nothing.
                                if (page) page->SaveActiveArchiveList();
                            });
    // The change commands and the tree menu are set up once the lists and grid they act on exist.
    setupChangeCommands();
    setupTreeMenu();
    // The welcome tree shows until started() or an Analyze replaces it with an archive list.
    showWelcomeTree();
    // With nothing open this disables Export, Extract and Test.
    showCurrentArchive();
}

// The main window, which holds the closing steps, may already be half destroyed here: do not reach it.
ZipManagerPage::~ZipManagerPage() = default;

QListWidget* ZipManagerPage::places() const {
    return places_;
}

void ZipManagerPage::buildPlaces() {
    QWidget* side = host().sidePanelPage(::ui::SidePanel::ZipPlaces);
    if (!side) return;
    // An existing layout of the side page is reused; otherwise one is made for it.
    auto* layout = side->layout() ? side->layout() : new QVBoxLayout(side);
    layout->addWidget(new QLabel("Places", side));
    places_ = new QListWidget(side);
    places_->setObjectName("jvArchiveLists");
    layout->addWidget(places_);
    const fs::path archives = archivesFolder();
    if (archives.empty()) return;
    // Only names are kept, relative to the archives folder, sorted by name and including hidden
    // files.
    const QStringList files = QDir(qs(archives.string())).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& name : files) {
        auto* item = new QListWidgetItem(style()->standardIcon(QStyle::SP_FileIcon), name, places_);
        item->setData(Qt::UserRole, 12); // image index of a places row
    }
    // At start the first list is the one shown.
    if (places_->count() > 0 && host().activeArchiveList().isEmpty()) {
        // The first list is made active only when the host has none yet.
        host().setActiveArchiveList(places_->item(0)->text());
        places_->setCurrentRow(0);
    }
}

TSearch_f* ZipManagerPage::searchDialog() {
    if (!search_) {
        // Made once, with the main window as parent; its search runs this page's ScanForArchives.
        search_ = new TSearch_f(host(), host().window());
        search_->onSearch = [this](const QString& folder, bool all) { ScanForArchives(folder, all); };
    }
    return search_;
}

QString ZipManagerPage::infoText() const {
    const std::string& name = zipArchive_.zipFileName();
    // No archive, no info text.
    if (name.empty()) return {};
    const QString count = QString(" (%1 files)").arg(zipArchive_.count());
    // Leading folders give way first, so that a long path never widens the window.
    const QWidget* window = const_cast<ZipManagerPage*>(this)->host().window();
    // The room is half the window width, at least 200 pixels, or 400 without a window: a
    // 1000-pixel window gives 500, less the width of the count, which is always shown whole.
    const int room = window ? std::max(200, window->width() / 2) : 400;
    const QFontMetrics metrics(window ? window->font() : font());
    return metrics.elidedText(qs(name), Qt::ElideLeft, room - metrics.horizontalAdvance(count)) + count;
}

void ZipManagerPage::showCurrentArchive() {
    const bool open = !zipArchive_.zipFileName().empty();
    // A file whose directory could not be read has no size here: nothing to report.
    btnExport->setEnabled(open && zipArchive_.zipFileSize() > 0);
    btnExtract->setEnabled(open);
    btnTest->setEnabled(open);
    // Another page owns the info bar while it is shown; entering this page brings ours back.
    if (host().currentPage() != ::ui::PageId::ZipManager) return;
    host().setInfoText(infoText());
    host().setInfoBarVisible(open);
    host().setStatusText(0, qs(zipArchive_.zipFileName()));
    // Field 0 holds the archive path and field 1 its file count, both cleared when nothing is
    // open.
    host().setStatusText(1, open ? QString("Files: %1").arg(zipArchive_.count()) : QString());
}

void ZipManagerPage::entered() {
    showCurrentArchive();
}

void ZipManagerPage::started() {
    const QString list = host().activeArchiveList();
    // On failure OpenZipLists has already left a bare root, whose text then carries this message.
    if (!list.isEmpty() && !OpenZipLists(list))
        setRootText("Archive list could not be loaded, please click the \"Analyze\" button to start");
}

bool ZipManagerPage::canClose() {
    return true; // a running scan polls its busy job, which closing cancels
}

void ZipManagerPage::showWelcomeTree() {
    tvCab->clear();
    static const char* const lines[] = {
        "Where to next?",
        "Located at the bottom of this window is the \"Analyze\" button.",
        "Click the \"Analyze\" button to locate Zip files stored on your computer.",
        ("From there you can find amazing new ways to manage Zip archives.  Compare, exchange, add/delete, "
         "rename or replace files and more."),
    };
    QTreeWidgetItem* parent = new QTreeWidgetItem(tvCab, {lines[0]});
    parent->setIcon(0, themed("dialog-information", QStyle::SP_MessageBoxInformation));
    for (int i = 1; i < 4; ++i) {
        parent = new QTreeWidgetItem(parent, {lines[i]});
        parent->setIcon(0, themed("go-next", QStyle::SP_ArrowRight));
    }
    for (const char* leaf :
         {"New file archive types are available in \"ORV10 Tarsel Professional\"",
          "Manage- .CAB files, .RAR files, .7z files and more.",
          "Get started. Click the \"Analyze\" button now. You really have to to do this only "
          "\"ONCE\""})
        new QTreeWidgetItem(parent, {leaf});
    tvCab->expandAll();
}

// The root is always top-level item 0, which setRootText and UpdateArchiveSection rely on.
QTreeWidgetItem* ZipManagerPage::newRoot() {
    auto* root = new QTreeWidgetItem(tvCab, {"Root"});
    root->setIcon(0, themed("computer", QStyle::SP_ComputerIcon));
    return root;
}

QIcon ZipManagerPage::archiveIcon() {
    return ::ui::fileIcons().iconFor("archive.zip");
}

void ZipManagerPage::setRootText(const QString& text) {
    if (tvCab->topLevelItemCount() > 0) tvCab->topLevelItem(0)->setText(0, text);
}

// Rebuilds both lists from active_.records(); every archive item keeps its full path in PathRole
// and every section its folder, which the click and update handlers read back.
void ZipManagerPage::showActiveList() {
    tvCab->clear();
    lvCab->clear();
    auto* root = newRoot();
    const auto& records = active_.records();
    QList<QTreeWidgetItem*> rows;
    rows.reserve(static_cast<qsizetype>(records.size()));
    for (const ArchiveRecord& r : records) {
        // Rows are collected first and added to the flat list in one call.
        auto* row = new QTreeWidgetItem({qs(r.Name), qs(displaySize(r.Size)), qs(r.Files)});
        row->setData(0, PathRole, qs(r.Name));
        row->setIcon(0, archiveIcon());
        rows.push_back(row);
    }
    lvCab->addTopLevelItems(rows);
    for (const Section& s : buildSections(records)) {
        auto* section = new QTreeWidgetItem(root);
        section->setData(0, PathRole, qs(s.folder));
        section->setIcon(0, ::ui::fileIcons().folderIcon());
        for (std::size_t i : s.records) {
            const std::string& name = records[i].Name;
            // The node shows the name with the section folder's length cut from its front: folder
            // "D:/zips/" and name "D:/zips/a.zip" show "a.zip".
            auto* node = new QTreeWidgetItem(section, {qs(name.substr(s.folder.size()))});
            node->setData(0, PathRole, qs(name));
            node->setIcon(0, archiveIcon());
        }
        // Gives, for example, "D:/zips/ - ( 3 zip files)".
        section->setText(0, qs(s.folder) + " - ( " + QString::number(section->childCount()) + " zip files)");
        setBold(section);
    }
    // The root is bold only when it has sections.
    if (root->childCount() > 0) setBold(root);
    // Everything is collapsed and only the root opened, so the sections show closed.
    tvCab->collapseAll();
    root->setExpanded(true);
}

bool ZipManagerPage::OpenZipLists(const QString& fileName) {
    ::ui::BusyJob job(host(), "Loading... Archives");
    // The list is looked up by its name in the archives data folder.
    auto status = active_.open(archivesFolder() / fileName.toStdString());
    // The host remembers the name even when the list cannot be opened.
    host().setActiveArchiveList(fileName);
    // The grid empties in every case, which also clears the preview through modelReset.
    contents_->setEntries({});
    if (!status) {
        // The previous list is gone from the page's records: none of its rows may stay to act on.
        tvCab->clear();
        lvCab->clear();
        newRoot();
        // A missing list leaves the root alone, and is never made again at closing.
        if (status.failure().code == std::errc::no_such_file_or_directory) return true;
        host().setStatusText(0, qs(status.failure().text()));
        return false;
    }
    showActiveList();
    QStringList damage;
    // One unreadable record reads in the singular, more in the plural.
    if (active_.unreadable() > 0)
        damage << (active_.unreadable() == 1
                       ? QString("1 record of this list could not be read")
                       : QString("%1 records of this list could not be read").arg(active_.unreadable()));
    if (active_.damagedTail() > 0)
        damage << QString("the rest of this list after its %1 whole records was damaged (%2 bytes)")
                      .arg(active_.records().size() + active_.unreadable())
                      .arg(active_.damagedTail());
    if (!damage.isEmpty()) {
        // Only the first phrase gets a capital; the phrases are then joined with "; ".
        damage.front()[0] = damage.front()[0].toUpper();
        host().setStatusText(0, damage.join("; ") + "; it will not be changed on closing.");
    }
    return true;
}

void ZipManagerPage::placesOpen() {
    QListWidget* list = places();
    if (!list || !list->currentItem()) return;
    const QString name = list->currentItem()->text();
    // A list that fails to load leaves the root showing this message.
    if (!OpenZipLists(name))
        setRootText(
            "'" + name +
            "' failed to load, use to \"Analyze\" button to rescan section or select a different location");
}

void ZipManagerPage::placesDelete() {
    QListWidget* list = places();
    if (!list || !list->currentItem()) return;
    QListWidgetItem* item = list->currentItem();
    const QString name = item->text();
    if (!name.isEmpty()) {
        const fs::path file = archivesFolder() / name.toStdString();
        std::error_code error;
        // A name whose file is already gone is removed from Places without asking.
        if (fs::exists(file, error)) {
            if (host().dialogs().ask(host().window(), "Confirm", "Delete '" + name + "'?",
                                     ::ui::Yes | ::ui::No) != ::ui::Yes)
                return;
            // The file existed just before, so false here means it could not be removed; the row
            // then stays.
            if (!fs::remove(file, error)) {
                host().dialogs().inform(host().window(), "Information",
                                        "Cannot delete '" + name + "': " + qs(error.message()),
                                        ::ui::Icon::Warning);
                return;
            }
        }
        if (active_.file() == file) active_.forget(); // never recreated at closing
    }
    // Deleting the item also takes it out of the list widget.
    delete item;
}

void ZipManagerPage::fillPlacesRow(const QString& fileName) {
    QListWidget* list = places();
    if (!list) return;
    // An existing row with the same name is selected instead of adding a second one.
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text() == fileName) {
            list->setCurrentRow(i);
            return;
        }
    list->addItem(fileName);
    list->setCurrentRow(list->count() - 1);
}

namespace {

// Lets the window breathe while the scan runs, and tells the dialog what happens.
class ScanObserver : public CatalogueScanObserver {
public:
    // dialog may be null; status texts then go nowhere, while events and cancelling still work.
    ScanObserver(::ui::BusyJob& job, TSearch_f* dialog) : job_(job), dialog_(dialog) {}
    void folderEntered(const std::string& folder) override {
        if (dialog_) dialog_->setStatus("Searching in " + qs(folder));
        job_.letEventsRun();
    }
    void archiveFound(const std::string& path) override {
        if (dialog_) dialog_->setStatus("Folder: " + qs(path));
        job_.letEventsRun(true); // archives are few among files: a Stop is seen at once
    }
    void archiveRead(std::size_t done, std::size_t total) override {
        job_.setText(QString("Reading archives: %1 of %2").arg(done).arg(total));
        job_.letEventsRun();
    }
    // Either the busy job's cancel or the dialog's Stop ends the scan.
    bool cancelled() override { return job_.cancelled() || (dialog_ && dialog_->stopRequested()); }

private:
    ::ui::BusyJob& job_;
    TSearch_f* dialog_;
};

} // namespace

void ZipManagerPage::ScanForArchives(const QString& folder, bool allSubfolders) {
    // The scan runs in its own block so the busy job and wait cursor end before any message.
    CatalogueScan scan;
    {
        ::ui::BusyJob job(host(), "Searching for zip archives...");
        ::ui::WaitCursor cursor;
        ScanObserver observer(job, search_);
        scan = zipmanager::ScanForArchives(folder.toStdString(), allSubfolders, &observer);
    }
    auto report = [&](const QString& text) {
        if (search_) search_->setStatus(text);
        host().setStatusText(0, text);
    };
    // A failed scan writes nothing and leaves the saved list alone.
    if (!scan.status) {
        host().dialogs().inform(host().window(), "Information", qs(scan.status.failure().message),
                                ::ui::Icon::Warning);
        return;
    }
    // A stopped scan with 2 unreadable archives reports "Search Result: Search stopped before it
    // was completed. 2 archives could not be read."
    QString summary = scan.stopped ? "Search Result: Search stopped before it was completed." : "Completed";
    if (scan.unreadableArchives > 0)
        summary += QString(" %1 archives could not be read.").arg(scan.unreadableArchives);
    if (scan.unreadableFolders > 0)
        summary += QString(" %1 folders could not be searched.").arg(scan.unreadableFolders);
    report(summary);
    // Finding nothing writes no list and opens none.
    if (scan.records.empty()) return;

    const std::string folderText = folder.toStdString();
    // Each searched folder has its own list file in the archives folder.
    const fs::path file = listFileFor(archivesFolder(), folderText);
    std::error_code error;
    // Only a stopped scan that would overwrite an existing list asks first; a new partial list is
    // written without asking.
    if (scan.stopped && fs::exists(file, error) &&
        host().dialogs().ask(host().window(), "Confirm",
                             "The search was stopped before it was completed. Replace the saved list of " +
                                 folder + " with the " + QString::number(scan.records.size()) +
                                 " archives found so far?",
                             ::ui::Yes | ::ui::No) != ::ui::Yes)
        return;
    auto written = writeCatalogue(file, scan.records, folderText);
    if (!written) {
        host().dialogs().inform(host().window(), "Information", qs(written.failure().text()),
                                ::ui::Icon::Warning);
        return;
    }
    // The skipped paths are only reported, with their count and the first one; the list is still
    // opened.
    if (!written->leftOut.empty())
        host().dialogs().inform(
            host().window(), "Information",
            QString("%1 archives were not stored in the list because their paths are too long, "
                    "for example:\n%2")
                .arg(written->leftOut.size())
                .arg(qs(written->leftOut.front())));
    // OpenZipLists and the Places rows both use names relative to the archives folder.
    const QString name = qs(fs::relative(file, archivesFolder(), error).string());
    OpenZipLists(name);
    fillPlacesRow(name);
    // After a scan the flat list of the new archives is shown.
    btnFlatList->setChecked(true);
}

void ZipManagerPage::btnAnalyzeClick() {
    searchDialog()->exec();
}

bool ZipManagerPage::openArchive(const QString& path) {
    ::ui::WaitCursor cursor;
    // The password is cleared only for a different path, so reopening the same archive keeps it.
    if (path.toStdString() != zipArchive_.zipFileName())
        zipArchive_.clearPassword(); // asked once per archive
    zip::Error error = zipArchive_.setZipFileName(path.toStdString());
    // A failed open empties the grid rather than leaving the last archive's rows.
    contents_->setEntries(error ? std::vector<zip::ZipEntry>{} : zipArchive_.entries());
    showCurrentArchive();
    if (error) {
        host().dialogs().inform(host().window(), "Information", qs(error.message), ::ui::Icon::Warning);
        return false;
    }
    // Sort again by the column the header shows.
    QHeaderView* header = contentsGrid->horizontalHeader();
    // setEntries puts the rows back in directory order, so the header's sort is applied again.
    contents_->sort(header->sortIndicatorSection(), header->sortIndicatorOrder());
    contentsGrid->setVisible(btnFlat->isChecked());
    contentsGrid->resizeColumnsToContents();
    // In browse mode the view moves to the new archive; browseTo finds it already open and does
    // not open it again.
    if (!btnFlat->isChecked()) browseTo(BrowseLocation::archive(zipArchive_.zipFileName()));
    return true;
}

void ZipManagerPage::archiveActivated(QTreeWidgetItem* item) {
    if (!item || host().busy()) return;
    const QString path = item->data(0, PathRole).toString();
    // Section items carry folder paths and the root or welcome items none.
    if (path.isEmpty() || path.endsWith('/')) return; // the root or a section
    std::error_code error;
    // symlink_status counts a link as present even when its target is gone; openArchive then
    // reports the failure.
    if (!fs::exists(fs::symlink_status(path.toStdString(), error))) {
        // Only Yes rescans; No and Cancel leave the lists as they are.
        if (host().dialogs().ask(host().window(), "Question",
                                 "Could not locate selected zip file. Do you want to update section?",
                                 ::ui::Yes | ::ui::No | ::ui::Cancel) != ::ui::Yes)
            return;
        // The section of the archive, whichever list was clicked; the archive itself is gone with it.
        for (QTreeWidgetItemIterator it(tvCab); *it; ++it)
            if ((*it)->data(0, PathRole).toString() == path) {
                tvCab->setCurrentItem(*it);
                UpdateArchiveSection();
                break;
            }
        return;
    }
    openArchive(path);
}

std::vector<int> ZipManagerPage::selectedEntries() const {
    if (!btnFlat->isChecked()) {
        const BrowseLocation& at = zBrowse->location();
        // In browse mode there is a selection only while the view is inside the open archive.
        if (at.kind != BrowseLocation::Kind::Archive || at.path != zipArchive_.zipFileName()) return {};
        return entriesOf(zipArchive_.entries(), at, zBrowse->selectedItems());
    }
    std::vector<int> out;
    for (const QModelIndex& row : contentsGrid->selectionModel()->selectedRows()) {
        int entry = row.data(ZipContentsModel::EntryIndexRole).toInt();
        // The footer row gives -1 and is skipped.
        if (entry >= 0) out.push_back(entry);
    }
    return out;
}

TExtract_f* ZipManagerPage::extractDialog() {
    // Made once and bound to zipArchive_; each opening refreshes its folder and selection.
    if (!extract_) extract_ = new TExtract_f(host(), zipArchive_, host().window());
    const QString archive = qs(zipArchive_.zipFileName());
    // The folder is the archive path up to and including its last '/': "/data/a.zip" gives
    // "/data/", a path without '/' gives an empty folder.
    extract_->prepare(archive.left(archive.lastIndexOf('/') + 1), selectedEntries());
    return extract_;
}

void ZipManagerPage::btnExtractClick() {
    if (zipArchive_.zipFileName().empty()) {
        host().dialogs().inform(host().window(), "Information", "Please select a Zip file to contnue.");
        return;
    }
    extractDialog()->exec();
}

void ZipManagerPage::TestZipfile1Click() {
    // An archive with no entries, or none open, is not tested.
    if (zipArchive_.count() == 0) {
        host().dialogs().inform(host().window(), "Information", "Error - nothing to test");
        return;
    }
    zip::Error error;
    QStringList messages;
    {
        ::ui::BusyJob job(host(), "Testing " + qs(zipArchive_.zipFileName()));
        ArchiveObserver observer(job, host().window(), zipArchive_);
        // The observer is attached only for the call and removed before it goes out of scope at
        // the block's end.
        zipArchive_.setObserver(&observer);
        zipArchive_.fSpecArgs.clear();
        zipArchive_.fSpecIndexes.clear();
        error = zipArchive_.Test();
        zipArchive_.setObserver(nullptr);
        messages = observer.messages();
    }
    // The component's count already holds the folder entries.
    const int total = zipArchive_.count();
    const int good = zipArchive_.successCount();
    // 10 entries with 8 successes give "ERROR: 2 files tested as bad, or skipped!"; any returned
    // error also gives the error text and a warning icon.
    QString text = good >= total && !error
                       ? QString("All %1 files tested OK").arg(total)
                       : QString("ERROR: %1 files tested as bad, or skipped!").arg(total - good);
    // At most the first 20 messages are appended.
    if (!messages.isEmpty()) text += "\n\n" + messages.mid(0, 20).join('\n');
    host().dialogs().inform(host().window(), "Testing " + qs(zipArchive_.zipFileName()), text,
                            good >= total && !error ? ::ui::Icon::Information : ::ui::Icon::Warning);
}

void ZipManagerPage::previewRow(int row) {
    // The footer row gives -1, which previewEntry ignores.
    previewEntry(contents_->index(row, 0).data(ZipContentsModel::EntryIndexRole).toInt());
}

void ZipManagerPage::previewEntry(int entry) {
    // Also covers an archive closed or changed since the index was read.
    if (entry < 0 || entry >= zipArchive_.count()) return;
    const std::string name = zipArchive_.entries()[static_cast<std::size_t>(entry)].FileName;
    pnlPreview->setTypes(host().options().previewTypes());
    if (!pnlPreview->previewable(name)) {
        pnlPreview->showMessage(qs(name) + " is not a type the preview shows.");
        return;
    }
    // 64u << 20 is 64 MiB of uncompressed data, checked before anything is extracted.
    if (zipArchive_.entries()[static_cast<std::size_t>(entry)].UncompressedSize > 64u << 20) {
        pnlPreview->showMessage(qs(name) + " is too large to preview.");
        return;
    }
    std::string bytes;
    zip::Error error;
    {
        ::ui::BusyJob job(host(), "Preview...");
        ArchiveObserver observer(job, host().window(), zipArchive_);
        zipArchive_.setObserver(&observer);
        error = zipArchive_.ExtractEntryToMemory(entry, bytes);
        // Detached before the observer is destroyed at the end of the block.
        zipArchive_.setObserver(nullptr);
    }
    if (error) {
        pnlPreview->showMessage("Error extracting " + qs(name) + ": " + qs(error.message));
        return;
    }
    pnlPreview->showEntry(name, bytes, qs(zipArchive_.zipFileName()));
}

void ZipManagerPage::SaveActiveArchiveList() {
    auto status = active_.writeBack();
    // This runs while closing, so a failure is only logged, never shown.
    if (!status) platform::debugLog("SaveActiveArchiveList", status.failure());
}

TZipSearch_f* ZipManagerPage::zipSearchWindow() {
    if (!zipSearch_) zipSearch_ = new TZipSearch_f(host(), host().window());
    return zipSearch_;
}

void ZipManagerPage::SeachZipClick() {
    bool anyArchive = false;
    // Looks for any leaf whose path is an archive; the welcome tree's items carry no path, so they
    // never count.
    for (QTreeWidgetItemIterator it(tvCab); *it && !anyArchive; ++it) {
        const QString path = (*it)->data(0, PathRole).toString();
        anyArchive = (*it)->childCount() == 0 && !path.isEmpty() && !path.endsWith('/');
    }
    if (!anyArchive) {
        host().dialogs().inform(host().window(), "Information",
                                "Archive list empty. Please load list from \"Places\" or start new search");
        return;
    }
    TZipSearch_f* window = zipSearchWindow();
    if (window->searching()) return; // its tree stays as the running search found it
    {
        ::ui::BusyJob job(host(), "Loading...");
        if (window->isMinimized()) window->showNormal();
        // The window gets its own copy of the tree as it is now, while the busy job shows.
        window->copyTree(tvCab);
        window->show();
    }
    // Raised and activated after the busy job ends, so the search window is in front.
    window->raise();
    window->activateWindow();
}

void ZipManagerPage::Find1Click() {
    // The same button both shows and hides the locate panel.
    pnlFind->setVisible(!pnlFind->isVisible());
    if (pnlFind->isVisible()) pnlFind->setFocus();
}

std::vector<int> ZipManagerPage::gridOrder() const {
    std::vector<int> order;
    for (int row = 0; row < contents_->rowCount(); ++row) {
        const int entry = contents_->index(row, 0).data(ZipContentsModel::EntryIndexRole).toInt();
        // The entries in the grid's row order, so exports follow the current sort.
        if (entry >= 0) order.push_back(entry); // the footer has none
    }
    return order;
}

void ZipManagerPage::HTML1Click() {
    exportContentsReport(host(), zipArchive_, ReportFormat::Html, gridOrder());
}

void ZipManagerPage::CommaseparatedvaluesCSV1Click() {
    exportContentsReport(host(), zipArchive_, ReportFormat::Csv, gridOrder());
}

} // namespace zipmanager::ui
