// The Duplicates page as a person uses it: a scan over a small tree, the full
// list's rows, colours, marks and totals, the Select walks, a filter, the
// navigator and the grouped view, saved lists, and Cancel at every step.
#include "../../shell/ui/main_window_fixture.h"

#include "duplicates/list_files.h"
#include "duplicates/scan.h"
#include "duplicates/ui/clone_model.h"
#include "duplicates/ui/data_form.h"
#include "duplicates/ui/duplicates_page.h"
#include "duplicates/ui/navigator.h"
#include "platform/known_folders.h"
#include "shell/data_folders.h"
#include "shell/helpers.h"
#include "shell/stored_settings.h"
#include "shell/ui/styles.h"
#include "shell/ui/widgets.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>

namespace {

using orvtest::MainWindowTest;

QString size(std::int64_t bytes) {
    return QString::fromStdString(ConvertToDisplaySize(bytes));
}

class DuplicatesPageTest : public MainWindowTest {
protected:
    // The shell and the duplicates page, as src/app creates them.
    void createWindows() override {
        createShell();
        Data_f = new TData_f(Main_f);
        Navigator_f = new TNavigator_f(Main_f);
        Duplicates_p = new DuplicatesPage(*Main_f, Data_f, Navigator_f);
        Main_f->registerPage(ui::PageId::Duplicates, Duplicates_p);
        Data_f->setSearchSettings(&Duplicates_p->scanSettings);
        Main_f->startPages();
    }

    void SetUp() override {
        MainWindowTest::SetUp();
        // Three photo.jpg of 3000 bytes (group 0), report.txt twice at 5 bytes (group 1)
        // and twice at 2100 bytes (group 2), and a file of its own.
        for (const char* d : {"a", "b", "c"})
            sandbox.writeFile(std::string(d) + "/photo.jpg", std::string(3000, 'p'));
        sandbox.writeFile("a/report.txt", "hello");
        sandbox.writeFile("b/report.txt", "hello");
        sandbox.writeFile("c/report.txt", std::string(2100, 'r'));
        sandbox.writeFile("d/report.txt", std::string(2100, 'r'));
        sandbox.writeFile("a/single.txt", "alone");
        start();
        byName<QCheckBox>(Main_f, "cbLoadLists")->setChecked(false);
        byName<ui::ColorBox>(Main_f, "cbColor1")->selectColor(QColor(200, 230, 255));
        byName<ui::ColorBox>(Main_f, "cbColor2")->selectColor(QColor(255, 240, 200));
        Main_f->showPage(ui::PageId(TMain_f::Duplicates));
        page = Duplicates_p;
    }

    QString work() const { return QString::fromStdString(sandbox.work().string()); }

    // Analyze: pick the folder with the chooser, allow small files, Start.
    void scan() {
        dialogs->answerPath(work());
        child<QToolButton>("btnAnalyze")->click();
        ASSERT_TRUE(Data_f->isVisible());
        dataPart<QToolButton>("btnAdd")->click();
        dataPart<QCheckBox>("cbMinSz")->setChecked(false);
        dataPart<QCheckBox>("cbMaxSz")->setChecked(true);
        dataPart<QSpinBox>("edMax")->setValue(10);
        dataPart<QPushButton>("btnStart")->click();
    }

    QString cell(int row, int column) const { return clones()->index(row, column).data().toString(); }

    // A mouse click on a row of the full list, as the view receives it.
    void click(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTableView* v = child<QTableView>("lvClones");
        QPoint at = v->visualRect(clones()->index(row, 1)).center();
        QMouseEvent press(QEvent::MouseButtonPress, at, v->viewport()->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, modifiers);
        QMouseEvent release(QEvent::MouseButtonRelease, at, v->viewport()->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, modifiers);
        QApplication::sendEvent(v->viewport(), &press);
        QApplication::sendEvent(v->viewport(), &release);
    }

    // Where a row's state icon (check box) is drawn.
    static QPoint stateIconAt(const QAbstractItemView* v, const QModelIndex& index) {
        QStyleOptionViewItem o;
        o.initFrom(v);
        o.rect = v->visualRect(index);
        o.features |= QStyleOptionViewItem::HasCheckIndicator;
        return v->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &o, v).center();
    }

    static void sendMouse(QWidget* w, QEvent::Type type, QPoint at) {
        const bool down = type != QEvent::MouseButtonRelease;
        QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton, down ? Qt::LeftButton : Qt::NoButton,
                      Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }

    std::vector<int> markedRows() const {
        std::vector<int> out;
        duplicates::Marks m = page->marks();
        for (std::size_t i = 0; i < m.size(); ++i)
            if (m[i]) out.push_back(int(i));
        return out;
    }

    QAction* item(QMenu* menu, const QString& caption) const {
        for (QAction* a : menu->actions())
            if (a->text() == caption) return a;
        ADD_FAILURE() << "no menu item " << caption.toStdString();
        return nullptr;
    }

    // A control of the page (or of its menus) by its design name.
    template <class T> T* child(const char* name) const {
        T* c = Main_f->findChild<T*>(name);
        EXPECT_TRUE(c) << name;
        return c;
    }
    CloneListModel* clones() const {
        return qobject_cast<CloneListModel*>(child<QTableView>("lvClones")->model());
    }
    QStandardItemModel* groups() const {
        return qobject_cast<QStandardItemModel*>(child<QTreeView>("ListView1")->model());
    }

    QTreeView* entries() const { return byName<QTreeView>(Navigator_f, "vVNodes"); }
    // A part of the scan dialog, by its object name.
    template <class T> T* dataPart(const char* name) const { return orvtest::byName<T>(Data_f, name); }

    TData_f* Data_f = nullptr;
    TNavigator_f* Navigator_f = nullptr;
    DuplicatesPage* Duplicates_p = nullptr;
    DuplicatesPage* page = nullptr;
};

