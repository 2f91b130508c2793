/*
 * A non-modal window that finds archive entries by name and lists the hits in a table. The scope
 * comes from archivesInScope. It is either the archive nodes of tvCab, a copy of a page's tree
 * made by copyTree, or every archive of every list in the Archives data folder. btnSearchClick
 * runs searchArchives on the UI thread under a BusyJob. A ResultCollector adds each hit to the
 * SearchResultsModel and publishes rows in timed batches. It also lets events run, so the Cancel
 * button can set CancelSearch. While searching_ is set, a second search, closing, Escape and
 * clearing rows are all refused; closing otherwise empties the rows and the status line.
 */
#include "zipmanager/ui/zip_search_window.h"

#include "platform/desktop.h"
#include "shell/data_folders.h"
#include "shell/ui/busy_job.h"
#include "shell/ui/dialog_service.h"
#include "shell/ui/resources.h"
#include "shell/ui/shell_services.h"
#include "zipmanager/archive_search.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QColor>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace zipmanager::ui {

namespace {

// Help context handed to ::ui::showHelp by the Help button.
constexpr int kHelpContext = 80;

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

// An archive node is a leaf whose PathRole holds a non-empty path not ending in '/'. For example
// "lists/a.zip" counts, while a folder path "lists/", a node with children or a leaf without a
// path does not.
bool isArchiveNode(const QTreeWidgetItem* item) {
    if (item->childCount() > 0) return false;
    const QString path = item->data(0, TZipSearch_f::PathRole).toString();
    return !path.isEmpty() && !path.endsWith('/');
}

// The tree's nodes in tree order, root first.
QList<QTreeWidgetItem*> nodesInOrder(const QTreeWidget* tree) {
    QList<QTreeWidgetItem*> out;
    std::vector<QTreeWidgetItem*> stack;
    // Top-level items and children are pushed last-first, so the first is popped first and the
    // order is pre-order. For example, R with children A and B, and A with child A1, gives R, A,
    // A1, B.
    for (int i = tree->topLevelItemCount() - 1; i >= 0; --i)
        stack.push_back(tree->topLevelItem(i));
    while (!stack.empty()) {
        QTreeWidgetItem* item = stack.back();
        stack.pop_back();
        out.push_back(item);
        for (int i = item->childCount() - 1; i >= 0; --i)
            stack.push_back(item->child(i));
    }
    return out;
}

void setBold(QTreeWidgetItem* item) {
    QFont f = item->font(0);
    f.setBold(true);
    item->setFont(0, f);
}

// Often enough that rows are seen to come while the list is still short of a screenful; after that, new
// rows land below what is seen and each batch only repaints the list and moves its scroll bar.
constexpr int kPublishIntervalMs = 100;
constexpr int kPublishIntervalFullMs = 500;
// Each turn of the event loop paints what changed and, on a busy machine, hands the processor away:
// often enough for Cancel and a moving busy window, no oftener.
constexpr int kEventIntervalMs = 25;

// Hits go to the model as they come and are shown in batches.
class ResultCollector : public ArchiveSearchObserver {
public:
    // The timer starts here, so the first batch is published no sooner than 100 ms into the
    // search. cancel_ is a reference, so a Cancel click handled inside letEventsRun is seen by the
    // next cancelled().
    ResultCollector(::ui::BusyJob& job, QWidget& window, SearchResultsModel& results, QTableView& list,
                    const bool& cancel)
        : job_(job), window_(window), results_(results), list_(list), cancel_(cancel) {
        job_.setEventInterval(kEventIntervalMs);
        published_.start();
    }
    // For index 0 of 3 the caption reads "Searching archive 1 of 3". newArchive_ delays the
    // model's section for this archive until its first hit, so archives without hits get no
    // section.
    void archiveStarted(const std::string& path, std::size_t index, std::size_t total) override {
        window_.setWindowTitle(qs(path));
        job_.setText(QString("Searching archive %1 of %2").arg(index + 1).arg(total));
        newArchive_ = true;
        publishIfDue();
        job_.letEventsRun(true); // once per archive, so the caption and Cancel are always seen
    }
    // Relies on archiveStarted having been called for the hit's archive, which is what resets
    // newArchive_.
    void found(const SearchHit& hit) override {
        if (newArchive_) {
            results_.beginArchive(hit.archive);
            newArchive_ = false;
        }
        results_.add(hit.entry);
    }
    // Polled by the search while it works. Each poll may publish a due batch and let events run.
    // Either the busy window's cancel or the window's own Cancel stops the search.
    bool cancelled() override {
        publishIfDue();
        job_.letEventsRun();
        return job_.cancelled() || cancel_;
    }

private:
    void publishIfDue() {
        // Batches come every 100 ms until the list is full, then every 500 ms.
        if (published_.elapsed() < (screenFull_ ? kPublishIntervalFullMs : kPublishIntervalMs)) return;
        // Read before show(), so screenFull_ is only computed for a list that already had a size
        // before this batch.
        const bool laidOut = list_.isVisible(); // a list shown just now gets its size at the next turn
        if (results_.publish()) {
            list_.show();
            // rowAt on the viewport's bottom pixel row is -1 while the rows end above the bottom
            // edge. It is 0 or more once a row reaches the edge, that is, once the viewport is
            // filled.
            screenFull_ = laidOut && list_.rowAt(list_.viewport()->height() - 1) >= 0;
        }
        // Restarted whether or not publish() had new rows, so an empty check also waits a full
        // interval.
        published_.start();
    }

