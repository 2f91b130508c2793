// The cleaner's commands while a person works with a result: cancelling a scan
// and a clean, sorting by a column, locating a file, the tree's context menu
// and hiding the toolbar.
#include "junk_page_fixture.h"
#include "support/by_name.h"

#include "junk/categories.h"
#include "junk/ui/categories_form.h"
#include "shell/ui/tool_dock.h"
#include "shell/ui/widgets.h"

#include <QAction>
#include <QCheckBox>
#include <QDockWidget>
#include <QHeaderView>
#include <QHoverEvent>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using orvtest::JunkHome;
using orvtest::JunkPageTest;

// Fixture helpers for these tests: where thumbnail files are planted, how a category's file rows
// are read back, how many entries reached the trash, and how the tree's context menu is raised.
class JunkCommandsTest : public JunkPageTest {
protected:
    // Files planted in this folder are listed under the "Thumbnails" category, which most tests
    // below inspect.
    fs::path thumbs() const { return home->cache / "thumbnails/normal"; }
    // Top-level row of the Thumbnails category; the tests assert 0 before reading its files, and
    // -1 once the category is left out of a scan.
    int thumbRow() const { return rowOf("Thumbnails"); }
    // The file names of a category's rows, top to bottom.
    std::vector<std::string> names(int row) const {
        std::vector<std::string> out;
        // Walks the child rows of one top-level row; filename() drops the folder so the expected
        // lists do not depend on the temporary home's path.
        for (int c = 0; c < w->model()->rowCount(at(row)); ++c)
            out.push_back(fs::path(cell(row, 0, c).toStdString()).filename().string());
        return out;
    }
    std::size_t trashed() const {
        // The trash's "files" folder under the data directory holds one entry for each trashed
        // file.
        fs::path files = home->data / "Trash/files";
        // Before anything is trashed the folder may not exist, and a directory_iterator on a
        // missing path throws, so this returns 0 first.
        if (!fs::exists(files)) return 0;
        return std::size_t(std::distance(fs::directory_iterator(files), fs::directory_iterator()));
    }
    void openMenu() {
        // Emits the view's request signal directly instead of sending a right click, so whatever
        // the page connected to it runs and sets the menu's actions for the current focus.
        emit orvtest::byName<QTreeView>(&*w, "vtJunkFiles")->customContextMenuRequested({5, 5});
        // Closes the popup at once so the test goes on and can read the actions' states without a
        // menu left open.
        orvtest::byName<QMenu>(&*w, "PopupMenu1")->close();
    }
};