TEST_F(DuplicatesPageTest, ScanShowsGroupsInAlternatingColoursAndTheNavigator) {
    scan();
    ASSERT_EQ(clones()->rowCount(), 7);
    EXPECT_EQ(Data_f->windowTitle(), "Options");
    EXPECT_EQ(dataPart<ui::RadioGroup>("rgFileContent")->itemIndex(), 1);
    EXPECT_TRUE(child<QWidget>("pnlDuplicates")->isVisible());
    EXPECT_TRUE(child<QTableView>("lvClones")->isVisible());
    EXPECT_EQ(Navigator_f->statusText(), "List all duplicate files. Click here");
    EXPECT_FALSE(child<QToolButton>("btnDupScanCancel")->isEnabled());
    EXPECT_TRUE(child<QToolButton>("btnAnalyze")->isEnabled());
    EXPECT_TRUE(byName<QFrame>(Main_f, "tbInfo")->isVisible());
    // Rows: path, type, display size, date, "Group n"; background by group colour.
    const char* expectedGroups[] = {"Group 0", "Group 0", "Group 0", "Group 1",
                                    "Group 1", "Group 2", "Group 2"};
    QColor c1(200, 230, 255), c2(255, 240, 200);
    QColor expectedColours[] = {c1, c1, c1, c2, c2, c1, c1};
    for (int r = 0; r < 7; ++r) {
        EXPECT_EQ(cell(r, CloneListModel::Grouping), expectedGroups[r]) << r;
        EXPECT_EQ(clones()->index(r, 0).data(Qt::BackgroundRole).value<QColor>(), expectedColours[r]) << r;
    }
    EXPECT_EQ(cell(0, CloneListModel::File), work() + "/a/photo.jpg");
    EXPECT_EQ(cell(0, CloneListModel::Size), size(3000));
    EXPECT_EQ(cell(3, CloneListModel::Size), size(5));
    EXPECT_FALSE(cell(0, CloneListModel::Type).isEmpty());
    EXPECT_FALSE(cell(0, CloneListModel::DateModified).isEmpty());
    // One navigator entry per name, with its summary over every group of that name.
    QAbstractItemModel* nodes = entries()->model();
    ASSERT_EQ(nodes->rowCount(), 2);
    EXPECT_EQ(nodes->index(0, 0).data().toString(), "photo.jpg");
    EXPECT_EQ(nodes->index(0, 0).data(NodeListModel::SummaryRole).toString(),
              "(" + size(9000) + " in 3 files.)");
    EXPECT_EQ(nodes->index(1, 0).data(NodeListModel::SummaryRole).toString(),
              "(" + size(4210) + " in 4 files.)");
    // A right click on the entries opens the grouped list's menu.
    emit entries()->customContextMenuRequested(QPoint(5, 5));
    EXPECT_TRUE(child<QMenu>("popListView")->isVisible());
    child<QMenu>("popListView")->close();
    EXPECT_EQ(page->typeEntries().size(), 2);
    // The chosen folder is kept for the next run.
    EXPECT_EQ(dataPart<QComboBox>("cbPath")->itemText(0), work());
}

TEST_F(DuplicatesPageTest, MarksTotalsWarningAndHighlight) {
    scan();
    click(0);
    EXPECT_EQ(Main_f->infoText(), "1 files are marked for deletion. Total size " + size(3000));
    click(3, Qt::ControlModifier);
    click(5, Qt::ControlModifier);
    EXPECT_EQ(Main_f->infoText(), "3 files are marked for deletion. Total size " + size(5105));
    EXPECT_TRUE(clones()->index(3, 0).data(Qt::FontRole).value<QFont>().bold());
    EXPECT_FALSE(clones()->index(1, 0).data(Qt::FontRole).value<QFont>().bold());
    EXPECT_FALSE(byName<QLabel>(Main_f, "lblWarning")->isVisible());
    // The whole of group 2 marked: the warning icon in its Grouping cells and the label.
    click(6, Qt::ControlModifier);
    EXPECT_TRUE(byName<QLabel>(Main_f, "lblWarning")->isVisible());
    EXPECT_EQ(byName<QLabel>(Main_f, "lblWarning")->text(),
              "This duplicate group has all files marked for deletion");
    EXPECT_FALSE(
        clones()->index(6, CloneListModel::Grouping).data(Qt::DecorationRole).value<QIcon>().isNull());
    EXPECT_TRUE(clones()->index(3, CloneListModel::Grouping).data(Qt::DecorationRole).isNull());
    click(6, Qt::ControlModifier);
    EXPECT_FALSE(byName<QLabel>(Main_f, "lblWarning")->isVisible());
    // A plain click starts a new total; strike-out when chosen in the options.
    byName<ui::RadioGroup>(Main_f, "rgHighlight")->setItemIndex(1);
    click(1);
    EXPECT_EQ(Main_f->infoText(), "1 files are marked for deletion. Total size " + size(3000));
    QFont f = clones()->index(1, 0).data(Qt::FontRole).value<QFont>();
    EXPECT_TRUE(f.strikeOut());
    EXPECT_FALSE(f.bold());
}

TEST_F(DuplicatesPageTest, SelectWalksMarkTheRowsTheirRulesName) {
    scan();
    QString photoType = cell(0, CloneListModel::Type);
    struct Case {
        const char* name;
        std::function<void()> act;
        std::vector<int> marked;
    } cases[] = {
        {"one per group",
         [&] { item(child<QMenu>("popSelect"), "Select one duplicate in each group")->trigger(); },
         {0, 3, 5}},
        {"all but one",
         [&] { item(child<QMenu>("popSelect"), "Select All duplicates in each group")->trigger(); },
         {1, 2, 4, 6}},
        {"of the photo type", [&] { page->selectAllOfType(photoType, true); }, {1, 2}},
        {"invert", [&] { item(child<QMenu>("popClones"), "Invert selection")->trigger(); }, {0, 3, 4, 5, 6}},
        {"clear", [&] { item(child<QMenu>("popSelect"), "Clear selections")->trigger(); }, {}},
    };
    for (const Case& c : cases) {
        c.act();
        EXPECT_EQ(markedRows(), c.marked) << c.name;
    }
    item(child<QMenu>("popSelect"), "Select All duplicates in each group")->trigger();
    EXPECT_EQ(Main_f->statusText(2), "4 duplicates selected");
    EXPECT_EQ(Main_f->infoText(), "4 files are marked for deletion. Total size " + size(8105));
    // The full list's menu offers the first marked row's type.
    emit child<QTableView>("lvClones")->customContextMenuRequested(QPoint(5, 5));
    EXPECT_TRUE(item(child<QMenu>("popClones"), "Select all duplicates of type: " + photoType)->isVisible());
    child<QMenu>("popClones")->close();
}

