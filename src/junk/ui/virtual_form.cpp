// The cleaner window's layout and its tree, view and panel commands.
#include "junk/ui/virtual_form.h"

#include "junk/categories.h"
#include "junk/ui/categories_form.h"
#include "junk/ui/junk_delegate.h"
#include "junk/ui/junk_model.h"
#include "platform/desktop.h"
#include "platform/paths.h"
#include "shell/ui/busy_job.h"
#include "shell/ui/dialog_service.h"
#include "shell/ui/resources.h"
#include "shell/ui/shell_services.h"
#include "shell/ui/tool_dock.h"
#include "shell/ui/widgets.h"

#include <QAction>
#include <QCheckBox>
#include <QDockWidget>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Converts UTF-8 by explicit length, so the view need not be null-terminated.
QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// Toolbar button: a 24-pixel icon above the caption, auto-raised and at least 76 pixels wide.
QToolButton* bigButton(const QString& name, const QString& caption, QStyle::StandardPixmap icon,
                       QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(caption);
    b->setIcon(parent->style()->standardIcon(icon));
    b->setIconSize(QSize(24, 24));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setAutoRaise(true);
    b->setMinimumWidth(76);
    return b;
}

// A clickable label drawn as a link, underlined with a pointing-hand cursor. The highlight colour
// applies only while it is enabled.
ui::ClickLabel* linkLabel(const QString& name, const QString& caption, QWidget* parent) {
    auto* l = new ui::ClickLabel(caption, parent);
    l->setObjectName(name);
    l->setCursor(Qt::PointingHandCursor);
    QFont f = l->font();
    f.setUnderline(true);
    l->setFont(f);
    l->setStyleSheet("QLabel:enabled { color: palette(highlight); }");
    return l;
}

} // namespace

TVirtual_f::TVirtual_f(ui::ShellServices& host, TfrmDock* categories, QWidget* parent)
    : QWidget(parent), host_(host), categories_(categories) {
    setObjectName("TVirtual_f");
    resize(973, 532);
    // The model reads this widget's result member in place and is deleted with this widget.
    model_ = new JunkTreeModel(result, this);

    splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName("Splitter1");
    // Created without a parent; adding it to the splitter below gives it one.
    dockSite = new QMainWindow;
    dockSite->setWindowFlags(Qt::Widget); // a main window is always a window until told otherwise
    dockSite->setObjectName("dockSite");
    dockSite->setDockOptions(QMainWindow::AnimatedDocks);
    auto* centre = new QWidget(dockSite);
    buildCentre(centre);
    dockSite->setCentralWidget(centre);
    // Shown with the window: the categories sit docked at the left edge.
    pnlDockLeft = new ui::ToolDock(categories_, dockSite, 295);
    pnlDockLeft->setObjectName("pnlDockLeft");
    // Floated by a double click or a command, it opens below the toolbar, not over
    // it; dragged off, it stays where the mouse takes it.
    connect(pnlDockLeft, &QDockWidget::topLevelChanged, this, [this](bool floating) {
        // A mouse button still held means the dock is being dragged, so its position is left to
        // the mouse.
        if (!floating || QGuiApplication::mouseButtons() != Qt::NoButton) return;
        // Example: if pnlTop is visible at global y 100 and is 65 high, the dock's top goes to
        // 169. With the toolbar hidden, it goes 4 pixels below pnlTop's own top.
        QPoint below = pnlTop->mapToGlobal(QPoint(0, pnlTop->isVisible() ? pnlTop->height() : 0));
        QPoint left = dockSite->mapToGlobal(QPoint(0, 0));
        pnlDockLeft->move(left.x(), below.y() + 4);
    });
    buildBrowsersPanel();
    splitter->addWidget(dockSite);
    splitter->addWidget(pnlBrowsers);
    // Extra width goes to the dock site, and the browsers panel keeps its size.
    splitter->setStretchFactor(0, 1);
    // The browsers panel starts hidden, and btnCloseClick hides and empties it again.
    pnlBrowsers->hide();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(splitter);
    // Must run after buildCentre: the fold and unfold actions connect to vtJunkFiles, and the
    // tree's context-menu lambda uses the menu's actions.
    buildMenu();

    auto& locks = host_.busyLocks();
    // The buttons are registered by name with the shell's busy locks. The two analyze buttons use
    // the default kind, while btnCancel uses Kind::Enable.
    ui::lockWhileBusy(locks, "junk.btnSearch", btnSearch);
    ui::lockWhileBusy(locks, "junk.btnAnalyze2", toolbarAnalyze);
    ui::lockWhileBusy(locks, "junk.btnCancel", btnCancel, shell::BusyLocks::Kind::Enable);
}