// A scan cancelled partway must leave no trace of its half result, and must not stop the next scan
// from running to the end.
TEST_F(JunkCommandsTest, ACancelledScanShowsNothingOfItsHalfResultAndTheNextScanRunsWhole) {
    // Three files in three categories, so the second, uncancelled scan is expected to list exactly
    // three top-level rows.
    JunkHome::put(home->data / "recently-used.xbel", "<bookmark " + std::string(4000, 'r'));
    JunkHome::put(thumbs() / "a.png", std::string(3000, 'a'));
    JunkHome::put(home->home / ".xsession-errors.old", std::string(100, 'x'));
    // Pressed as soon as the first category is listed, while the later steps still run.
    pressDuring(orvtest::byName<QPushButton>(&*w, "btnCancel"), [&] { return w->model()->rowCount() > 0; });
    // Starts the scan that the Cancel press set up above interrupts.
    orvtest::byName<QToolButton>(&*w, "btnAnalyze2")->click();

    // Nothing from the cancelled run stays listed, and the header is back to its empty-tree
    // caption.
    EXPECT_EQ(w->model()->rowCount(), 0);
    EXPECT_EQ(w->model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "Category");
    EXPECT_EQ(orvtest::byName<QLabel>(&*w, "lblTotalSize")->text(), "");
    EXPECT_EQ(orvtest::byName<QLabel>(&*w, "lblTotalFiles")->text(), "");
    // A tile that shows only its category name carries no size or count from the cancelled run.
    EXPECT_EQ(tileText(*w, junk::tileIndex("Recent documents list")), "Recent documents list")
        << "no tile keeps a cancelled scan's figure";
    EXPECT_EQ(tileText(*w, junk::tileIndex("Thumbnails")), "Thumbnails");
    // Once the cancel has finished, Cancel is disabled and the scan and fold controls are back in
    // their idle state.
    EXPECT_FALSE(orvtest::byName<QPushButton>(&*w, "btnCancel")->isEnabled());
    EXPECT_TRUE(orvtest::byName<QPushButton>(&*w, "btnSearch")->isEnabled());
    EXPECT_FALSE(orvtest::byName<ui::ClickLabel>(&*w, "lblFold")->isEnabled());
    // The scan only reads files, so a cancelled scan leaves the planted file on disk.
    EXPECT_TRUE(fs::exists(thumbs() / "a.png"));

    // Same files, no Cancel this time: all three categories come back.
    orvtest::byName<QToolButton>(&*w, "btnAnalyze2")->click();
    EXPECT_EQ(w->model()->rowCount(), 3);
    EXPECT_EQ(w->model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "Category");
    EXPECT_EQ(orvtest::byName<QLabel>(&*w, "lblTotalFiles")->text(), "3 Junk and Obsolete files");
}

// A clean cancelled partway must list exactly the files that are still on disk and keep them
// checked.
TEST_F(JunkCommandsTest, ACancelledCleanListsExactlyTheFilesStillOnDisk) {
    // 400 files of 1 KiB each, so the clean runs long enough for the Cancel to land before it
    // reaches the last file.
    const int count = 400;
    for (int i = 0; i < count; ++i)
        JunkHome::put(thumbs() / ("t" + std::to_string(i) + ".png"), std::string(1024, 't'));
    orvtest::byName<QPushButton>(&*w, "btnSearch")->click();
    ASSERT_EQ(thumbRow(), 0);
    // Afterwards every file of row 0 counts as checked, as the loop below relies on.
    check(0, -1, true);
    // Queues the Yes answer for the confirmation that the Delete click raises.
    dialogs->answer(ui::Yes);
    // Cancel is pressed as soon as the first file has reached the trash.
    pressDuring(orvtest::byName<QToolButton>(&*w, "btnCancel2"), [&] { return trashed() > 0; });
    orvtest::byName<QToolButton>(&*w, "btnDelete")->click();

    std::size_t gone = trashed();
    ASSERT_GT(gone, 0u);
    // A count of 400 would mean the Cancel came too late and the test shows nothing.
    ASSERT_LT(gone, std::size_t(count)) << "the clean stopped when asked";
    int listed = w->model()->rowCount(at(0));
    // For example, with 150 files trashed, 250 rows must remain, and each one is checked on disk
    // below.
    EXPECT_EQ(std::size_t(listed), count - gone);
    for (int c = 0; c < listed; ++c) {
        EXPECT_TRUE(fs::exists(cell(0, 0, c).toStdString())) << "row " << c;
        EXPECT_EQ(at(0, c).data(Qt::CheckStateRole).toInt(), Qt::Checked) << "the rest stay checked";
    }
    EXPECT_EQ(orvtest::byName<QLabel>(&*w, "lblTotalFiles")->text(),
              QString::number(listed) + " Junk and Obsolete files");
    // The report opens with the number of files actually removed, then says the clean was
    // cancelled.
    EXPECT_TRUE(dialogs->lastText().startsWith(QString::number(gone) + " files"))
        << dialogs->lastText().toStdString();
    EXPECT_TRUE(dialogs->lastText().contains("The clean was cancelled")) << dialogs->lastText().toStdString();
    EXPECT_FALSE(orvtest::byName<QToolButton>(&*w, "btnCancel2")->isEnabled());

    // The Cancel ended that job only: the next clean takes the rest and the next scan runs.
    dialogs->answer(ui::Yes);
    // The second clean removes the 250 or so files left, so the total in the trash reaches all
    // 400.
    orvtest::byName<QToolButton>(&*w, "btnDelete")->click();
    EXPECT_EQ(trashed(), std::size_t(count));
    EXPECT_FALSE(dialogs->lastText().contains("cancelled"));
    // The fully cleaned category keeps no file rows.
    EXPECT_EQ(w->model()->rowCount(at(0)), 0);
    orvtest::byName<QPushButton>(&*w, "btnSearch")->click();
    EXPECT_EQ(w->model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "Category");
}