// The keep rules of the Select menu mark every copy but the one they keep.
TEST_F(DuplicatesPageTest, KeepRulesMarkAllButTheKeptCopy) {
    // c/photo.jpg, a/report.txt and d/report.txt are the newest of their groups.
    namespace fs = std::filesystem;
    const auto base = fs::last_write_time(sandbox.work() / "a/photo.jpg");
    for (const auto& e : fs::recursive_directory_iterator(sandbox.work()))
        if (e.is_regular_file()) fs::last_write_time(e.path(), base);
    for (const char* newest : {"c/photo.jpg", "a/report.txt", "d/report.txt"})
        fs::last_write_time(sandbox.work() / newest, base + std::chrono::hours(1));
    scan();
    QMenu* rules = child<QMenu>("keepRulesMenu");
    struct Case {
        const char* caption;
        QString folder; // answered to the folder chooser
        QStringList marked;
    } cases[] = {
        {"Mark all but the newest", {}, {"a/photo.jpg", "b/photo.jpg", "b/report.txt", "c/report.txt"}},
        // Group 2 has no copy in b: none of it is marked.
        {"Mark all but the one in a chosen folder...",
         work() + "/b",
         {"a/photo.jpg", "c/photo.jpg", "a/report.txt"}},
    };
    for (const Case& c : cases) {
        if (!c.folder.isEmpty()) dialogs->answerPath(c.folder);
        item(rules, c.caption)->trigger();
        QStringList marked;
        for (int row : markedRows())
            marked << cell(row, CloneListModel::File).mid(work().size() + 1);
        EXPECT_EQ(marked, c.marked) << c.caption;
    }
    // Cancelling the folder chooser changes nothing.
    dialogs->answerCancel();
    item(rules, "Mark all but the one in a chosen folder...")->trigger();
    EXPECT_EQ(markedRows().size(), 3u);
}

TEST_F(DuplicatesPageTest, FilterNarrowsTheListAndRefusesTheSelectMenu) {
    scan();
    QString textType = cell(3, CloneListModel::Type);
    child<QCheckBox>("cbTypeFilter")->setChecked(true);
    child<QComboBox>("cbFilter")->setCurrentText(textType.toUpper()); // letters in another case still match
    child<QComboBox>("cbFilter")->setCurrentIndex(child<QComboBox>("cbFilter")->findText(textType));
    child<QPushButton>("btnApply")->click();
    ASSERT_EQ(clones()->rowCount(), 4);
    EXPECT_EQ(cell(0, CloneListModel::File), work() + "/a/report.txt");
    EXPECT_TRUE(clones()->index(0, 0).data(Qt::BackgroundRole).isNull());
    EXPECT_FALSE(child<QToolButton>("btnSelect")->isEnabled());
    // Save and the Select menu are refused while filtered.
    page->btnSaveClonesClick();
    EXPECT_EQ(dialogs->lastText(), "Not available with filters active, disable filters to continue");
    child<QMenu>("popSelect")->aboutToShow();
    EXPECT_EQ(dialogs->calls().size(), 3u); // the chooser, then two refusals
    // A size filter with the type: 1..1 lets through 1023..2045 bytes only, none here.
    child<QCheckBox>("cbSizeFilter")->setChecked(true);
    child<QLineEdit>("edMinSz")->setText("1");
    child<QLineEdit>("edMaxSz")->setText("1");
    child<QPushButton>("btnApply")->click();
    EXPECT_EQ(clones()->rowCount(), 0);
    child<QPushButton>("btnClearFilter")->click();
    EXPECT_EQ(clones()->rowCount(), 7);
    EXPECT_FALSE(page->filtered());
    EXPECT_TRUE(child<QToolButton>("btnSelect")->isEnabled());
}