// The busy-lock entries go quiet by themselves once their widgets are gone.
TVirtual_f::~TVirtual_f() = default;

// Stacks the toolbar, the list-or-tiles pages, a thin progress bar and the bottom row from top to
// bottom. Only listOrTiles takes extra height.
void TVirtual_f::buildCentre(QWidget* centre) {
    auto* v = new QVBoxLayout(centre);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    pnlTop = new QWidget(centre);
    pnlTop->setObjectName("pnlTop");
    pnlTop->setFixedHeight(65);
    buildToolbar();
    v->addWidget(pnlTop);

    // Page 0 is the tree and page 1 the summary tiles. btnViewClick switches by these indexes, so
    // the order of adding matters.
    listOrTiles = new QStackedWidget(centre);
    listOrTiles->setObjectName("PageControl1");
    vtJunkFiles = new JunkTreeView;
    vtJunkFiles->setObjectName("vtJunkFiles");
    vtJunkFiles->setModel(model_);
    vtJunkFiles->setItemDelegate(new JunkTreeDelegate(vtJunkFiles));
    // The hovered row's size text turns red.
    vtJunkFiles->setMouseTracking(true);
    // WA_Hover on the viewport sets State_MouseOver in the options the delegate receives, and that
    // state is what turns the tail red.
    vtJunkFiles->viewport()->setAttribute(Qt::WA_Hover);
    vtJunkFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
    vtJunkFiles->setSelectionBehavior(QAbstractItemView::SelectRows);
    vtJunkFiles->setUniformRowHeights(true);
    vtJunkFiles->setExpandsOnDoubleClick(true);
    vtJunkFiles->setContextMenuPolicy(Qt::CustomContextMenu);
    vtJunkFiles->header()->setSectionsClickable(true);
    // The indicator stays hidden until a column other than Size is clicked.
    vtJunkFiles->header()->setSortIndicatorShown(false);
    QFont hf = vtJunkFiles->header()->font();
    hf.setBold(true);
    vtJunkFiles->header()->setFont(hf);
    // Starting widths in Column order: name, type, size, date.
    const int widths[] = {360, 202, 192, 150};
    for (int c = 0; c < 4; ++c)
        vtJunkFiles->setColumnWidth(c, widths[c]);
    // At first only the name column is visible.
    setColumnsVisible(false);
    listOrTiles->addWidget(vtJunkFiles);
    buildSummary();
    v->addWidget(listOrTiles, 1);

    scanProgress = new QProgressBar(centre);
    scanProgress->setObjectName("ProgressBar1");
    scanProgress->setFixedHeight(6);
    scanProgress->setTextVisible(false);
    scanProgress->hide();
    v->addWidget(scanProgress);

    auto* bottom = new QWidget(centre);
    bottom->setObjectName("pnlBottom");
    auto* b = new QHBoxLayout(bottom);
    btnSearch = new QPushButton("Analyze", bottom);
    btnSearch->setObjectName("btnSearch");
    btnCancel = new QPushButton("Cancel", bottom);
    btnCancel->setObjectName("btnCancel");
    // Starts disabled; it is registered below with the busy locks under Kind::Enable.
    btnCancel->setEnabled(false);
    btnHelp = new QPushButton("Help", bottom);
    btnHelp->setObjectName("btnHelp");
    lblTotalSize = new QLabel(bottom);
    lblTotalSize->setObjectName("lblTotalSize");
    lblTotalFiles = new QLabel(bottom);
    lblTotalFiles->setObjectName("lblTotalFiles");
    for (QLabel* l : {lblTotalSize, lblTotalFiles}) {
        l->setStyleSheet("color: red; font-weight: bold;");
    }
    b->addWidget(btnSearch);
    b->addWidget(btnCancel);
    b->addWidget(btnHelp);
    b->addStretch(1);
    b->addWidget(lblTotalSize);
    b->addSpacing(16);
    b->addWidget(lblTotalFiles);
    v->addWidget(bottom);

    connect(btnSearch, &QPushButton::clicked, this, &TVirtual_f::btnSearchClick);
    connect(btnCancel, &QPushButton::clicked, this, &TVirtual_f::btnCancelClick);
    connect(btnHelp, &QPushButton::clicked, this, [] { ui::showHelp(20); });
    // Only category rows change bold, the Date column and the header text. The last category
    // expanded or collapsed decides them, so collapsing one hides Date even while another stays
    // open.
    connect(vtJunkFiles, &QTreeView::expanded, this, [this](const QModelIndex& i) {
        if (!model_->isCategory(i)) return;
        model_->setExpanded(i.row(), true);
        vtJunkFiles->setColumnHidden(JunkTreeModel::DateColumn, false);
        model_->setHeaderText("Category/Name");
    });
    connect(vtJunkFiles, &QTreeView::collapsed, this, [this](const QModelIndex& i) {
        if (!model_->isCategory(i)) return;
        model_->setExpanded(i.row(), false);
        vtJunkFiles->setColumnHidden(JunkTreeModel::DateColumn, true);
        model_->setHeaderText("Category");
    });
    // Explore's state is refreshed on mouse clicks here and when the detail view is restored.
    connect(vtJunkFiles, &QTreeView::clicked, this, [this] { focusChanged(); });
    connect(vtJunkFiles->header(), &QHeaderView::sectionClicked, this, &TVirtual_f::vtJunkFilesHeaderClick);
    connect(vtJunkFiles, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        // The caption tracks the dock's visibility each time the menu opens.
        hideCategoriesAction->setText(pnlDockLeft->isVisible() ? "Hide Categories &Panel"
                                                               : "Show Categories &Panel");
        // With no current index, both file actions keep the state they had at the previous popup.
        if (vtJunkFiles->currentIndex().isValid()) {
            bool file = model_->fileAt(vtJunkFiles->currentIndex()) != nullptr;
            OpenLocation->setEnabled(file);
            RepairSelected->setEnabled(file);
        }
        listMenu->popup(vtJunkFiles->viewport()->mapToGlobal(p));
    });
}