// Header clicks sort the files inside each category, a second click on the same column reverses
// the order, and a click on Size returns to the scan order with no sort mark.
TEST_F(JunkCommandsTest, HeaderClicksSortTheFilesOfEveryCategoryAndSizeRestoresTheScanOrder) {
    // Scan order is by path; the dates and types run another way.
    struct File {
        const char* name;
        const char* age;
    };
    // Names run a, b, c; their ages (2, 5 and 3 days) and their types (txt, png, jpg) each give a
    // different order.
    for (File f : {File{"a.txt", "2 days ago"}, File{"b.png", "5 days ago"}, File{"c.jpg", "3 days ago"}}) {
        auto path = JunkHome::put(thumbs() / f.name);
        // touch -d sets the modification time, which is what the Date column shows.
        orvtest::runCommand("touch -d '" + std::string(f.age) + "' '" + path + "'");
    }
    orvtest::byName<QToolButton>(&*w, "btnAnalyze2")->click();
    ASSERT_EQ(thumbRow(), 0);
    const int name = JunkTreeModel::NameColumn, type = JunkTreeModel::TypeColumn;
    const int size = JunkTreeModel::SizeColumn, date = JunkTreeModel::DateColumn;
    struct Case {
        std::vector<int> clicks;
        std::vector<std::string> order;
        bool marked; // the header shows a sort mark
    };
    // Expected orders: by date ascending, the oldest first, gives b (5 days), c (3), a (2); by
    // type ascending, jpg < png < txt, gives c, b, a.
    const Case cases[] = {
        {{}, {"a.txt", "b.png", "c.jpg"}, false},
        {{name}, {"a.txt", "b.png", "c.jpg"}, true},
        {{name, name}, {"c.jpg", "b.png", "a.txt"}, true},
        {{name, name, size}, {"a.txt", "b.png", "c.jpg"}, false},
        {{date}, {"b.png", "c.jpg", "a.txt"}, true},
        {{date, date}, {"a.txt", "c.jpg", "b.png"}, true},
        {{name, name, date}, {"b.png", "c.jpg", "a.txt"}, true},
        {{type}, {"c.jpg", "b.png", "a.txt"}, true},
        {{type, type}, {"a.txt", "b.png", "c.jpg"}, true},
    };
    for (const Case& c : cases) {
        // Each case starts from the scan order, so no case depends on the clicks of the one before
        // it.
        w->vtJunkFilesHeaderClick(size); // back to the scan order
        for (int column : c.clicks)
            orvtest::byName<QTreeView>(&*w, "vtJunkFiles")->header()->sectionClicked(column);
        // The clicked column numbers are joined into a trail so a failure shows which case broke.
        std::string trail;
        for (int column : c.clicks)
            trail += std::to_string(column) + " ";
        EXPECT_EQ(names(0), c.order) << "clicks: " << trail;
        EXPECT_EQ(orvtest::byName<QTreeView>(&*w, "vtJunkFiles")->header()->isSortIndicatorShown(), c.marked)
            << "clicks: " << trail;
        // sortIndicatorSection is only compared when a mark is expected, since it keeps its last
        // value when the mark is hidden.
        if (c.marked) {
            EXPECT_EQ(orvtest::byName<QTreeView>(&*w, "vtJunkFiles")->header()->sortIndicatorSection(),
                      c.clicks.back());
        }
    }

    // A new scan comes in the order the header shows.
    w->vtJunkFilesHeaderClick(size);
    // Two Date clicks leave the header at date descending, so the new scan must come in a, c, b.
    w->vtJunkFilesHeaderClick(date);
    w->vtJunkFilesHeaderClick(date);
    orvtest::byName<QPushButton>(&*w, "btnSearch")->click();
    EXPECT_EQ(names(thumbRow()), (std::vector<std::string>{"a.txt", "c.jpg", "b.png"}));
}