    ::ui::BusyJob& job_;
    QWidget& window_;
    SearchResultsModel& results_;
    QTableView& list_;
    const bool& cancel_; // the window's Cancel
    // Time since the last publish attempt.
    QElapsedTimer published_;
    bool newArchive_ = true;
    bool screenFull_ = false; // the list shows as many rows as it has room for
};

} // namespace

TZipSearch_f::TZipSearch_f(::ui::ShellServices& host, QWidget* parent)
    : QDialog(parent, Qt::Window), host_(host), results_(new SearchResultsModel(this)) {
    setObjectName("TZipSearch_f");
    setWindowTitle("Search");
    setModal(false);
    QFont tahoma = font();
    // Tahoma comes first, with the current family as fallback where Tahoma is not installed.
    tahoma.setFamilies({"Tahoma", tahoma.family()});
    setFont(tahoma);
    auto* layout = new QVBoxLayout(this);

    auto* find = new QGroupBox("What to find", this);
    auto* findLayout = new QVBoxLayout(find);
    auto* searchRow = new QHBoxLayout;
    cbSearch = new QLineEdit(find);
    cbSearch->setObjectName("cbSearch");
    cbSearch->setPlaceholderText("Search");
    cbSearch->setToolTip("Search");
    cbSearch->setClearButtonEnabled(true);
    btnSearch = new QPushButton("Search", find);
    btnSearch->setObjectName("btnSearch");
    btnCancel = new QPushButton("Cancel", find);
    btnCancel->setObjectName("btnCancel");
    btnCancel->setEnabled(false);
    searchRow->addWidget(cbSearch, 1);
    searchRow->addWidget(btnSearch);
    searchRow->addWidget(btnCancel);
    findLayout->addLayout(searchRow);
    auto* optionRow = new QHBoxLayout;
    cbCase = new QCheckBox("Case sensitive", find);
    cbCase->setObjectName("cbCase");
    cbWord = new QCheckBox("Whole words only (exact file name match)", find);
    cbWord->setObjectName("cbWord");
    optionRow->addWidget(cbCase);
    optionRow->addWidget(cbWord);
    optionRow->addStretch();
    auto* scope = new QGroupBox("Scope", find);
    auto* scopeLayout = new QHBoxLayout(scope);
    rbSelection = new QRadioButton("From selection", scope);
    rbSelection->setObjectName("rbSelection");
    rbEntire = new QRadioButton("Entire scope", scope);
    rbEntire->setObjectName("rbEntire");
    // The whole location tree is the default scope.
    rbEntire->setChecked(true);
    rbAllPlaces = new QRadioButton("All Places", scope);
    rbAllPlaces->setObjectName("rbAllPlaces");
    rbAllPlaces->setToolTip("Every archive of every list in Places");
    scopeLayout->addWidget(rbSelection);
    scopeLayout->addWidget(rbEntire);
    scopeLayout->addWidget(rbAllPlaces);
    optionRow->addWidget(scope);
    findLayout->addLayout(optionRow);
    layout->addWidget(find);

    auto* split = new QSplitter(Qt::Horizontal, this);
    auto* location = new QGroupBox("Search location", split);
    auto* locationLayout = new QVBoxLayout(location);
    tvCab = new QTreeWidget(location);
    tvCab->setObjectName("tvCab");
    tvCab->setHeaderHidden(true);
    tvCab->setIndentation(19);
    tvCab->setEditTriggers(QAbstractItemView::NoEditTriggers);
    locationLayout->addWidget(tvCab);
    // A table drawn as a report list: unlike a tree view, it does not lay out every row anew each
    // time a batch of rows arrives.
    lvSearch = new QTableView(split);
    lvSearch->setObjectName("lvSearch");
    lvSearch->setModel(results_);
    lvSearch->setShowGrid(false);
    lvSearch->setWordWrap(false);
    lvSearch->setCornerButtonEnabled(false);
    lvSearch->verticalHeader()->hide();
    lvSearch->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // A fixed row height of one text line plus 4 pixels means row heights need no measuring as
    // batches arrive.
    lvSearch->verticalHeader()->setDefaultSectionSize(lvSearch->fontMetrics().height() + 4);
    lvSearch->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lvSearch->horizontalHeader()->setHighlightSections(false);
    lvSearch->horizontalHeader()->setStretchLastSection(true);
    lvSearch->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvSearch->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvSearch->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvSearch->setTabKeyNavigation(false);
    // Starting widths of the first four columns; the last section stretches to fill the rest.
    const int widths[] = {250, 175, 100, 100};
    for (int c = 0; c < 4; ++c)
        lvSearch->setColumnWidth(c, widths[c]);
    lvSearch->setContextMenuPolicy(Qt::CustomContextMenu);
    lvSearch->hide(); // until a search finds something
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 3);
    layout->addWidget(split, 1);
    statusPanel = new QLabel(this);
    statusPanel->setObjectName("StatusBar1");
    statusPanel->setTextFormat(Qt::PlainText);
    layout->addWidget(statusPanel);
    auto* bottom = new QHBoxLayout;
    btnHelp = new QPushButton("Help", this);
    btnHelp->setObjectName("btnHelp");
    btnClose = new QPushButton("Close", this);
    btnClose->setObjectName("btnClose");
    bottom->addWidget(btnHelp);
    bottom->addStretch();
    bottom->addWidget(btnClose);
    layout->addLayout(bottom);
    resize(900, 520);

    connect(btnSearch, &QPushButton::clicked, this, &TZipSearch_f::btnSearchClick);
    // Enter in the search field also starts a search; btnSearchClick ignores it while one is
    // running.
    connect(cbSearch, &QLineEdit::returnPressed, this, &TZipSearch_f::btnSearchClick);
    connect(btnCancel, &QPushButton::clicked, this, &TZipSearch_f::btnCancelClick);
    connect(btnClose, &QPushButton::clicked, this, &TZipSearch_f::close);
    connect(btnHelp, &QPushButton::clicked, this, [this] { ::ui::showHelp(kHelpContext, this); });
    connect(lvSearch, &QTableView::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(lvSearch);
        // Open is enabled by any selection but acts on the current index only.
        const bool any = lvSearch->selectionModel()->hasSelection();
        menu.addAction("Open zip file (External)", this, &TZipSearch_f::openSelectedArchive)->setEnabled(any);
        // Rows still come while a search runs: they are cleared once it is over.
        menu.addAction("Clear seleted", this, &TZipSearch_f::clearSelected)->setEnabled(any && !searching_);
        menu.addAction("Clear all", this, &TZipSearch_f::clearAll)
            ->setEnabled(results_->rowCount() > 0 && !searching_);
        menu.exec(lvSearch->viewport()->mapToGlobal(at));
    });
    // Selected archive nodes are drawn bold in blue.
    connect(tvCab, &QTreeWidget::currentItemChanged, this, [](QTreeWidgetItem* now, QTreeWidgetItem* before) {
        // The previous archive node gets its normal weight back, and clearing ForegroundRole
        // restores the default colour. Only archive nodes are changed, so section nodes keep the
        // bold that copyTree gives them.
        if (before && isArchiveNode(before)) {
            QFont f = before->font(0);
            f.setBold(false);
            before->setFont(0, f);
            before->setData(0, Qt::ForegroundRole, QVariant());
        }
        if (now && isArchiveNode(now)) {
            setBold(now);
            now->setForeground(0, QColor(0, 0, 255));
        }
    });
}