void TVirtual_f::buildToolbar() {
    auto* h = new QHBoxLayout(pnlTop);
    h->setContentsMargins(4, 2, 4, 2);
    // In MenuButtonPopup mode, the button's main part emits clicked for btnAnalyze2Click, and its
    // arrow opens the deep-scan menu.
    toolbarAnalyze = bigButton("btnAnalyze2", "Analyze", QStyle::SP_FileDialogContentsView, pnlTop);
    AnalyzeMenu = new QMenu(toolbarAnalyze);
    // A disabled entry that acts as a note above the deep scan action.
    AnalyzeMenu->addAction("Takes many minutes depending on drive size")->setEnabled(false);
    deepScanAction = AnalyzeMenu->addAction("Deep Scan entire drive ");
    deepScanAction->setObjectName("DeepScanEntiredrive1");
    deepScanAction->setToolTip("Depending on the size of your hard drive this options may take many minutes");
    AnalyzeMenu->setToolTipsVisible(true);
    toolbarAnalyze->setMenu(AnalyzeMenu);
    toolbarAnalyze->setPopupMode(QToolButton::MenuButtonPopup);
    btnDelete = bigButton("btnDelete", "Repair All", QStyle::SP_TrashIcon, pnlTop);
    toolbarCancel = bigButton("btnCancel2", "Cancel", QStyle::SP_DialogCancelButton, pnlTop);
    toolbarCancel->setEnabled(false);
    btnToggle = bigButton("btnToggle", "Unselect All", QStyle::SP_DialogApplyButton, pnlTop);
    btnToggle->setCheckable(true);
    // As wide as its longer caption, so the buttons after it stay put when it changes.
    btnToggle->setFixedWidth(std::max(btnToggle->sizeHint().width(), btnToggle->minimumWidth()));
    // The fixed width was measured while the caption was Unselect All; the button then starts out
    // showing Select All.
    btnToggle->setText("Select All");
    btnExplore = bigButton("btnExplore", "Explore", QStyle::SP_DirOpenIcon, pnlTop);
    btnExplore->setEnabled(false);
    btnView = bigButton("btnView", "Detail view", QStyle::SP_FileDialogDetailedView, pnlTop);
    btnView->setCheckable(true);
    btnView->setChecked(true);
    lblUnfold = linkLabel("lblUnfold", "Unfold All", pnlTop);
    lblFold = linkLabel("lblFold", "Fold All", pnlTop);
    lblUnfold->setEnabled(false);
    lblFold->setEnabled(false);
    hideToolbarButton = new QToolButton(pnlTop);
    hideToolbarButton->setObjectName("Panel1");
    hideToolbarButton->setText("x");
    hideToolbarButton->setAutoRaise(true);
    for (QWidget* w : std::initializer_list<QWidget*>{toolbarAnalyze, btnDelete, toolbarCancel, btnToggle,
                                                      btnExplore, btnView})
        h->addWidget(w);
    auto* links = new QVBoxLayout;
    links->addWidget(lblUnfold);
    links->addWidget(lblFold);
    h->addLayout(links);
    h->addStretch(1);
    h->addWidget(hideToolbarButton, 0, Qt::AlignTop);

    connect(toolbarAnalyze, &QToolButton::clicked, this, &TVirtual_f::btnAnalyze2Click);
    connect(deepScanAction, &QAction::triggered, this, &TVirtual_f::DeepScanEntiredrive1Click);
    connect(btnDelete, &QToolButton::clicked, this, &TVirtual_f::btnDeleteClick);
    connect(toolbarCancel, &QToolButton::clicked, this, &TVirtual_f::btnCancel2Click);
    connect(btnToggle, &QToolButton::toggled, this, &TVirtual_f::btnToggleClick);
    connect(btnExplore, &QToolButton::clicked, this, &TVirtual_f::btnExploreClick);
    connect(btnView, &QToolButton::toggled, this, &TVirtual_f::btnViewClick);
    connect(lblUnfold, &ui::ClickLabel::clicked, this, [this] { vtJunkFiles->expandAll(); });
    connect(lblFold, &ui::ClickLabel::clicked, this, [this] { vtJunkFiles->collapseAll(); });
    connect(hideToolbarButton, &QToolButton::clicked, this, [this] {
        // setChecked emits no triggered signal, so HideToolbar1Click is called here to apply the
        // new state.
        hideToolbarAction->setChecked(!hideToolbarAction->isChecked());
        HideToolbar1Click();
    });
}