// Opening the location works only for a focused file row and opens that file's folder, never the
// file itself.
TEST_F(JunkCommandsTest, ExploreOpensTheFolderOfTheFocusedFileOnly) {
    auto file = JunkHome::put(thumbs() / "a.png");
    orvtest::byName<QPushButton>(&*w, "btnSearch")->click();
    ASSERT_EQ(thumbRow(), 0);
    orvtest::byName<QTreeView>(&*w, "vtJunkFiles")->expandAll();
    // Right after a scan nothing is focused, so the Explore button starts disabled.
    EXPECT_FALSE(orvtest::byName<QToolButton>(&*w, "btnExplore")->isEnabled());

    clickRow(at(0));
    EXPECT_FALSE(orvtest::byName<QToolButton>(&*w, "btnExplore")->isEnabled())
        << "a category row has no folder to show";
    // With a category focused the action does nothing: no call reaches the desktop service.
    orvtest::byName<QAction>(&*w, "OpenLocation")->trigger();
    EXPECT_TRUE(services.desktop().calls.empty());

    clickRow(at(0, 0));
    EXPECT_TRUE(orvtest::byName<QToolButton>(&*w, "btnExplore")->isEnabled());
    // The button and the menu action each make one openPath call with the folder path and a
    // trailing slash.
    orvtest::byName<QToolButton>(&*w, "btnExplore")->click();
    orvtest::byName<QAction>(&*w, "OpenLocation")->trigger();
    using Call = platform::FakeDesktop::Call;
    const std::string folder = thumbs().string() + "/";
    EXPECT_EQ(services.desktop().calls, (std::vector<Call>{{"openPath", folder}, {"openPath", folder}}));
    // Opening the location leaves the file where it is.
    EXPECT_TRUE(fs::exists(file));
}