// tvCab is emptied first. Each top-level item is cloned with its subtree and expanded. Then every
// node with children is made bold.
void TZipSearch_f::copyTree(const QTreeWidget* tree) {
    tvCab->clear();
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* copy = tree->topLevelItem(i)->clone();
        tvCab->addTopLevelItem(copy);
        copy->setExpanded(true);
    }
    for (QTreeWidgetItem* item : nodesInOrder(tvCab))
        if (item->childCount() > 0) setBold(item);
    // The node at the position of the page's current node.
    std::vector<int> rows;
    // Walks from the source tree's current item up to its top level, inserting at the front so
    // rows runs root to node. For example, the third child of the second child of top-level item 0
    // gives {0, 1, 2}.
    for (const QTreeWidgetItem* at = tree->currentItem(); at; at = at->parent())
        rows.insert(rows.begin(), at->parent() ? at->parent()->indexOfChild(const_cast<QTreeWidgetItem*>(at))
                                               : tree->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(at)));
    QTreeWidgetItem* here = nullptr;
    // The same row path is followed in tvCab. If the path is missing a step, here stays null and
    // no node is selected.
    for (std::size_t i = 0; i < rows.size(); ++i)
        here = i == 0 ? tvCab->topLevelItem(rows[0]) : (here ? here->child(rows[i]) : nullptr);
    if (here) tvCab->setCurrentItem(here);
}