// Builds one group box per tile group and lays its tiles four to a row, storing each tile in tiles
// under its definition index.
void TVirtual_f::buildSummary() {
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    lvSummary = new QWidget;
    lvSummary->setObjectName("lvSummary");
    auto* v = new QVBoxLayout(lvSummary);
    const auto& defs = junk::summaryTiles();
    const auto& groups = junk::tileGroups();
    for (int g = 0; g < int(groups.size()); ++g) {
        auto* group = new QGroupBox(qs(groups[g]), lvSummary);
        auto* grid = new QGridLayout(group);
        int n = 0;
        for (int t = 0; t < int(defs.size()); ++t) {
            if (defs[t].group != g) continue;
            auto* tile = new QLabel(qs(defs[t].initialCaption), group);
            tile->setObjectName(QString("tile%1").arg(t));
            tile->setMinimumSize(180, 48);
            tile->setFrameShape(QFrame::StyledPanel);
            tile->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
            tile->setMargin(6);
            tiles[t] = tile;
            // n counts tiles within this group only. Example: the sixth tile of a group (n = 5)
            // goes to row 1, column 1.
            grid->addWidget(tile, n / 4, n % 4);
            ++n;
        }
        v->addWidget(group);
    }
    v->addStretch(1);
    scroll->setWidget(lvSummary);
    listOrTiles->addWidget(scroll);
}

