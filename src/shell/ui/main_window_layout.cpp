// The main window's regions, actions and menu.
#include "shell/ui/glyphs.h"
#include "shell/ui/main_window.h"
#include "shell/ui/options_page.h"
#include "shell/ui/resources.h"
#include "shell/ui/widgets.h"
#include "shell/ui/work_form.h"

#include <QAction>
#include <QActionGroup>
#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The top panel: a fixed dark banner whatever the style, so the computer
// information reads the same in every theme.
class Banner : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Paints a horizontal gradient over the whole banner on every paint, ignoring the palette, so
    // the style cannot change it.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QLinearGradient g(0, 0, width(), 0);
        g.setColorAt(0, QColor(0x1d, 0x3c, 0x6e));
        g.setColorAt(1, QColor(0x2a, 0x5a, 0x9c));
        p.fillRect(rect(), g);
    }
};

// Sets white WindowText in the label's own palette so the text stays readable on the dark banner.
// pointDelta is added to the default point size, for example +3 for the bold heading.
QLabel* whiteLabel(const QString& text, QWidget* parent, int pointDelta = 0, bool bold = false) {
    auto* l = new QLabel(text, parent);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, Qt::white);
    l->setPalette(p);
    QFont f = l->font();
    f.setPointSize(f.pointSize() + pointDelta);
    f.setBold(bold);
    l->setFont(f);
    return l;
}

// One row per page: the action's object name, the page title, the caption used by both action and
// tab, the tooltip, and the tab sheet's object name.
struct PageInfo {
    const char* action;
    const char* title;
    const char* caption;
    const char* hint;
    const char* sheet;
};
// By page index (= Tag).
constexpr PageInfo kPages[TMain_f::PageCount] = {
    {"actCleaner", "About ORV", "About", "About Verlane for Windows", "TabSheet1"},
    {"actShredder", "File shedder", "File Shredder", "Securely delete files", "TabSheet2"},
    {"actZipManager", "Zip file manager", "Zip file Manager", "Manage zip files", "TabSheet3"},
    {"actSettings", "Settings", "Settings", "Application settings", "TabSheet4"},
    {"actDuplicates", "Duplicate files manager", "Duplicate files Manager", "Find and remove duplicate files",
     "TabSheet12"},
    {"actJunkfiles", "Cleaner and optimizer", "Cleaner and Optimizer",
     "Find and remove junk and obsolete files", "TabSheet7"},
    {"actStartUp", "Startup manager", "Startup Manager", "Manage applications that start with Windows",
     "TabSheet5"},
    {"actFindFiles", "Search for files", "Find Files", "Search for files on your computer", "TabSheet6"},
};
// The order of the category buttons.
constexpr int kButtonOrder[] = {TMain_f::Junkfiles, TMain_f::ZipManager, TMain_f::Duplicates,
                                TMain_f::StartUP,   TMain_f::Shredder,   TMain_f::FindFiles,
                                TMain_f::Options,   TMain_f::About};

} // namespace

// Any tag outside the page range, such as -1, gets the general title.
QString TMain_f::titleForTag(int tag) {
    if (tag < 0 || tag >= PageCount) return "Verlane for Windows";
    return kPages[tag].title;
}

// The exclusive group unchecks the previous page action when another is checked. Each action keeps
// its tag in data(). The Options action goes to actSettingsExecute, and every other action calls
// actCleanerExecute with its own tag.
void TMain_f::buildActions() {
    auto* pageGroup = new QActionGroup(this);
    pageGroup->setExclusive(true);
    for (int tag = 0; tag < PageCount; ++tag) {
        auto* a = new QAction(kPages[tag].caption, this);
        a->setObjectName(kPages[tag].action);
        a->setData(tag);
        a->setToolTip(kPages[tag].hint);
        a->setIcon(ui::categoryIcon(tag));
        a->setCheckable(true); // the button of the page shown stays down
        pageGroup->addAction(a);
        if (tag == Options)
            connect(a, &QAction::triggered, this, &TMain_f::actSettingsExecute);
        else
            connect(a, &QAction::triggered, this, [this, tag] { actCleanerExecute(tag); });
        pageActions[tag] = a;
    }
}