TEST_F(DuplicatesPageTest, NavigatorEntryShowsGroupsWithFootersAndStatusNodeBringsBackTheList) {
    scan();
    byName<ui::RadioGroup>(Main_f, "rgPlaceGroup")->setItemIndex(0); // alternating
    Navigator_f->entryClicked(1);                                    // report.txt
    EXPECT_EQ(child<QStackedWidget>("pgClones")->currentIndex(), 0);
    EXPECT_FALSE(child<QToolButton>("btnSaveClones")->isEnabled());
    QStandardItemModel* g = groups();
    ASSERT_EQ(g->rowCount(), 2);
    for (int r = 0; r < 2; ++r) {
        QStandardItem* group = g->item(r, 0);
        EXPECT_EQ(group->text(), "report.txt");
        ASSERT_EQ(group->rowCount(), 3); // two files and the footer
        std::int64_t bytes = r == 0 ? 10 : 4200;
        EXPECT_EQ(group->child(2, 0)->text(), size(bytes) + " found in 2 duplicate files.");
        EXPECT_EQ(group->child(0, 4)->text(), QString::number(r + 1));
        EXPECT_EQ(group->child(0, 1)->text(), ".txt");
    }
    EXPECT_EQ(g->item(0, 0)->textAlignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(g->item(1, 0)->textAlignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    // Checking both files of a group shows the warning.
    g->item(0, 0)->child(0, 0)->setCheckState(Qt::Checked);
    EXPECT_FALSE(byName<QLabel>(Main_f, "lblWarning")->isVisible());
    g->item(0, 0)->child(1, 0)->setCheckState(Qt::Checked);
    EXPECT_TRUE(byName<QLabel>(Main_f, "lblWarning")->isVisible());
    EXPECT_FALSE(g->item(0, 0)->child(1, 4)->icon().isNull());
    // With multiple groups allowed, a second name adds its group; the first again adds nothing.
    child<QAction>("Addgroups1")->setChecked(true);
    Navigator_f->entryClicked(0);
    EXPECT_EQ(g->rowCount(), 3);
    Navigator_f->entryClicked(1);
    EXPECT_EQ(g->rowCount(), 3);
    // The status node shows the full list again.
    Navigator_f->statusNodeClicked();
    EXPECT_EQ(child<QStackedWidget>("pgClones")->currentIndex(), 1);
    EXPECT_EQ(g->rowCount(), 0);
    EXPECT_TRUE(child<QToolButton>("btnSaveClones")->isEnabled());
    EXPECT_TRUE(child<QToolButton>("btnOpen")->isEnabled());
    // The navigator cannot be closed.
    Navigator_f->close();
    EXPECT_TRUE(Navigator_f->isVisible());
}

TEST_F(DuplicatesPageTest, SaveLoadAndTheAutomaticSaveAtClosing) {
    scan();
    dialogs->answer(ui::Yes);
    page->btnSaveClonesClick();
    EXPECT_EQ(dialogs->calls().back().text, "Any previous saved list will be overwritten. Continue?");
    std::filesystem::remove(sandbox.work() / "b" / "photo.jpg");
    dialogs->answer(ui::Yes);
    page->btnOpenClick();
    EXPECT_EQ(dialogs->calls().back().text, "Any active duplicate files list will be cleared. Continue?");
    ASSERT_EQ(clones()->rowCount(), 6);
    EXPECT_EQ(cell(1, CloneListModel::File), work() + "/c/photo.jpg");
    EXPECT_EQ(entries()->model()->rowCount(), 2);
    // Closing the window saves the list again (automatic save is on by default).
    auto folder = std::filesystem::path(sandbox.dataRoot()) / "ORV10" / "System" / "Duplicates";
    std::filesystem::remove_all(folder);
    Main_f->close();
    EXPECT_EQ(std::filesystem::file_size(folder / duplicates::kCloneListFile),
              6 * duplicates::kCloneRecordSize);
}

TEST_F(DuplicatesPageTest, LoadWithoutASavedListLeavesTheResult) {
    scan();
    dialogs->answer(ui::Yes);
    page->btnOpenClick();
    EXPECT_EQ(dialogs->lastText(), "File not found, exiting.");
    EXPECT_EQ(clones()->rowCount(), 7);
}

TEST_F(DuplicatesPageTest, CancelAtEveryStepLeavesAnEmptyResultAndTheNextScanRuns) {
    for (const char* step : {duplicates::kStatusSearching, duplicates::kStatusChecking,
                             duplicates::kStatusCreating, duplicates::kStatusIndexing}) {
        QTimer watcher;
        bool pressed = false;
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            if (!pressed && Navigator_f->statusText() == step &&
                child<QToolButton>("btnDupScanCancel")->isEnabled()) {
                pressed = true;
                child<QToolButton>("btnDupScanCancel")->click();
            }
        });
        watcher.start(0);
        scan();
        watcher.stop();
        EXPECT_TRUE(pressed) << step;
        EXPECT_EQ(clones()->rowCount(), 0) << step;
        EXPECT_EQ(entries()->model()->rowCount(), 0) << step;
        EXPECT_EQ(Navigator_f->statusText(), duplicates::kStatusIdle) << step;
        EXPECT_FALSE(Main_f->busy()) << step;
        EXPECT_TRUE(child<QToolButton>("btnAnalyze")->isEnabled()) << step;
    }
    scan();
    EXPECT_EQ(clones()->rowCount(), 7);
}

TEST_F(DuplicatesPageTest, ScanDialogRules) {
    child<QToolButton>("btnAnalyze")->click();
    // No folder: the message, and the dialog stays open.
    dataPart<QPushButton>("btnStart")->click();
    EXPECT_EQ(dialogs->lastText(), "Please specify a location to continue");
    EXPECT_TRUE(Data_f->isVisible());
    dialogs->answer(ui::No);
    dataPart<QCheckBox>("cbSub")->click(); // unchecking asks nothing
    dataPart<QCheckBox>("cbSub")->click(); // checking asks; No leaves it unchecked
    EXPECT_EQ(dialogs->lastText(),
              "On large drives selecting scanning all directories may significantly increase scan time.");
    EXPECT_FALSE(dataPart<QCheckBox>("cbSub")->isChecked());
    EXPECT_FALSE(dataPart<QSpinBox>("jvDepth")->isEnabled());
    dataPart<QPushButton>("btnDelete")->click();
    EXPECT_EQ(dialogs->lastText(), "Select and item in the list fist");
    dataPart<ui::RadioGroup>("rgFileContent")->setItemIndex(0);
    EXPECT_TRUE(dataPart<QComboBox>("cbCompare")->isEnabled());
    dataPart<QPushButton>("btnCancel")->click();
    EXPECT_FALSE(Data_f->isVisible());
    EXPECT_EQ(clones()->rowCount(), 0);
    // Shown again, the content choice is back to "Ignore contents of files".
    child<QToolButton>("btnAnalyze")->click();
    EXPECT_EQ(dataPart<ui::RadioGroup>("rgFileContent")->itemIndex(), 1);
    dataPart<QPushButton>("btnCancel")->click();
}