void TVirtual_f::buildBrowsersPanel() {
    pnlBrowsers = new QWidget;
    pnlBrowsers->setObjectName("pnlBrowsers");
    pnlBrowsers->setMinimumWidth(257);
    auto* v = new QVBoxLayout(pnlBrowsers);
    auto* text =
        new QLabel("Some files are opened by the following application(s). To ensure files are safely "
                   "deleted please close these applications to remove selected files.",
                   pnlBrowsers);
    text->setObjectName("lblBrowsers");
    text->setWordWrap(true);
    v->addWidget(text);
    browserList = new QTreeWidget(pnlBrowsers);
    browserList->setObjectName("ListView1");
    browserList->setHeaderLabels({"Application", "Description", "Process"});
    browserList->setRootIsDecorated(false);
    v->addWidget(browserList, 1);
    btnCheckAll = new QPushButton("Check All", pnlBrowsers);
    btnCheckAll->setObjectName("btnCheckAll");
    btnClose = new QPushButton("Hide", pnlBrowsers);
    btnClose->setObjectName("btnClose");
    closeAppsButton = new QPushButton("Close checked applications", pnlBrowsers);
    closeAppsButton->setObjectName("Button1");
    cbDontShow = new QCheckBox("Don't show this message again", pnlBrowsers);
    cbDontShow->setObjectName("cbDontShow");
    auto* row = new QHBoxLayout;
    row->addWidget(btnCheckAll);
    row->addWidget(btnClose);
    v->addLayout(row);
    v->addWidget(closeAppsButton);
    v->addWidget(cbDontShow);
    connect(btnCheckAll, &QPushButton::clicked, this, &TVirtual_f::btnCheckAllClick);
    connect(btnClose, &QPushButton::clicked, this, &TVirtual_f::btnCloseClick);
    connect(closeAppsButton, &QPushButton::clicked, this, &TVirtual_f::closeCheckedApplications);
    // The box and ShowHints mirror each other inverted. setChecked emits toggled only on a change,
    // so the pair settles after one round.
    connect(cbDontShow, &QCheckBox::toggled, this, [this](bool on) { ShowHints->setChecked(!on); });
}