std::vector<std::string> TZipSearch_f::archivesInScope() {
    // All Places ignores the tree and its selection.
    if (rbAllPlaces->isChecked())
        return archivesOfAllLists(shell::dataFolder(shell::DataFolder::Archives).string());
    const QList<QTreeWidgetItem*> nodes = nodesInOrder(tvCab);
    // Skips nodes[0], the first top-level node.
    qsizetype first = 1; // the node after the root
    if (rbSelection->isChecked()) {
        // With no current node, the node after the root is made current, so the scope and the
        // highlight agree. Scope then runs from the current node to the end of the tree order,
        // past its own subtree. For example, nodes [R, S, a.zip, T, b.zip] with a.zip current give
        // a.zip and b.zip. A current item not found in nodes gives -1, which is clamped to 0.
        if (!tvCab->currentItem() && nodes.size() > 1) tvCab->setCurrentItem(nodes[1]);
        first = std::max<qsizetype>(nodes.indexOf(tvCab->currentItem()), 0);
    }
    std::vector<std::string> out;
    for (qsizetype i = first; i < nodes.size(); ++i)
        if (isArchiveNode(nodes[i])) out.push_back(nodes[i]->data(0, PathRole).toString().toStdString());
    return out;
}

void TZipSearch_f::btnSearchClick() {
    if (searching_) return;
    const QString text = cbSearch->text();
    if (text.isEmpty()) {
        host_.dialogs().inform(this, "Information", "Search field empty. Nothing to do");
        return;
    }
    SearchOptions options{text.toStdString(), cbCase->isChecked(), cbWord->isChecked()};
    SearchOutcome outcome;
    // Set before anything can let events run, so a second click or Enter during the search returns
    // at once.
    searching_ = true;
    btnSearch->setEnabled(false);
    btnCancel->setEnabled(true);
    // Rows of the previous search are removed before new ones arrive.
    results_->clear();
    {
        ::ui::BusyJob job(host_, "Searching archives...");
        if (isMinimized()) showNormal();
        // Taken after the busy job starts; under From selection this can make a node current.
        const std::vector<std::string> archives = archivesInScope();
        ResultCollector collector(job, *this, *results_, *lvSearch, CancelSearch);
        outcome = searchArchives(archives, options, collector);
    }
    // Shows rows found after the collector's last timed batch.
    results_->publish();
    if (results_->rowCount() > 0) {
        lvSearch->show();
        // Fits every column whose value lies from Modified to Folder to its text; the first four
        // columns keep the widths set above.
        for (int c = Modified; c <= Folder; ++c)
            lvSearch->resizeColumnToContents(c);
    }
    // For example, "12 files found in 3 archives. 1 archives could not be read. Search cancelled."
    QString status = QString("%1 files found in %2 archives.").arg(outcome.matches).arg(outcome.searched);
    if (!outcome.unreadable.empty())
        status += QString(" %1 archives could not be read.").arg(outcome.unreadable.size());
    if (outcome.cancelled) status += " Search cancelled.";
    statusPanel->setText(status);
    // Reset so the next search is not cancelled at its first poll.
    CancelSearch = false;
    searching_ = false;
    btnSearch->setEnabled(true);
    btnCancel->setEnabled(false);
    setWindowTitle("Search");
}

void TZipSearch_f::clearSelected() {
    std::vector<int> rows;
    // Row numbers are collected before any removal, since removing rows would renumber the
    // selection.
    for (const QModelIndex& index : lvSearch->selectionModel()->selectedRows())
        rows.push_back(index.row());
    results_->removeRowsAt(std::move(rows));
}

void TZipSearch_f::clearAll() {
    results_->clear();
}

// Only the current row's archive is opened, even with several rows selected.
void TZipSearch_f::openSelectedArchive() {
    const QModelIndex current = lvSearch->currentIndex();
    if (!current.isValid()) return;
    ::ui::BusyJob job(host_, "Opening...");
    const QString path = results_->archiveOf(current.row());
    // A failure to open reports the path in a warning dialog.
    if (!platform::desktop().openPath(path.toStdString()))
        host_.dialogs().inform(this, "Information", "Could not open " + path, ::ui::Icon::Warning);
}

void TZipSearch_f::closeEvent(QCloseEvent* event) {
    // Closing while searching or while the host is busy is refused and the window stays open.
    if (searching_ || host_.busy()) {
        event->ignore();
        return;
    }
    // The next opening starts clean: no rows and no count of an old search.
    results_->clear();
    statusPanel->clear();
    QDialog::closeEvent(event);
}

void TZipSearch_f::reject() {
    if (searching_ || host_.busy()) return; // Escape during a search
    // Escape reaches reject rather than closeEvent, so the same clearing is needed here.
    results_->clear();
    statusPanel->clear();
    QDialog::reject();
}

} // namespace zipmanager::ui