// Menu items follow the focused row, while fold, check and repair act on every category of the
// tree.
TEST_F(JunkCommandsTest, TheContextMenuFollowsTheFocusedRowAndActsOnTheWholeTree) {
    auto a = JunkHome::put(thumbs() / "a.png");
    auto b = JunkHome::put(thumbs() / "b.png");
    auto log = JunkHome::put(home->home / ".xsession-errors.old");
    orvtest::byName<QPushButton>(&*w, "btnSearch")->click();
    ASSERT_EQ(w->model()->rowCount(), 2);
    // With exactly two categories the log row is whichever row thumb is not: 0 gives 1, 1 gives 0.
    const int thumb = thumbRow(), logs = 1 - thumb;

    openMenu();
    EXPECT_EQ(orvtest::byName<QAction>(&*w, "HideCategories1")->text(), "Hide Categories &Panel");
    // The item keeps its caption but is not shown in this menu while the categories panel is
    // docked.
    EXPECT_FALSE(orvtest::byName<QAction>(&*w, "HideCategories1")->isVisible());
    EXPECT_EQ(orvtest::byName<QMenu>(&*w, "PopupMenu1")->defaultAction(),
              orvtest::byName<QAction>(&*w, "HideToolbar1"));

    // Unfold All expands both categories, not only the focused one.
    orvtest::byName<QAction>(&*w, "UnfoldAll1")->trigger();
    EXPECT_TRUE(orvtest::byName<QTreeView>(&*w, "vtJunkFiles")->isExpanded(at(thumb)));
    EXPECT_TRUE(orvtest::byName<QTreeView>(&*w, "vtJunkFiles")->isExpanded(at(logs)));
    // Which rows the location and repair items serve, by the focused row.
    struct Case {
        QModelIndex focus;
        bool fileItems;
    };
    // A category row disables the location and repair items; a file row, here the second
    // thumbnail, enables them.
    for (const Case& c : {Case{at(thumb), false}, Case{at(thumb, 1), true}, Case{at(logs), false}}) {
        clickRow(c.focus);
        openMenu();
        EXPECT_EQ(orvtest::byName<QAction>(&*w, "OpenLocation")->isEnabled(), c.fileItems)
            << c.focus.data().toString().toStdString();
        EXPECT_EQ(orvtest::byName<QAction>(&*w, "RepairSelected")->isEnabled(), c.fileItems)
            << c.focus.data().toString().toStdString();
    }
    orvtest::byName<QAction>(&*w, "FoldAll1")->trigger();
    EXPECT_FALSE(orvtest::byName<QTreeView>(&*w, "vtJunkFiles")->isExpanded(at(thumb)));

    // Select All and Uncheck All change every category and each of its files.
    orvtest::byName<QAction>(&*w, "Selectall1")->trigger();
    EXPECT_EQ(state(thumb), Qt::Checked);
    EXPECT_EQ(state(logs), Qt::Checked);
    orvtest::byName<QAction>(&*w, "Uncheckall1")->trigger();
    EXPECT_EQ(state(thumb), Qt::Unchecked);
    EXPECT_EQ(at(thumb, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);

    // "Repair Selected" with one file focused cleans every checked file of the tree.
    check(thumb, 0, true);
    check(logs, 0, true);
    orvtest::byName<QTreeView>(&*w, "vtJunkFiles")->expandAll();
    // Focus goes to b.png, the unchecked file, to show that focus does not choose what is cleaned.
    clickRow(at(thumb, 1));
    openMenu();
    dialogs->answer(ui::Yes);
    orvtest::byName<QAction>(&*w, "RepairSelected")->trigger();
    EXPECT_FALSE(fs::exists(a));
    EXPECT_TRUE(fs::exists(b)) << "unchecked, though focused";
    EXPECT_FALSE(fs::exists(log));
}

// The toolbar can be hidden from its own cross button or from the menu item, and a new scan shows
// it again.
TEST_F(JunkCommandsTest, TheToolbarHidesFromItsCrossAndTheMenuAndReturnsWithAScan) {
    EXPECT_TRUE(orvtest::byName<QWidget>(&*w, "pnlTop")->isVisible());
    // The cross hides the toolbar and updates the menu item's check and caption to match.
    orvtest::byName<QToolButton>(&*w, "Panel1")->click();
    EXPECT_FALSE(orvtest::byName<QWidget>(&*w, "pnlTop")->isVisible());
    EXPECT_FALSE(orvtest::byName<QAction>(&*w, "HideToolbar1")->isChecked());
    EXPECT_EQ(orvtest::byName<QAction>(&*w, "HideToolbar1")->text(), "&Show Toolbar");

    // Each trigger flips the toolbar and the item's caption between Show and Hide.
    orvtest::byName<QAction>(&*w, "HideToolbar1")->trigger();
    EXPECT_TRUE(orvtest::byName<QWidget>(&*w, "pnlTop")->isVisible());
    EXPECT_TRUE(orvtest::byName<QAction>(&*w, "HideToolbar1")->isChecked());
    EXPECT_EQ(orvtest::byName<QAction>(&*w, "HideToolbar1")->text(), "&Hide Toolbar");

    orvtest::byName<QAction>(&*w, "HideToolbar1")->trigger();
    EXPECT_FALSE(orvtest::byName<QWidget>(&*w, "pnlTop")->isVisible());
    // A scan always brings the toolbar back; the menu item keeps what the person chose.
    orvtest::byName<QPushButton>(&*w, "btnSearch")->click();
    // The scan shows the toolbar again, but the item stays unchecked as the person last set it.
    EXPECT_TRUE(orvtest::byName<QWidget>(&*w, "pnlTop")->isVisible());
    EXPECT_FALSE(orvtest::byName<QAction>(&*w, "HideToolbar1")->isChecked());
}

// How many pixels of a painted cell are clearly of a colour (anti-aliased edges aside).
int pixelsNear(const QImage& image, QColor colour) {
    // Each channel must lie within 60 of the target: for pure red, (210, 40, 30) counts, while
    // (180, 0, 0) does not, since its red is 75 away.
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            QColor c = image.pixelColor(x, y);
            // The comparison yields a bool, which adds 0 or 1 to the count.
            n += std::abs(c.red() - colour.red()) < 60 && std::abs(c.green() - colour.green()) < 60 &&
                 std::abs(c.blue() - colour.blue()) < 60;
        }
    return n;
}