void TVirtual_f::buildMenu() {
    listMenu = new QMenu(this);
    listMenu->setObjectName("PopupMenu1");
    auto add = [this](const char* name, const QString& caption) {
        QAction* a = listMenu->addAction(caption);
        a->setObjectName(name);
        return a;
    };
    hideCategoriesAction = add("HideCategories1", "Hide Categories Panel");
    // Hidden in the menu, though the popup still updates its caption and its handler re-docks the
    // panel.
    hideCategoriesAction->setVisible(false);
    hideToolbarAction = add("HideToolbar1", "&Hide Toolbar");
    hideToolbarAction->setCheckable(true);
    // Checked means the toolbar is shown, which is how HideToolbar1Click reads it.
    hideToolbarAction->setChecked(true);
    listMenu->setDefaultAction(hideToolbarAction);
    listMenu->addSeparator();
    foldAllAction = add("FoldAll1", "Fold all");
    unfoldAllAction = add("UnfoldAll1", "Unfold all");
    listMenu->addSeparator();
    checkAllAction = add("Selectall1", "Check all");
    uncheckAllAction = add("Uncheckall1", "Uncheck all");
    OpenLocation = add("OpenLocation", "Open file location");
    listMenu->addSeparator();
    RepairSelected = add("RepairSelected", "Repair Selected");
    ShowHints = add("ShowHints", "Show Warnings and Hints");
    ShowHints->setCheckable(true);
    ShowHints->setChecked(true);

    connect(hideCategoriesAction, &QAction::triggered, this, [this] {
        if (pnlDockLeft->isFloating()) pnlDockLeft->setFloating(false); // shown again docked
        pnlDockLeft->show();
    });
    connect(hideToolbarAction, &QAction::triggered, this, &TVirtual_f::HideToolbar1Click);
    connect(foldAllAction, &QAction::triggered, vtJunkFiles, &QTreeView::collapseAll);
    connect(unfoldAllAction, &QAction::triggered, vtJunkFiles, &QTreeView::expandAll);
    connect(checkAllAction, &QAction::triggered, this, [this] { model_->checkAll(true); });
    connect(uncheckAllAction, &QAction::triggered, this, [this] { model_->checkAll(false); });
    connect(OpenLocation, &QAction::triggered, this, [this] {
        // Does nothing unless the current row is a file.
        if (model_->fileAt(vtJunkFiles->currentIndex())) btnExploreClick();
    });
    connect(RepairSelected, &QAction::triggered, this, &TVirtual_f::btnDeleteClick);
    connect(ShowHints, &QAction::toggled, this, [this](bool on) { cbDontShow->setChecked(!on); });
}

// The name column always stays visible; Type through Date follow the flag.
void TVirtual_f::setColumnsVisible(bool visible) {
    for (int c = JunkTreeModel::TypeColumn; c <= JunkTreeModel::DateColumn; ++c)
        vtJunkFiles->setColumnHidden(c, !visible);
}

void TVirtual_f::focusChanged() {
    // Explore opens the folder of a file's path, so it is enabled only when the current row is a
    // file.
    btnExplore->setEnabled(model_->fileAt(vtJunkFiles->currentIndex()) != nullptr);
}

// Pressed checks every record, and the caption then offers the reverse.
void TVirtual_f::btnToggleClick(bool down) {
    btnToggle->setText(down ? "Unselect All" : "Select All");
    model_->checkAll(down);
}

void TVirtual_f::btnExploreClick() {
    const junk::TJunkFileRecord* r = model_->fileAt(vtJunkFiles->currentIndex());
    if (!r) return;
    // The busy job is held for the length of this call while the folder is opened.
    ui::BusyJob job(host_, "Working on it...");
    platform::desktop().openPath(platform::folderPart(r->Caption));
}

// Down means detail view: the list commands are re-enabled, page 0 is shown, and the button is
// relabelled with the view it now switches to. Up disables those commands and shows the summary
// tiles.
void TVirtual_f::btnViewClick(bool down) {
    for (QWidget* w : std::initializer_list<QWidget*>{btnDelete, toolbarCancel, btnToggle, btnExplore,
                                                      lblFold, lblUnfold, btnSearch, btnCancel})
        w->setEnabled(down);
    // Nothing runs while the view is switched, and Explore needs a file row.
    btnCancel->setEnabled(false);
    toolbarCancel->setEnabled(false);
    // Explore is recomputed from the current index rather than left on by the blanket enable.
    if (down) focusChanged();
    listOrTiles->setCurrentIndex(down ? 0 : 1);
    btnView->setText(down ? "Summary View" : "Detailed View");
}

void TVirtual_f::HideToolbar1Click() {
    bool shown = hideToolbarAction->isChecked();
    hideToolbarAction->setText(shown ? "&Hide Toolbar" : "&Show Toolbar");
    pnlTop->setVisible(shown);
}