// A fixed 98-pixel banner: logo, a heading, three labels that start empty and are filled by
// fillComputerInformation, and the activity indicator on the right that busyWindowShown starts and
// stops.
void TMain_f::buildTopPanel() {
    pnlTop = new Banner(centralWidget());
    pnlTop->setObjectName("pnlTop");
    pnlTop->setFixedHeight(98);
    auto* h = new QHBoxLayout(pnlTop);
    h->setContentsMargins(16, 8, 16, 8);
    h->setSpacing(14);
    auto* logo = new QLabel(pnlTop);
    logo->setPixmap(ui::logoPixmap(64));
    h->addWidget(logo);
    auto* v = new QVBoxLayout;
    v->setSpacing(1);
    v->addWidget(whiteLabel("Computer Information", pnlTop, 3, true));
    lblOperatingSystem = whiteLabel({}, pnlTop);
    lblCpu = whiteLabel({}, pnlTop);
    lblComputerName = whiteLabel({}, pnlTop);
    lblOperatingSystem->setObjectName("lblOperatingSystem");
    lblCpu->setObjectName("lblCpu");
    lblComputerName->setObjectName("lblComputerName");
    for (QLabel* l : {lblOperatingSystem, lblCpu, lblComputerName})
        v->addWidget(l);
    h->addLayout(v, 1);
    iACtive = new ui::ActivityIndicator(Qt::white, 40, pnlTop);
    iACtive->setObjectName("iACtive");
    h->addWidget(iACtive, 0, Qt::AlignRight | Qt::AlignVCenter);
}

// The bar paints its background from the Base palette role. tbInfo starts hidden and appears only
// through setInfoBarVisible.
void TMain_f::buildInfoBar() {
    pnlInfo = new QFrame(centralWidget());
    pnlInfo->setObjectName("pnlInfo");
    pnlInfo->setFixedHeight(50);
    pnlInfo->setAutoFillBackground(true);
    pnlInfo->setBackgroundRole(QPalette::Base);
    auto* h = new QHBoxLayout(pnlInfo);
    h->setContentsMargins(8, 4, 12, 4);
    splitViewImage = new ui::ClickLabel(pnlInfo);
    splitViewImage->setObjectName("Image1");
    // The three-bar glyph is drawn once here, in the window's WindowText colour at build time.
    splitViewImage->setPixmap(ui::menuGlyph(32, palette().color(QPalette::WindowText)));
    splitViewImage->setCursor(Qt::PointingHandCursor);
    splitViewImage->setToolTip("Open or close the side panel");
    connect(splitViewImage, &ui::ClickLabel::clicked, this, &TMain_f::Image1Click);
    h->addWidget(splitViewImage);
    lblTitle = new QLabel(pnlInfo);
    lblTitle->setObjectName("lblTitle");
    QFont f = lblTitle->font();
    f.setPointSize(f.pointSize() + 6);
    lblTitle->setFont(f);
    h->addWidget(lblTitle);
    h->addStretch();
    tbInfo = new QFrame(pnlInfo);
    tbInfo->setObjectName("tbInfo");
    auto* t = new QHBoxLayout(tbInfo);
    t->setContentsMargins(0, 0, 0, 0);
    pnlImage = new QLabel(tbInfo);
    pnlImage->setObjectName("pnlImage");
    pnlImage->setPixmap(ui::groupWarningIcon());
    // The warning icon and text start hidden; setWarningVisible shows or hides both together.
    pnlImage->hide();
    lblWarning = new QLabel("This duplicate group has all files marked for deletion", tbInfo);
    lblWarning->setObjectName("lblWarning");
    lblWarning->hide();
    tbInfoText = new QLabel(tbInfo);
    tbInfoText->setObjectName("tbInfoText");
    t->addWidget(tbInfoText);
    t->addWidget(pnlImage);
    t->addWidget(lblWarning);
    tbInfo->hide();
    h->addWidget(tbInfo);
}