// A category's size is painted in red under the mouse and in the link colour otherwise, and a
// selected category's texts are drawn bold.
TEST_F(JunkCommandsTest, ACategoryShowsItsSizeRedUnderTheMouseAndTurnsBoldWhenSelected) {
    JunkHome::put(thumbs() / "a.png", std::string(3000, 'a'));
    orvtest::byName<QPushButton>(&*w, "btnSearch")->click();
    ASSERT_EQ(thumbRow(), 0);
    QAbstractItemDelegate* delegate = orvtest::byName<QTreeView>(&*w, "vtJunkFiles")->itemDelegate();
    // Builds the style option the view would pass to its delegate, with the link colour fixed to
    // blue so the unhovered colour is known.
    auto option = [&](QStyle::State extra) {
        QStyleOptionViewItem o;
        o.initFrom(orvtest::byName<QTreeView>(&*w, "vtJunkFiles"));
        o.widget = orvtest::byName<QTreeView>(&*w, "vtJunkFiles");
        o.rect = QRect(0, 0, 360, 24);
        o.state = QStyle::State_Enabled | extra;
        o.palette.setColor(QPalette::Link, Qt::blue);
        return o;
    };
    struct Case {
        QStyle::State state;
        bool red;
    };
    for (Case c : {Case{QStyle::State_None, false}, Case{QStyle::State_MouseOver, true}}) {
        QImage image(360, 24, QImage::Format_RGB32);
        // A white background is far from both red and blue, so any matching pixel comes from the
        // delegate's text.
        image.fill(Qt::white);
        QPainter painter(&image);
        delegate->paint(&painter, option(c.state), at(0));
        painter.end();
        // Only the part right of the category name is checked, so only the size text is judged.
        const QImage tail = image.copy(120, 0, 240, 24); // right of "System"
        EXPECT_EQ(pixelsNear(tail, Qt::red) > 0, c.red) << "hovered: " << c.red;
        EXPECT_EQ(pixelsNear(tail, Qt::blue) > 0, !c.red) << "hovered: " << c.red;
    }
    // In the window: the row under the mouse shows it, the others do not.
    JunkHome::put(home->home / ".xsession-errors.old");
    orvtest::byName<QPushButton>(&*w, "btnSearch")->click();
    ASSERT_EQ(w->model()->rowCount(), 2);
    QTreeView* v = orvtest::byName<QTreeView>(&*w, "vtJunkFiles");
    // Grabs only the row's first cell from the live viewport, so the check sees what the view
    // itself painted.
    auto redInNameCell = [&](int row) {
        QRect cell = v->visualRect(at(row));
        return pixelsNear(v->viewport()->grab(cell).toImage(), Qt::red) > 0;
    };
    const QPointF over = v->visualRect(at(1)).center();
    // The old position (-1, -1) lies outside the viewport, so the event reads as the mouse
    // arriving over row 1.
    QHoverEvent hover(QEvent::HoverMove, over, over, QPointF(-1, -1));
    QCoreApplication::sendEvent(v->viewport(), &hover);
    pump(20);
    EXPECT_FALSE(redInNameCell(0));
    EXPECT_TRUE(redInNameCell(1));

    // Selected, a category's texts grow bold; a file row's never do.
    for (int column = 0; column < JunkTreeModel::ColumnCount - 1; ++column) {
        auto width = [&](const QModelIndex& i, QStyle::State s) {
            return delegate->sizeHint(option(s), i.siblingAtColumn(column)).width();
        };
        EXPECT_GT(width(at(0), QStyle::State_Selected), width(at(0), QStyle::State_None)) << column;
        // File rows keep the same width whether selected or not.
        EXPECT_EQ(width(at(0, 0), QStyle::State_Selected), width(at(0, 0), QStyle::State_None)) << column;
    }
}