// Clicking the same column while the order is ascending flips it to descending, and any other
// click starts ascending. Example: Type, Type, Type gives ascending, descending, ascending, and
// Date after that gives ascending. Size resets the column to -1 and hides the indicator, but keeps
// sortOrder_.
void TVirtual_f::vtJunkFilesHeaderClick(int column) {
    if (column == JunkTreeModel::SizeColumn) {
        sortColumn_ = -1;
        vtJunkFiles->header()->setSortIndicatorShown(false);
    } else {
        sortOrder_ = column == sortColumn_ && sortOrder_ == Qt::AscendingOrder ? Qt::DescendingOrder
                                                                               : Qt::AscendingOrder;
        sortColumn_ = column;
        vtJunkFiles->header()->setSortIndicatorShown(true);
        vtJunkFiles->header()->setSortIndicator(column, sortOrder_);
    }
    // The model keeps its own sortColumn_ and also maps SizeColumn to -1.
    model_->sortBy(sortColumn_, sortOrder_);
}

// Keeps listed_ and browserList's top-level items index-aligned by doing every removal and
// addition on both. Returns true only when a new row was added.
bool TVirtual_f::FindRunningBrowsers(const std::vector<junk::RunningBrowser>& running) {
    // Walks backwards so that erasing row i leaves the indexes still to visit unchanged.
    for (int i = int(listed_.size()) - 1; i >= 0; --i) {
        bool still = false;
        for (const auto& b : running)
            still = still || (b.browser == listed_[i].browser && b.pid == listed_[i].pid);
        if (still) continue;
        listed_.erase(listed_.begin() + i);
        delete browserList->takeTopLevelItem(i);
    }
    bool added = false;
    for (const junk::RunningBrowser& b : running) {
        bool listed = false;
        for (const auto& l : listed_)
            listed = listed || l.browser == b.browser;
        if (listed) continue;
        listed_.push_back(b);
        auto* item =
            new QTreeWidgetItem(browserList, {qs(b.caption), qs(b.description), QString::number(b.pid)});
        // Rows start unchecked, and closeCheckedApplications acts only on checked rows.
        item->setCheckState(0, Qt::Unchecked);
        added = true;
    }
    return added;
}

void TVirtual_f::btnCheckAllClick() {
    // The caption holds the state: Check All checks every row, and the caption then offers UnCheck
    // All.
    bool check = btnCheckAll->text() == "Check All";
    for (int i = 0; i < browserList->topLevelItemCount(); ++i)
        browserList->topLevelItem(i)->setCheckState(0, check ? Qt::Checked : Qt::Unchecked);
    btnCheckAll->setText(check ? "UnCheck All" : "Check All");
}

void TVirtual_f::btnCloseClick() {
    pnlBrowsers->hide();
    // The list and listed_ are cleared together to keep their indexes aligned, and the caption is
    // reset so the next click checks all.
    browserList->clear();
    listed_.clear();
    btnCheckAll->setText("Check All");
}

void TVirtual_f::closeCheckedApplications() {
    bool any = false;
    for (int i = 0; i < browserList->topLevelItemCount(); ++i)
        any = any || browserList->topLevelItem(i)->checkState(0) == Qt::Checked;
    // With nothing checked, only a hint is shown and no process is touched.
    if (!any) {
        host_.dialogs().inform(host_.window(), "Information",
                               "Please select programs to close by checking the appropriate box");
        return;
    }
    QStringList failed;
    // Walks backwards so that, after erasing index i, listed_[i] still matches topLevelItem(i) for
    // every row left to visit.
    for (int i = browserList->topLevelItemCount() - 1; i >= 0; --i) {
        QTreeWidgetItem* item = browserList->topLevelItem(i);
        if (item->checkState(0) != Qt::Checked) continue;
        // A failed close is reported; the others are still asked to end. A browser that
        // already ended is off the list: its pid may now run another program, left alone.
        platform::Termination ended = platform::processes().terminateListed(listed_[i].process);
        // Only a refusal keeps the row, still checked, and names it in the report. Any other
        // result removes it from both lists.
        if (ended == platform::Termination::Refused) {
            failed << item->text(0);
        } else {
            listed_.erase(listed_.begin() + i);
            delete item;
        }
    }
    if (!failed.isEmpty())
        host_.dialogs().inform(host_.window(), "Information",
                               "These applications could not be closed: " + failed.join(", ") + ".");
}