// The buttons are laid out in kButtonOrder, while categoryButtons stays indexed by page. Each
// button takes its text, icon, tooltip and checked state from its page action, and each is
// registered with the busy locks under its object name.
void TMain_f::buildSplitView() {
    svMain = new QFrame(centralWidget());
    svMain->setObjectName("svMain");
    svMain->setAutoFillBackground(true);
    svMain->setBackgroundRole(QPalette::AlternateBase);
    svMain->setFrameShape(QFrame::StyledPanel);
    auto* v = new QVBoxLayout(svMain);
    v->setContentsMargins(4, 6, 4, 6);
    v->setSpacing(2);
    btnCategories = new QWidget(svMain);
    btnCategories->setObjectName("btnCategories");
    auto* bl = new QVBoxLayout(btnCategories);
    bl->setContentsMargins(0, 0, 0, 0);
    bl->setSpacing(2);
    for (int page : kButtonOrder) {
        auto* b = new QToolButton(btnCategories);
        // The name carries the page index, not the position, so the top button is btnCategory5
        // (Junkfiles).
        b->setObjectName(QString("btnCategory%1").arg(page));
        b->setDefaultAction(pageActions[page]);
        b->setAutoRaise(true);
        b->setIconSize(QSize(24, 24));
        b->setFixedHeight(40);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        bl->addWidget(b);
        categoryButtons[page] = b;
        ui::lockWhileBusy(busyLocks_, b->objectName(), b);
    }
    v->addWidget(btnCategories);
    // The stack holds the filters' scroll area at index 0 and pgZipPlaces at index 1;
    // showSidePanel depends on index 0 being the scroll area.
    pnlHidden = new QStackedWidget(svMain);
    pnlHidden->setObjectName("pnlHidden");
    pgFilters = new QWidget;
    pgFilters->setObjectName("pgFilters");
    // Gives pgFilters an empty vertical layout for the content placed on it later.
    new QVBoxLayout(pgFilters);
    pgZipPlaces = new QWidget;
    pgZipPlaces->setObjectName("pgZipPlaces");
    auto* pl = new QVBoxLayout(pgZipPlaces);
    pl->setContentsMargins(0, 6, 0, 0);
    // The filters scroll when the window is short: their height must not set the
    // window's least height on every page.
    auto* filtersScroll = new QScrollArea;
    filtersScroll->setObjectName("filtersScroll");
    filtersScroll->setWidget(pgFilters);
    filtersScroll->setWidgetResizable(true);
    filtersScroll->setFrameShape(QFrame::NoFrame);
    filtersScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport and page do not fill their backgrounds, so the split view's AlternateBase
    // colour shows through.
    filtersScroll->viewport()->setAutoFillBackground(false);
    pgFilters->setAutoFillBackground(false);
    pnlHidden->addWidget(filtersScroll);
    pnlHidden->addWidget(pgZipPlaces);
    pnlHidden->hide();
    v->addWidget(pnlHidden, 1);
    // With pnlHidden hidden, this stretch keeps the web link at the bottom of the split view.
    v->addStretch();
    webAddressLink = new ui::ClickLabel(svMain);
    webAddressLink->setObjectName("lblPanel8");
    webAddressLink->setCursor(Qt::PointingHandCursor);
    webAddressLink->setAlignment(Qt::AlignCenter);
    // A click opens the web address only while the label shows text.
    connect(webAddressLink, &ui::ClickLabel::clicked, this, [this] {
        if (!webAddressLink->text().isEmpty()) ui::openWebAddress();
    });
    v->addWidget(webAddressLink);
    applySplitWidth();
    webAddressLink->setText(ui::webAddress());
}