// With no limit ticked the 1 MB minimum still applies: the dialog says so, and a
// scan that finds nothing says what it compared and under which limits.
TEST_F(DuplicatesPageTest, AScanThatFindsNothingSaysUnderWhichLimits) {
    child<QToolButton>("btnAnalyze")->click();
    QLabel* hint = Data_f->findChild<QLabel*>("lblMinApplies");
    ASSERT_NE(hint, nullptr);
    EXPECT_FALSE(hint->isVisibleTo(Data_f)); // "Minimum size" is ticked
    dataPart<QCheckBox>("cbMinSz")->setChecked(false);
    EXPECT_TRUE(hint->isVisibleTo(Data_f));
    dataPart<QCheckBox>("cbDateTo")->setChecked(true);
    EXPECT_FALSE(hint->isVisibleTo(Data_f));
    dataPart<QCheckBox>("cbDateTo")->setChecked(false);
    dialogs->answerPath(work());
    dataPart<QToolButton>("btnAdd")->click();
    dataPart<QPushButton>("btnStart")->click(); // the fixture's copies are all below 1 MB
    EXPECT_EQ(clones()->rowCount(), 0);
    EXPECT_EQ(child<QLabel>("tbInfoText")->text(),
              "No duplicate files were found (files of 1 MB or more, subfolders 3 levels deep; same name, "
              "same size).");
}

// Every caption of the scan dialog is whole in each style: boxes, labels and tabs.
TEST_F(DuplicatesPageTest, ScanDialogCaptionsAreNotCut) {
    child<QToolButton>("btnAnalyze")->click();
    for (const char* style : {"System", "Verlane Light", "Verlane Dark"}) {
        ui::applyStyle(style);
        for (int tab = 0; tab < dataPart<QTabWidget>("pages")->count(); ++tab) {
            dataPart<QTabWidget>("pages")->setCurrentIndex(tab);
            pump(20);
            for (QCheckBox* box : Data_f->findChildren<QCheckBox*>()) {
                if (!box->isVisible()) continue;
                EXPECT_GE(box->width(), box->sizeHint().width())
                    << style << ": " << box->text().toStdString();
            }
            for (QLabel* label : Data_f->findChildren<QLabel*>()) {
                if (!label->isVisible() || label->wordWrap()) continue;
                EXPECT_GE(label->width(), label->sizeHint().width())
                    << style << ": " << label->text().toStdString();
            }
        }
        QTabBar* tabs = dataPart<QTabWidget>("pages")->tabBar();
        EXPECT_GE(tabs->width(), tabs->sizeHint().width()) << style;
    }
    ui::applyStyle("System");
    dataPart<QPushButton>("btnCancel")->click();
}

// At a laptop's size every column of the list is on screen and the status bar's
// count is whole.
TEST_F(DuplicatesPageTest, ColumnsAndCountsFitALaptopScreen) {
    Main_f->resize(1280, 720);
    scan();
    pump(50);
    QTableView* list = child<QTableView>("lvClones");
    QHeaderView* header = list->horizontalHeader();
    for (int c = 0; c < CloneListModel::ColumnCount; ++c) {
        const int left = header->sectionViewportPosition(c);
        EXPECT_GE(left, 0) << c;
        EXPECT_LT(left + 40, list->viewport()->width()) << "column " << c << " is off screen";
    }
    Main_f->setStatusText(2, "199000 duplicates selected");
    pump(20);
    QLabel* count = child<QLabel>("statusPanel2");
    EXPECT_GE(count->width(), count->sizeHint().width());
}

TEST_F(DuplicatesPageTest, EnteringThePageWithoutASavedListOffersTheScanDialogTwice) {
    byName<QCheckBox>(Main_f, "cbLoadLists")->setChecked(true);
    Main_f->showPage(ui::PageId(TMain_f::Shredder));
    Main_f->showPage(ui::PageId(TMain_f::Duplicates));
    // No list was ever saved: nothing to report, the scan dialog is offered.
    EXPECT_TRUE(dialogs->calls().empty());
    EXPECT_FALSE(child<QProgressBar>("PB2")->isVisible());
    ASSERT_TRUE(Data_f->isVisible());
    dataPart<QPushButton>("btnCancel")->click();
    EXPECT_TRUE(Data_f->isVisible());
    dataPart<QPushButton>("btnCancel")->click();
    EXPECT_FALSE(Data_f->isVisible());
}

TEST_F(DuplicatesPageTest, StartCarriesTheDialogChoicesIntoTheScan) {
    // Copies of photo.jpg too deep, in an excluded folder and in a hidden folder;
    // all were changed today, which "Files to:" of today must include.
    for (const char* extra : {"a/1/photo.jpg", "skip/photo.jpg", "a/.cache/photo.jpg"})
        sandbox.writeFile(extra, std::string(3000, 'p'));
    child<QToolButton>("btnAnalyze")->click();
    dialogs->answerPath(work());
    dataPart<QToolButton>("btnAdd")->click();
    dialogs->answerPath(work() + "/skip");
    dataPart<QPushButton>("addFolder")->click();
    dataPart<QCheckBox>("cbMinSz")->setChecked(false);
    dataPart<QCheckBox>("cbDateFrom")->setChecked(true);
    dataPart<QCheckBox>("cbDateTo")->setChecked(true);
    dataPart<QComboBox>("cbMasks")->setCurrentText("*.jpg;*.none");
    dataPart<QSpinBox>("jvDepth")->setValue(1);
    dataPart<QPushButton>("btnStart")->click();

    const duplicates::DuplicateScanSettings& s = page->scanSettings;
    EXPECT_EQ(s.masks, (std::vector<std::string>{"*.jpg", "*.none"}));
    EXPECT_EQ(s.recurseDepth, 1);
    EXPECT_EQ(s.exclusions, std::vector<std::string>{(sandbox.work() / "skip").string()});
    ASSERT_TRUE(s.changedAfter && s.changedBefore);
    EXPECT_LT(*s.changedAfter, std::chrono::system_clock::now());
    EXPECT_GT(*s.changedBefore, std::chrono::system_clock::now());
    std::vector<QString> files;
    for (int r = 0; r < clones()->rowCount(); ++r)
        files.push_back(cell(r, CloneListModel::File));
    EXPECT_EQ(files, (std::vector<QString>{work() + "/a/photo.jpg", work() + "/b/photo.jpg",
                                           work() + "/c/photo.jpg"}));
}