// A selected category's size keeps the selection's text colour, never the link
// colour on a selection of the same blue.
TEST_F(JunkCommandsTest, ASelectedCategorysSizeIsReadableOnTheSelection) {
    // One 4096-byte file, so the category shows a size to paint.
    JunkHome::put(thumbs() / "a.png", std::string(4096, 'a'));
    orvtest::byName<QPushButton>(&*w, "btnSearch")->click();
    ASSERT_EQ(thumbRow(), 0);
    QStyleOptionViewItem o;
    o.initFrom(orvtest::byName<QTreeView>(&*w, "vtJunkFiles"));
    o.widget = orvtest::byName<QTreeView>(&*w, "vtJunkFiles");
    o.rect = QRect(0, 0, 360, 24);
    o.state = QStyle::State_Enabled | QStyle::State_Selected;
    o.palette.setColor(QPalette::Link, Qt::blue);
    // Highlight is the same blue as Link, so a size painted in the link colour would vanish into
    // the selection.
    o.palette.setColor(QPalette::Highlight, Qt::blue);
    // Yellow appears only if the size takes the selection's text colour, which the check below
    // looks for.
    o.palette.setColor(QPalette::HighlightedText, Qt::yellow);
    QImage image(360, 24, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    orvtest::byName<QTreeView>(&*w, "vtJunkFiles")->itemDelegate()->paint(&painter, o, at(0));
    painter.end();
    EXPECT_GT(pixelsNear(image.copy(120, 0, 240, 24), Qt::yellow), 0);
}

// The empty tree says how to begin; a new scan offers "Select All" again and the
// toolbar keeps its place whatever the toggle reads; file rows keep the file name
// in view (cut in the middle) with the whole path in the tooltip.
TEST_F(JunkCommandsTest, EmptyTreeHintToggleCaptionAndFileRows) {
    // A larger window gives the tree's viewport room to show its hint text.
    Main_f->resize(1200, 720);
    pump(20);
    // Counts pixels that differ from the background colour, which is sampled near the viewport's
    // bottom-left corner.
    auto inkIn = [&] {
        QImage image = orvtest::byName<QTreeView>(&*w, "vtJunkFiles")->viewport()->grab().toImage();
        return image.width() * image.height() - pixelsNear(image, image.pixelColor(1, image.height() - 2));
    };
    EXPECT_EQ(w->model()->rowCount(), 0);
    EXPECT_GT(inkIn(), 0) << "the empty tree shows its hint";

    // Two folders of 40 characters make the path too long for the name column, so it has to be
    // elided.
    const std::string deep =
        (thumbs() / std::string(40, 'd') / std::string(40, 'e') / "the-name.png").string();
    JunkHome::put(deep, std::string(4096, 'a'));
    orvtest::byName<QPushButton>(&*w, "btnSearch")->click();
    // Explore's position is recorded before the toggle changes its caption, to check that the
    // buttons do not move.
    const int explore = orvtest::byName<QToolButton>(&*w, "btnExplore")->x();
    orvtest::byName<QToolButton>(&*w, "btnToggle")->click();
    EXPECT_EQ(orvtest::byName<QToolButton>(&*w, "btnToggle")->text(), "Unselect All");
    EXPECT_EQ(orvtest::byName<QToolButton>(&*w, "btnExplore")->x(), explore) << "the toolbar does not shift";
    // A fresh scan resets the toggle to "Select All", unchecked, with the category unchecked.
    orvtest::byName<QPushButton>(&*w, "btnSearch")->click();
    EXPECT_EQ(orvtest::byName<QToolButton>(&*w, "btnToggle")->text(), "Select All");
    EXPECT_FALSE(orvtest::byName<QToolButton>(&*w, "btnToggle")->isChecked());
    EXPECT_EQ(state(thumbRow()), Qt::Unchecked);

    EXPECT_EQ(orvtest::byName<QTreeView>(&*w, "vtJunkFiles")->textElideMode(), Qt::ElideMiddle);
    // The tooltip holds the whole path that the cell shortens in the middle.
    EXPECT_EQ(at(thumbRow(), 0).data(Qt::ToolTipRole).toString().toStdString(), deep);
}

// The categories panel is a tool dock that can float clear of the toolbar, and its checks still
// decide what the next scan reads.
TEST_F(JunkCommandsTest, TheCategoriesFloatAboveTheWindowDockBackAndStillChooseTheScan) {
    Main_f->resize(1200, 720);
    QDockWidget* dock = orvtest::byName<QDockWidget>(&*w, "pnlDockLeft");
    ASSERT_TRUE(dynamic_cast<ui::ToolDock*>(dock)) << "docks, floats and docks back as every tool window";
    // Waits for the dock to settle at its 295-pixel width after the resize.
    ASSERT_TRUE(waitFor([&] { return dock->width() == 295; })) << dock->width();
    EXPECT_EQ(dock->widget(), page->categories());
    EXPECT_EQ(dock->windowTitle(), "Select categories to analyze");
    EXPECT_EQ(orvtest::byName<QMainWindow>(&*w, "dockSite")->dockWidgetArea(dock), Qt::LeftDockWidgetArea);

    // Floating turns the dock into its own window.
    dock->setFloating(true);
    pump(50);
    ASSERT_TRUE(dock->isWindow());
    // The toolbar rectangle is in global coordinates, the same frame as the floating dock's
    // geometry.
    const QRect toolbar(orvtest::byName<QWidget>(&*w, "pnlTop")->mapToGlobal(QPoint(0, 0)),
                        orvtest::byName<QWidget>(&*w, "pnlTop")->size());
    EXPECT_FALSE(dock->frameGeometry().intersects(toolbar)) << "the toolbar stays in view";

    // The scan still reads its checks.
    JunkHome::put(thumbs() / "a.png");
    JunkHome::put(home->home / ".xsession-errors.old");
    // Clicking the box unchecks Thumbnails, so the scan lists only the log category and the
    // Thumbnails row is absent.
    orvtest::byName<QCheckBox>(page->categories(), "cbThumb")->click();
    orvtest::byName<QPushButton>(&*w, "btnSearch")->click();
    EXPECT_EQ(w->model()->rowCount(), 1);
    EXPECT_EQ(thumbRow(), -1);

    // It goes and comes back with its page.
    Main_f->showPage(ui::PageId(TMain_f::About));
    EXPECT_FALSE(dock->isVisible());
    Main_f->showPage(ui::PageId(TMain_f::Junkfiles));
    EXPECT_TRUE(dock->isVisible());
    EXPECT_TRUE(dock->isFloating());

    // Once floating, the menu item keeps the same caption.
    openMenu();
    EXPECT_EQ(orvtest::byName<QAction>(&*w, "HideCategories1")->text(), "Hide Categories &Panel");
}

} // namespace