// Tabs are added in page-index order, so a tab index equals its page index; currentPage and
// registerPage rely on this. The central layout stacks the top panel, the info bar and a body row,
// in which the split view sits on the left and the tab widget takes the spare width.
void TMain_f::buildPages() {
    pgMain = new QTabWidget(centralWidget());
    pgMain->setObjectName("pgMain");
    pgMain->setDocumentMode(true);
    for (int i = 0; i < PageCount; ++i) {
        auto* sheet = new QWidget;
        sheet->setObjectName(kPages[i].sheet);
        tabSheets[i] = sheet;
        pgMain->addTab(sheet, kPages[i].caption);
    }
    buildAboutPage(tabSheets[About]);
    optionsPage_ = new ui::OptionsPage(tabSheets[Options]);
    auto* optionsLayout = new QVBoxLayout(tabSheets[Options]);
    optionsLayout->setContentsMargins(0, 0, 0, 0);
    optionsLayout->addWidget(optionsPage_);
    // A style choice goes through the debounce in cbxVCLStylesChange; lookChanged passes option
    // changes to every registered page.
    connect(optionsPage_, &ui::OptionsPage::styleChosen, this, &TMain_f::cbxVCLStylesChange);
    connect(optionsPage_, &ui::OptionsPage::lookChanged, this, &TMain_f::optionsChanged);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    body->addWidget(svMain);
    body->addWidget(pgMain, 1);
    auto* v = new QVBoxLayout(centralWidget());
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(pnlTop);
    v->addWidget(pnlInfo);
    v->addLayout(body, 1);
}

// The About page: a 96-pixel logo beside a heading, the company line, the version, a clickable web
// link and a wrapped description, all pushed to the top by the final stretch.
void TMain_f::buildAboutPage(QWidget* page) {
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(40, 32, 40, 32);
    v->setSpacing(10);
    auto* row = new QHBoxLayout;
    auto* logo = new QLabel(page);
    logo->setPixmap(ui::logoPixmap(96));
    row->addWidget(logo, 0, Qt::AlignTop);
    auto* text = new QVBoxLayout;
    auto* heading = new QLabel("About Verlane for Windows 10", page);
    QFont f = heading->font();
    f.setPointSize(f.pointSize() + 8);
    heading->setFont(f);
    text->addWidget(heading);
    text->addWidget(new QLabel("Brastel Technologies Inc.", page));
    // The version text comes from the ORV_VERSION macro.
    auto* version = new QLabel(QString("Version %1").arg(ORV_VERSION), page);
    version->setObjectName("lblVersion");
    text->addWidget(version);
    auto* web = new QHBoxLayout;
    web->addWidget(new QLabel("Web.", page));
    lblWebLink = new ui::ClickLabel(ui::webAddress(), page);
    lblWebLink->setObjectName("lblWebLink");
    QFont lf = lblWebLink->font();
    lf.setUnderline(true);
    lblWebLink->setFont(lf);
    lblWebLink->setForegroundRole(QPalette::Link);
    lblWebLink->setCursor(Qt::PointingHandCursor);
    connect(lblWebLink, &ui::ClickLabel::clicked, this, [] { ui::openWebAddress(); });
    web->addWidget(lblWebLink);
    web->addStretch();
    text->addLayout(web);
    auto* blurb =
        new QLabel("Verlane keeps your disks tidy: it finds duplicate files, cleans junk, manages zip "
                   "archives, shreds files for good, controls the programs that start with your "
                   "session and finds files anywhere on your computer. Files removed by the duplicate "
                   "finder can be kept in the Rescue Center and restored later.",
                   page);
    blurb->setWordWrap(true);
    text->addSpacing(12);
    text->addWidget(blurb);
    row->addSpacing(20);
    row->addLayout(text, 1);
    v->addLayout(row);
    v->addStretch();
}