// "Find copies with any name" groups by contents alone: a renamed copy joins its
// original, and same-named files of other contents stay apart. The next opening
// starts from the same-name rule again.
TEST_F(DuplicatesPageTest, CopiesWithAnyNameGroupByContents) {
    sandbox.writeFile("e/holiday.jpg", std::string(3000, 'p'));
    sandbox.writeFile("e/greeting.txt", "hello");
    child<QToolButton>("btnAnalyze")->click();
    dialogs->answerPath(work());
    dataPart<QToolButton>("btnAdd")->click();
    dataPart<QCheckBox>("cbMinSz")->setChecked(false);
    dataPart<QCheckBox>("cbMaxSz")->setChecked(true);
    dataPart<QSpinBox>("edMax")->setValue(10);
    dataPart<QCheckBox>("cbAnyName")->setChecked(true);
    EXPECT_FALSE(dataPart<QCheckBox>("cbSameName")->isChecked());
    EXPECT_EQ(dataPart<ui::RadioGroup>("rgFileContent")->itemIndex(), 0);
    EXPECT_FALSE(dataPart<ui::RadioGroup>("rgFileContent")->isEnabled());
    dataPart<QPushButton>("btnStart")->click();
    std::vector<std::pair<QString, QString>> rows;
    for (int r = 0; r < clones()->rowCount(); ++r)
        rows.emplace_back(cell(r, CloneListModel::Grouping),
                          cell(r, CloneListModel::File).mid(work().size() + 1));
    const std::vector<std::pair<QString, QString>> expected{
        {"Group 0", "a/report.txt"}, {"Group 0", "b/report.txt"}, {"Group 0", "e/greeting.txt"},
        {"Group 1", "c/report.txt"}, {"Group 1", "d/report.txt"}, {"Group 2", "a/photo.jpg"},
        {"Group 2", "b/photo.jpg"},  {"Group 2", "c/photo.jpg"},  {"Group 2", "e/holiday.jpg"}};
    EXPECT_EQ(rows, expected);
    child<QToolButton>("btnAnalyze")->click();
    EXPECT_FALSE(dataPart<QCheckBox>("cbAnyName")->isChecked());
    EXPECT_TRUE(dataPart<QCheckBox>("cbSameName")->isChecked());
    EXPECT_TRUE(dataPart<ui::RadioGroup>("rgFileContent")->isEnabled());
    dataPart<QPushButton>("btnCancel")->click();
}

TEST_F(DuplicatesPageTest, OddBytesAndTrailingBlanksReachTheGroupedViewAndTheOpenCommands) {
    // Names a scan of a real disk meets: bytes that are no UTF-8, a trailing blank.
    const std::string names[] = {"raw\xFF\xFE name.bin", "trailing "};
    for (const auto& name : names)
        for (const char* d : {"x/", "y/"})
            sandbox.writeFile(d + name, "same");
    scan();
    QAbstractItemModel* nodes = entries()->model();
    QMenu* groupedMenu = child<QMenu>("popListView");
    QTreeView* groupedView = child<QTreeView>("ListView1");
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        const std::string first = (sandbox.work() / "x" / name).string();
        int entry = -1;
        for (int r = 0; r < nodes->rowCount(); ++r)
            if (nodes->index(r, 0).data(Qt::ToolTipRole).toString() == QFile::decodeName(first.c_str()))
                entry = r;
        ASSERT_GE(entry, 0);
        Navigator_f->entryClicked(entry);
        QStandardItemModel* g = groups();
        ASSERT_EQ(g->rowCount(), 1);
        ASSERT_EQ(g->item(0, 0)->rowCount(), 3); // two files and the footer
        QStandardItem* row = g->item(0, 0)->child(0, 0);
        EXPECT_EQ(row->data(DuplicatesPage::GroupedPathRole).toByteArray().toStdString(), first);

        services.desktop().calls.clear();
        groupedView->setCurrentIndex(row->index());
        item(groupedMenu, "Open (external)")->trigger();
        item(groupedMenu, "Open file location in Windows Explorer")->trigger();
        using Call = platform::FakeDesktop::Call;
        EXPECT_EQ(services.desktop().calls, (std::vector<Call>{{"openPath", first}, {"reveal", first}}));
    }
    // The full list hands out the same bytes.
    Navigator_f->statusNodeClicked();
    int row = -1;
    for (int r = 0; r < clones()->rowCount(); ++r)
        if (clones()->index(r, 0).data(CloneListModel::NativePathRole).toByteArray().toStdString() ==
            (sandbox.work() / "y" / names[1]).string())
            row = r;
    ASSERT_GE(row, 0);
    click(row);
    services.desktop().calls.clear();
    item(child<QMenu>("popClones"), "Open (external)")->trigger();
    ASSERT_EQ(services.desktop().calls.size(), 1u);
    EXPECT_EQ(services.desktop().calls[0].argument, (sandbox.work() / "y" / names[1]).string());
}