// Three panels: panel 0 has a 100-pixel minimum width and takes the leftover width, and panels 1
// and 2 stay at the right with minimum widths of 175 and 150.
void TMain_f::buildStatusBar() {
    auto* bar = statusBar();
    bar->setObjectName("StatusBar1");
    const int widths[] = {800, 175, 150};
    for (int i = 0; i < 3; ++i) {
        auto* panel = new QLabel(bar);
        panel->setObjectName(QString("statusPanel%1").arg(i));
        if (i == 0) {
            panel->setMinimumWidth(100);
            bar->addWidget(panel, 1);
        } else {
            panel->setMinimumWidth(widths[i]); // wider when its text needs it: never cut
            bar->addPermanentWidget(panel);
        }
        statusPanels[i] = panel;
    }
}

void TMain_f::buildPopupMenu() {
    contextMenu = new QMenu(this);
    contextMenu->setObjectName("PopupMenu1");
    // Adds one popup item; an item with a key sequence also gets a shortcut, limited to the panels
    // as explained below.
    auto item = [this](const QString& text, const char* name, const QKeySequence& key = {}) {
        auto* a = contextMenu->addAction(text);
        a->setObjectName(name);
        if (!key.isEmpty()) {
            a->setShortcut(key);
            // Only over the top panel, the info bar and the menu itself: over a list
            // Ctrl+C copies and in an edit box Ctrl+E edits.
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            // With the widget-with-children context, the shortcut only fires when the action sits
            // on a widget that contains the focus, so it is added to both panels.
            pnlTop->addAction(a);
            pnlInfo->addAction(a);
        }
        return a;
    };
    compactAction = item("&Compact", "Compact1", QKeySequence("Ctrl+C"));
    collapseOnlyAction = item("Co&llapse only", "Collapseonly1", QKeySequence("Ctrl+L"));
    collapseExpandAction = item("Collapse and &expand view", "CollapseandExpand1", QKeySequence("Ctrl+E"));
    for (QAction* a : {compactAction, collapseOnlyAction, collapseExpandAction})
        a->setCheckable(true);
    // Tag 0 in data() marks the item's starting state for PopupCollapseExpandClick.
    collapseExpandAction->setData(0); // the item's Tag
    connect(compactAction, &QAction::triggered, this, &TMain_f::PopupCompactClick);
    connect(collapseOnlyAction, &QAction::triggered, this, &TMain_f::PopupCollapseClick);
    connect(collapseExpandAction, &QAction::triggered, this, &TMain_f::PopupCollapseExpandClick);
    contextMenu->addSeparator();
    // Six entries, matching popupPageItems; the Find Files and About items are added separately
    // below.
    const std::pair<const char*, int> pages[] = {{"Cleaner and Optimizer", Junkfiles},
                                                 {"Zip file Manager", ZipManager},
                                                 {"Duplicate files finder", Duplicates},
                                                 {"Startup Manager", StartUP},
                                                 {"File Shredder", Shredder},
                                                 {"Settings", Options}};
    for (int i = 0; i < 6; ++i) {
        auto* a = contextMenu->addAction(pages[i].first);
        int tag = pages[i].second;
        connect(a, &QAction::triggered, this, [this, tag] { pageActions[tag]->trigger(); });
        // splitOpen_ is true at construction, so these items start disabled until the split view
        // closes.
        a->setEnabled(!splitOpen_);
        popupPageItems[i] = a;
    }
    searchForFilesAction = contextMenu->addAction("Search for files");
    connect(searchForFilesAction, &QAction::triggered, this, [this] { pageActions[FindFiles]->trigger(); });
    contextMenu->addSeparator();
    aboutAction = contextMenu->addAction("&About");
    connect(aboutAction, &QAction::triggered, this, [this] { pageActions[About]->trigger(); });
    // The filter is installed on both panels and on every child they have now, so right-clicks on
    // their labels reach eventFilter; children added later are not covered.
    for (QWidget* w : {pnlTop, pnlInfo})
        w->installEventFilter(this);
    for (QWidget* w : pnlInfo->findChildren<QWidget*>())
        w->installEventFilter(this);
    for (QWidget* w : pnlTop->findChildren<QWidget*>())
        w->installEventFilter(this);
}