TEST_F(DuplicatesPageTest, RescanLoadAndMissingFoldersLeaveNoStaleState) {
    scan();
    ASSERT_EQ(clones()->rowCount(), 7);
    // Counts follow the marks: a navigator visit clears them, and every text goes.
    click(0);
    click(1, Qt::ControlModifier);
    EXPECT_EQ(Main_f->statusText(2), "2 duplicates selected");
    Navigator_f->entryClicked(0);
    EXPECT_EQ(Main_f->statusText(2), "");
    EXPECT_EQ(Main_f->infoText(), "");
    Navigator_f->statusNodeClicked();

    // A state icon press toggles that row alone.
    click(2);
    QTableView* v = child<QTableView>("lvClones");
    QPoint at = stateIconAt(v, clones()->index(4, 0));
    sendMouse(v->viewport(), QEvent::MouseButtonPress, at);
    EXPECT_EQ(markedRows(), (std::vector<int>{2, 4}));
    EXPECT_EQ(clones()->index(4, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    sendMouse(v->viewport(), QEvent::MouseButtonPress, at);
    EXPECT_EQ(markedRows(), (std::vector<int>{2}));

    // The filter page is locked while a scan replaces the list; a new result is unfiltered.
    auto* apply = child<QPushButton>("btnApply");
    bool lockedDuringScan = false;
    QTimer::singleShot(0, [&] { lockedDuringScan = !apply->isEnabled(); });
    scan();
    EXPECT_TRUE(lockedDuringScan);
    EXPECT_TRUE(apply->isEnabled());
    EXPECT_FALSE(page->filtered());

    // A folder that is not there: said by name, and the list stays.
    dialogs->answerPath(work() + "/gone");
    child<QToolButton>("btnAnalyze")->click();
    Data_f->ClearAllClick();
    dataPart<QToolButton>("btnAdd")->click();
    dataPart<QPushButton>("btnStart")->click();
    EXPECT_EQ(dialogs->lastText(),
              "This folder does not exist: " + work() + "/gone. The current list is kept.");
    EXPECT_EQ(clones()->rowCount(), 7);

    // Save and Load: the progress bar completes and goes.
    dialogs->answer(ui::Yes);
    child<QToolButton>("btnSaveClones")->click();
    dialogs->answer(ui::Yes);
    child<QToolButton>("btnOpen")->click();
    EXPECT_EQ(clones()->rowCount(), 7);
    EXPECT_FALSE(child<QProgressBar>("PB2")->isVisible());
}

TEST_F(DuplicatesPageTest, AReferenceFolderIsShownButNeverMarked) {
    // c/ is ticked as a reference folder: its photo.jpg and its large report.txt
    // are compared and listed, never marked.
    dialogs->answerPath(work());
    child<QToolButton>("btnAnalyze")->click();
    dataPart<QToolButton>("btnAdd")->click();
    dialogs->answerPath(work() + "/c");
    dataPart<QToolButton>("btnAdd")->click();
    QListWidget* paths = dataPart<QListWidget>("lbPaths");
    auto found = paths->findItems(work() + "/c", Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    found[0]->setCheckState(Qt::Checked);
    dataPart<QCheckBox>("cbMinSz")->setChecked(false);
    dataPart<QCheckBox>("cbMaxSz")->setChecked(true);
    dataPart<QSpinBox>("edMax")->setValue(10);
    dataPart<QPushButton>("btnStart")->click();
    EXPECT_EQ(page->scanSettings.references, (std::vector<std::string>{(sandbox.work() / "c").string()}));
    shell::ScanDialogSettings stored;
    stored.load(Main_f->settingsStorage());
    EXPECT_EQ(stored.references, page->scanSettings.references) << "kept with the settings";

    // Rows: 0 a/photo, 1 b/photo, 2 c/photo (reference), 3 a/report, 4 b/report,
    // 5 c/report (reference), 6 d/report.
    ASSERT_EQ(clones()->rowCount(), 7);
    for (int row : {2, 5}) {
        QModelIndex file = clones()->index(row, CloneListModel::File);
        EXPECT_TRUE(cell(row, CloneListModel::Grouping).endsWith("(reference)")) << row;
        EXPECT_TRUE(file.data(Qt::FontRole).value<QFont>().italic()) << row;
        EXPECT_FALSE(file.data(Qt::CheckStateRole).isValid()) << "no check box to tick";
    }
    // By hand: a click and a Ctrl+click on reference rows mark nothing; select-all skips them.
    click(2);
    EXPECT_EQ(markedRows(), std::vector<int>{});
    click(6);
    click(5, Qt::ControlModifier);
    EXPECT_EQ(markedRows(), std::vector<int>{6});
    child<QTableView>("lvClones")->selectAll();
    EXPECT_EQ(markedRows(), (std::vector<int>{0, 1, 3, 4, 6}));

    struct Case {
        const char* name;
        std::function<void()> act;
        std::vector<int> marked;
    } cases[] = {
        // Group 2 keeps d/report unmarked: it is its only copy outside the references.
        {"one per group",
         [&] { item(child<QMenu>("popSelect"), "Select one duplicate in each group")->trigger(); },
         {0, 3}},
        {"invert", [&] { item(child<QMenu>("popClones"), "Invert selection")->trigger(); }, {1, 4}},
        {"all but one",
         [&] { item(child<QMenu>("popSelect"), "Select All duplicates in each group")->trigger(); },
         {1, 4}},
    };
    for (const Case& c : cases) {
        c.act();
        EXPECT_EQ(markedRows(), c.marked) << c.name;
    }

    // The grouped view: the reference photo has no check box, and the walks pass it by.
    Navigator_f->entryClicked(0); // photo.jpg
    QStandardItem* group = groups()->item(0, 0);
    ASSERT_EQ(group->rowCount(), 4);
    QStandardItem* reference = group->child(2, 0);
    EXPECT_FALSE(reference->isCheckable());
    EXPECT_TRUE(reference->font().italic());
    item(child<QMenu>("popSelect"), "Select All duplicates in each group")->trigger();
    std::vector<int> checked;
    for (int r = 0; r < 3; ++r)
        if (group->child(r, 0)->checkState() == Qt::Checked) checked.push_back(r);
    EXPECT_EQ(checked, std::vector<int>{1});
}

TEST_F(DuplicatesPageTest, ClearDigestCacheRemovesTheCacheFile) {
    const std::filesystem::path cache = shell::digestCacheFile();
    ASSERT_FALSE(cache.empty());
    std::ofstream(cache) << "digests";
    ASSERT_TRUE(std::filesystem::exists(cache));
    byName<QPushButton>(Main_f, "btnClearDigestCache")->click();
    EXPECT_FALSE(std::filesystem::exists(cache));
    EXPECT_EQ(dialogs->lastText(), "The digest cache was cleared.");
}

TEST_F(DuplicatesPageTest, GroupedViewStateIconTogglesThatRowAlone) {
    scan();
    Navigator_f->entryClicked(0); // photo.jpg: one group of three
    QTreeView* v = child<QTreeView>("ListView1");
    QStandardItem* group = groups()->item(0, 0);
    ASSERT_EQ(group->rowCount(), 4); // three files and the footer
    pump(50);
    auto checked = [&] {
        std::vector<int> rows;
        for (int r = 0; r < 3; ++r)
            if (group->child(r, 0)->checkState() == Qt::Checked) rows.push_back(r);
        return rows;
    };
    auto pressIcon = [&](int row) {
        QPoint at = stateIconAt(v, group->child(row, 0)->index());
        sendMouse(v->viewport(), QEvent::MouseButtonPress, at);
        sendMouse(v->viewport(), QEvent::MouseButtonRelease, at);
    };
    pressIcon(1);
    EXPECT_EQ(checked(), (std::vector<int>{1}));
    pressIcon(2);
    EXPECT_EQ(checked(), (std::vector<int>{1, 2}));
    pressIcon(1);
    EXPECT_EQ(checked(), (std::vector<int>{2}));
    // A press on the row's text selects it and leaves every check as it was.
    QPoint text = v->visualRect(group->child(0, 1)->index()).center();
    sendMouse(v->viewport(), QEvent::MouseButtonPress, text);
    sendMouse(v->viewport(), QEvent::MouseButtonRelease, text);
    EXPECT_EQ(checked(), (std::vector<int>{2}));
}

TEST_F(DuplicatesPageTest, NavigatorDocksFloatsOnTopDocksBackAndHidesFromTheMenu) {
    Main_f->resize(1280, 760);
    scan();
    pump(50);
    auto* dock = child<QDockWidget>("pnlDockLeft");
    auto* site = child<QMainWindow>("dockSite");
    waitFor([&] { return dock->width() == 295; }); // the layout settles after the scan's last events
    ASSERT_EQ(dock->widget(), Navigator_f);
    EXPECT_FALSE(dock->isFloating());
    EXPECT_EQ(site->dockWidgetArea(dock), Qt::LeftDockWidgetArea);
    EXPECT_EQ(dock->width(), 295);
    EXPECT_FALSE(dock->features() & QDockWidget::DockWidgetClosable);
    EXPECT_FALSE(dock->isAreaAllowed(Qt::RightDockWidgetArea));

    // Dragged out: a window of its own above the main window, which cannot be closed.
    dock->setFloating(true);
    pump(50);
    EXPECT_TRUE(dock->isWindow());
    EXPECT_TRUE(dock->isVisible());
    EXPECT_TRUE(dock->windowFlags() & Qt::WindowStaysOnTopHint);
    dock->close();
    EXPECT_TRUE(dock->isVisible());
    // It goes and comes back with its page.
    Main_f->showPage(ui::PageId(TMain_f::About));
    EXPECT_FALSE(dock->isVisible());
    Main_f->showPage(ui::PageId(TMain_f::Duplicates));
    EXPECT_TRUE(dock->isVisible());
    // Docked back (a double click on its window title), with the width it was given while floating.
    dock->resize(340, 500);
    pump(50);
    sendMouse(dock, QEvent::NonClientAreaMouseButtonDblClick, {30, -6}); // its window title
    pump(50);
    EXPECT_FALSE(dock->isFloating());
    EXPECT_EQ(dock->width(), 340);

    // "Hide/Show Duplicates Navigator" from the full list's menu; a floating navigator comes back docked.
    auto* menu = child<QMenu>("popClones");
    QAction* toggle = nullptr;
    for (QAction* a : menu->actions())
        if (a->objectName() == "navigatorItem") toggle = a;
    ASSERT_TRUE(toggle);
    auto openMenu = [&] {
        emit child<QTableView>("lvClones")->customContextMenuRequested({5, 5});
        menu->close();
    };
    dock->setFloating(true);
    openMenu();
    EXPECT_EQ(toggle->text(), "Hide Duplicates Navigator");
    toggle->trigger();
    EXPECT_TRUE(dock->isHidden());
    openMenu();
    EXPECT_EQ(toggle->text(), "Show Duplicates Navigator");
    toggle->trigger();
    pump(50);
    EXPECT_TRUE(dock->isVisible());
    EXPECT_FALSE(dock->isFloating());
    // The page's lists still work with it docked.
    Navigator_f->entryClicked(1);
    EXPECT_EQ(groups()->rowCount(), 2);
}

TEST_F(DuplicatesPageTest, Screenshot) {
    QString dir = qEnvironmentVariable("ORV_SCREENSHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "set ORV_SCREENSHOT_DIR to write screenshots";
    QDir().mkpath(dir);
    Main_f->resize(1280, 760);
    scan();
    click(0);
    click(1, Qt::ControlModifier);
    click(2, Qt::ControlModifier);
    pump(100);
    ASSERT_TRUE(Main_f->grab().save(dir + "/duplicates-list.png"));
    for (const char* style : {"Verlane Light", "Verlane Dark"}) {
        ui::applyStyle(style);
        pump(100);
        ASSERT_TRUE(
            Main_f->grab().save(dir + "/duplicates-list-" + QString(style).split(' ').last() + ".png"));
    }
    ui::applyStyle("System");
    auto* dock = child<QDockWidget>("pnlDockLeft");
    dock->setFloating(true);
    pump(100);
    ASSERT_TRUE(dock->grab().save(dir + "/duplicates-navigator-floating.png"));
    dock->setFloating(false);
    Navigator_f->entryClicked(1);
    pump(100);
    ASSERT_TRUE(Main_f->grab().save(dir + "/duplicates-groups.png"));
    child<QToolButton>("btnAnalyze")->click();
    dataPart<QCheckBox>("cbMinSz")->setChecked(false);
    dataPart<QCheckBox>("cbMaxSz")->setChecked(false);
    for (const char* style : {"System", "Verlane Light", "Verlane Dark"}) {
        ui::applyStyle(style);
        dataPart<QTabWidget>("pages")->setCurrentIndex(0);
        pump(100);
        QString name = dir + "/duplicates-dialog-" + QString(style).split(' ').last();
        EXPECT_TRUE(Data_f->grab().save(name + ".png"));
        dataPart<QTabWidget>("pages")->setCurrentIndex(1);
        pump(100);
        EXPECT_TRUE(Data_f->grab().save(name + "-criteria.png"));
    }
    ui::applyStyle("System");
    dataPart<QPushButton>("btnCancel")->click();
}

} // namespace
