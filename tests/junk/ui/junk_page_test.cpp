// The Junkfiles page as a person uses it, on a sandbox home: the categories,
// a scan with its rows, totals and tiles, checking, the clean to the Trash, and
// a running browser whose files are held back.
#include "junk_page_fixture.h"
#include "support/by_name.h"

#include "junk/categories.h"
#include "junk/ui/categories_form.h"
#include "junk/ui/junk_model.h"
#include "junk/ui/junk_page.h"
#include "junk/ui/virtual_form.h"
#include "platform/type_names.h"
#include "shell/helpers.h"
#include "shell/ui/styles.h"
#include "shell/ui/widgets.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QDockWidget>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

#include <cstdlib>
#include <filesystem>
#include <set>

namespace {

namespace fs = std::filesystem;
using orvtest::JunkHome;
using orvtest::JunkPageTest;

TEST_F(JunkPageTest, TheSuiteOpensOnTheCleanerWithItsCategoriesDocked) {
    ASSERT_NE(w, nullptr) << "the first visit creates the cleaner window";
    TfrmDock* dock = page->categories();
    EXPECT_TRUE(dock->isVisible());
    EXPECT_EQ(orvtest::byName<QTabWidget>(dock, "PageControl1")->tabText(0), "System");
    EXPECT_EQ(orvtest::byName<QTabWidget>(dock, "PageControl1")->tabText(1), "Applications");
    EXPECT_EQ(orvtest::byName<QTabWidget>(dock, "PageControl1")->currentIndex(), 0);
    // An empty model has no row 0, and the invalid index reads as an empty string.
    EXPECT_EQ(cell(0, 0), "") << "an empty tree";
    EXPECT_EQ(w->model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(),
              "Click \"Analyze\" to start");
    // Column 1, the type, stays hidden until a scan; the Analyze test shows it afterwards.
    EXPECT_TRUE(orvtest::byName<QTreeView>(&*w, "vtJunkFiles")->isColumnHidden(1));
    EXPECT_FALSE(orvtest::byName<QPushButton>(&*w, "btnCancel")->isEnabled());
    EXPECT_FALSE(orvtest::byName<ui::ClickLabel>(&*w, "lblFold")->isEnabled());

    // Only this system's categories, each usable.
    EXPECT_FALSE(dock->findChild<QCheckBox*>("cbTempIE"));
    // findChildren searches at any depth, so this covers every box under the dock.
    for (QCheckBox* box : dock->findChildren<QCheckBox*>())
        EXPECT_TRUE(box->isEnabled()) << box->objectName().toStdString();
    EXPECT_EQ(dock->findChild<QCheckBox*>("cbRecent")->text(), "Recent documents list");

    // The broken-shortcut box warns when checked, not when unchecked.
    QCheckBox* shortcuts = dock->findChild<QCheckBox*>("cbShortcuts");
    EXPECT_FALSE(shortcuts->isChecked());
    shortcuts->click();
    // The dialog double records each message; checking the box adds exactly one.
    ASSERT_EQ(dialogs->calls().size(), 1u);
    EXPECT_EQ(dialogs->calls()[0].caption, "About broken shortcuts");
    // Unchecking it asks nothing, so the count stays at one.
    shortcuts->click();
    EXPECT_EQ(dialogs->calls().size(), 1u);

    // A new QCloseEvent starts accepted, so a false result means the dock's handler ignored it.
    QCloseEvent close;
    QCoreApplication::sendEvent(dock, &close);
    EXPECT_FALSE(close.isAccepted()) << "the categories window never closes";
}

TEST_F(JunkPageTest, ChecksAreStoredExceptTheThreeThatAlwaysStartAsDefault) {
    TfrmDock* dock = page->categories();
    dock->findChild<QCheckBox*>("cbRecent")->setChecked(false);
    dock->findChild<QCheckBox*>("cbShortcuts")->setChecked(true);
    page->saveState();
    auto& storage = Main_f->settingsStorage();
    // Each default is the opposite of the expected value, so a missing key would fail the check.
    EXPECT_FALSE(storage.readBool("System", "cbRecent.Checked", true));
    EXPECT_TRUE(storage.readBool("System", "cbThumb.Checked", false));
    // Although it is checked, it is not written at all, so it starts each run from its default,
    // unchecked as the first test shows.
    EXPECT_FALSE(storage.hasKey("System", "cbShortcuts.Checked"));
    dock->findChild<QCheckBox*>("cbRecent")->setChecked(true);
    // Restoring puts the stored false back over the live true.
    page->restoreState();
    EXPECT_FALSE(dock->findChild<QCheckBox*>("cbRecent")->isChecked());
}

TEST_F(JunkPageTest, AnalyzeListsCategoriesWithTotalsAndTiles) {
    // Whole blocks, so length and disk use agree.
    JunkHome::put(home->cache / "thumbnails/normal/a.png", std::string(3 * 4096, 'a'));
    JunkHome::put(home->cache / "thumbnails/normal/b.png", std::string(2 * 4096, 'b'));
    JunkHome::put(home->home / ".xsession-errors.old", std::string(4096, 'x'));
    orvtest::byName<QToolButton>(&*w, "btnAnalyze2")->click();

    // One row for Thumbnails and one for the old session log.
    ASSERT_EQ(w->model()->rowCount(), 2);
    int thumbs = rowOf("Thumbnails");
    ASSERT_GE(thumbs, 0);
    // Column 0 of a group row names the tab, then its size and file count.
    EXPECT_EQ(cell(thumbs, 0), "System  (20 KB in 2 files)");
    EXPECT_EQ(cell(thumbs, 2), "20 KB can be freed");
    EXPECT_EQ(w->model()->rowCount(w->model()->index(thumbs, 0)), 2);
    EXPECT_TRUE(cell(thumbs, 0, 0).endsWith("/a.png"));
    // Child 0 is a.png: 12288 / 1024 = 12 KB.
    EXPECT_EQ(cell(thumbs, 2, 0), "12 KB");
    // Type and date are made when a row shows them.
    EXPECT_EQ(cell(thumbs, 1, 0).toStdString(), platform::shellTypeName("a.png"));
    EXPECT_FALSE(cell(thumbs, 3, 0).isEmpty());
    // The tooltip repeats the child count and the group's freeable size.
    EXPECT_EQ(w->model()->index(thumbs, 0).data(Qt::ToolTipRole).toString(),
              "Group has 2 items, 20 KB can be freed");
    EXPECT_EQ(orvtest::byName<QLabel>(&*w, "lblTotalSize")->text(), "24 KB can be freed");
    EXPECT_EQ(orvtest::byName<QLabel>(&*w, "lblTotalFiles")->text(), "3 Junk and Obsolete files");
    // The header leaves the start prompt once results exist; expanding a group turns it into
    // Category/Name further down.
    EXPECT_EQ(w->model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "Category");
    EXPECT_FALSE(orvtest::byName<QTreeView>(&*w, "vtJunkFiles")->isColumnHidden(1));
    EXPECT_TRUE(orvtest::byName<QTreeView>(&*w, "vtJunkFiles")->isColumnHidden(3))
        << "the date shows when a category is expanded";
    // With results shown, Fold is usable and Analyze is enabled again while Cancel is not.
    EXPECT_TRUE(orvtest::byName<ui::ClickLabel>(&*w, "lblFold")->isEnabled());
    EXPECT_TRUE(orvtest::byName<QToolButton>(&*w, "btnAnalyze2")->isEnabled());
    EXPECT_FALSE(orvtest::byName<QPushButton>(&*w, "btnCancel")->isEnabled());
    // tileIndex gives the tile number for a category name, and tileText reads the label with that
    // number.
    EXPECT_EQ(tileText(*w, junk::tileIndex("Thumbnails")), "Thumbnails 20 KB");
    EXPECT_EQ(tileText(*w, junk::tileIndex("Old logs")), "Old logs 4 KB");
    EXPECT_EQ(tileText(*w, junk::tileIndex("Opera")), "Opera") << "untouched tiles show the bare caption";

    orvtest::byName<QTreeView>(&*w, "vtJunkFiles")->expand(w->model()->index(thumbs, 0));
    EXPECT_FALSE(orvtest::byName<QTreeView>(&*w, "vtJunkFiles")->isColumnHidden(3));
    EXPECT_EQ(w->model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "Category/Name");

    // After switching to tiles, the button offers the detailed view back, and Delete is off in
    // this view.
    orvtest::byName<QToolButton>(&*w, "btnView")->click();
    EXPECT_EQ(orvtest::byName<QToolButton>(&*w, "btnView")->text(), "Detailed View");
    EXPECT_FALSE(orvtest::byName<QToolButton>(&*w, "btnDelete")->isEnabled());
}

TEST_F(JunkPageTest, NothingCheckedGivesAnEmptyResult) {
    // Unchecking every category makes the scan skip the thumbnail put below.
    for (QCheckBox* box : page->categories()->findChildren<QCheckBox*>())
        box->setChecked(false);
    JunkHome::put(home->cache / "thumbnails/normal/a.png");
    orvtest::byName<QPushButton>(&*w, "btnSearch")->click();
    EXPECT_EQ(w->model()->rowCount(), 0);
    EXPECT_EQ(orvtest::byName<QLabel>(&*w, "lblTotalSize")->text(), "0 KB can be freed");
    // With no files the count is left out, so the text opens with a space.
    EXPECT_EQ(orvtest::byName<QLabel>(&*w, "lblTotalFiles")->text(), " Junk and Obsolete files");
    EXPECT_FALSE(orvtest::byName<ui::ClickLabel>(&*w, "lblFold")->isEnabled());
    // Delete on an empty list only explains how to start a search.
    orvtest::byName<QToolButton>(&*w, "btnDelete")->click();
    EXPECT_EQ(dialogs->lastText(),
              "There are no items in the list. Click the \"Analyze\" button to start a new search");
}

TEST_F(JunkPageTest, CheckedFilesGoToTheTrashAndTheRowsFollow) {
    auto a = JunkHome::put(home->cache / "thumbnails/normal/a.png", std::string(3 * 4096, 'a'));
    auto b = JunkHome::put(home->cache / "thumbnails/normal/b.png", std::string(2 * 4096, 'b'));
    auto log = JunkHome::put(home->home / ".xsession-errors.old", std::string(4096, 'x'));
    orvtest::byName<QPushButton>(&*w, "btnSearch")->click();
    int thumbs = rowOf("Thumbnails");
    ASSERT_GE(thumbs, 0);

    // Checking the group checks both children; unchecking child 1 then leaves the group partly
    // checked.
    check(thumbs, -1, true);
    EXPECT_EQ(state(thumbs), Qt::Checked);
    check(thumbs, 1, false);
    EXPECT_EQ(state(thumbs), Qt::PartiallyChecked);

    // Answers are queued for the coming questions; No to the confirmation leaves every file where
    // it is.
    dialogs->answer(ui::No);
    orvtest::byName<QToolButton>(&*w, "btnDelete")->click();
    EXPECT_TRUE(fs::exists(a)) << "No keeps everything";

    dialogs->answer(ui::Yes);
    orvtest::byName<QToolButton>(&*w, "btnDelete")->click();
    // Only child 0, a.png, was still checked; b.png was unchecked and the log row never was
    // checked.
    EXPECT_FALSE(fs::exists(a));
    EXPECT_TRUE(fs::exists(b));
    EXPECT_TRUE(fs::exists(log));
    // The Trash sits under the sandbox's data folder, so the move stays inside the sandbox.
    EXPECT_TRUE(fs::exists(home->data / "Trash/files/a.png"));
    EXPECT_TRUE(dialogs->lastText().contains("moved to the Trash")) << dialogs->lastText().toStdString();
    EXPECT_TRUE(dialogs->lastText().contains("until the Trash is emptied"));
    thumbs = rowOf("Thumbnails");
    ASSERT_GE(thumbs, 0);
    EXPECT_EQ(w->model()->rowCount(w->model()->index(thumbs, 0)), 1);
    // Only b.png is left: 8192 bytes, 8 KB.
    EXPECT_EQ(cell(thumbs, 0), "System  (8 KB in 1 files)");
    EXPECT_EQ(w->model()->index(thumbs, 0).data(Qt::ToolTipRole).toString(),
              "Group has 1 items, 20 KB can be freed")
        << "the hint keeps the scan's byte total";
    EXPECT_EQ(orvtest::byName<QLabel>(&*w, "lblTotalFiles")->text(), "2 Junk and Obsolete files");
    // b.png and the log remain: 8 + 4 = 12 KB over 2 files.
    EXPECT_EQ(orvtest::byName<QLabel>(&*w, "lblTotalSize")->text(), "12 KB can be freed");
}

TEST_F(JunkPageTest, ARunningBrowserKeepsItsFilesAndCanBeClosedFromThePanel) {
    auto profile = home->chromeProfile();
    auto cache = JunkHome::put(home->cache / "google-chrome/Default/Cache/Cache_Data/f_000001", "cache");
    auto log = JunkHome::put(home->home / ".xsession-errors.old", "log");
    // The fake process list reports pid 4242 running under the name chrome.
    services.processes().list = {{4242, "chrome"}};
    orvtest::byName<QPushButton>(&*w, "btnSearch")->click();
    // Select All checks every row, and the button then offers the opposite.
    orvtest::byName<QToolButton>(&*w, "btnToggle")->click();
    EXPECT_EQ(orvtest::byName<QToolButton>(&*w, "btnToggle")->text(), "Unselect All");

    dialogs->answer(ui::Yes);
    orvtest::byName<QToolButton>(&*w, "btnDelete")->click();
    // The clean goes on; only the running browser's files are held back and named in the report.
    EXPECT_TRUE(fs::exists(cache)) << "Chrome is running";
    EXPECT_FALSE(fs::exists(log));
    EXPECT_TRUE(dialogs->lastText().contains("Google Chrome: Cache"));
    EXPECT_FALSE(orvtest::byName<QWidget>(&*w, "pnlBrowsers")->isHidden());
    // The panel lists the browser once, with its pid in column 2.
    ASSERT_EQ(orvtest::byName<QTreeWidget>(&*w, "ListView1")->topLevelItemCount(), 1);
    EXPECT_EQ(orvtest::byName<QTreeWidget>(&*w, "ListView1")->topLevelItem(0)->text(0), "Google Chrome");
    EXPECT_EQ(orvtest::byName<QTreeWidget>(&*w, "ListView1")->topLevelItem(0)->text(2), "4242");

    // Closing with nothing checked only asks the person to check a program.
    orvtest::byName<QPushButton>(&*w, "Button1")->click();
    EXPECT_EQ(dialogs->lastText(), "Please select programs to close by checking the appropriate box");
    orvtest::byName<QPushButton>(&*w, "btnCheckAll")->click();
    EXPECT_EQ(orvtest::byName<QPushButton>(&*w, "btnCheckAll")->text(), "UnCheck All");
    // With the row checked, the pid is signalled through the fake services and the row leaves the
    // list.
    orvtest::byName<QPushButton>(&*w, "Button1")->click();
    EXPECT_EQ(services.processes().terminated, std::vector<int>{4242});
    EXPECT_EQ(orvtest::byName<QTreeWidget>(&*w, "ListView1")->topLevelItemCount(), 0);

    // Closed now: the same clean takes its files.
    dialogs->answer(ui::Yes);
    orvtest::byName<QToolButton>(&*w, "btnDelete")->click();
    EXPECT_FALSE(fs::exists(cache));
    orvtest::byName<QPushButton>(&*w, "btnClose")->click();
    EXPECT_TRUE(orvtest::byName<QWidget>(&*w, "pnlBrowsers")->isHidden());
}

// Emptying the Trash is asked apart, with its size: No keeps the Trash as it is
// and cleans the rest; Yes deletes its items for good.
TEST_F(JunkPageTest, EmptyingTheTrashIsAskedApart) {
    // 4096 bytes in the Trash: one item of 4 KB.
    auto trashed = JunkHome::put(home->data / "Trash/files/old.txt", std::string(4096, 'o'));
    auto log = JunkHome::put(home->home / ".xsession-errors.old", "log");
    // Ticked here so the scan includes the Trash.
    orvtest::byName<QCheckBox>(page->categories(), "cbTrash")->setChecked(true);
    orvtest::byName<QPushButton>(&*w, "btnSearch")->click();
    orvtest::byName<QToolButton>(&*w, "btnToggle")->click();

    // Two answers in order: Yes to the clean, No to emptying the Trash.
    dialogs->answer(ui::Yes);
    dialogs->answer(ui::No);
    orvtest::byName<QToolButton>(&*w, "btnDelete")->click();
    // The Trash question is second to last, followed by the report, so it is read from there.
    EXPECT_TRUE(dialogs->calls()[dialogs->calls().size() - 2].text.contains(
        "Empty the Trash? Its 1 checked items (4 KB)"));
    EXPECT_TRUE(fs::exists(trashed));
    // Refusing the Trash still cleans the log.
    EXPECT_FALSE(fs::exists(log));

    // A fresh scan lists the Trash again before the second round.
    orvtest::byName<QPushButton>(&*w, "btnSearch")->click();
    orvtest::byName<QToolButton>(&*w, "btnToggle")->click();
    // Yes to both questions this time.
    dialogs->answer(ui::Yes);
    dialogs->answer(ui::Yes);
    orvtest::byName<QToolButton>(&*w, "btnDelete")->click();
    EXPECT_FALSE(fs::exists(trashed));
    EXPECT_FALSE(fs::exists(home->data / "Trash/files/old.txt")) << "not put back into the Trash";
    // Emptying the Trash reports the deletion as permanent.
    EXPECT_TRUE(dialogs->lastText().contains("deleted for good")) << dialogs->lastText().toStdString();
}

// With "Don't show this message again" ticked the panel never shows, and a browser
// closed after one clean no longer holds its files back at the next.
TEST_F(JunkPageTest, ABrowserClosedSinceTheLastCleanNoLongerHoldsItsFilesBack) {
    home->chromeProfile();
    auto cache = JunkHome::put(home->cache / "google-chrome/Default/Cache/Cache_Data/f_000001", "cache");
    // Ticking this box keeps the browser panel hidden even with Chrome running.
    orvtest::byName<QCheckBox>(&*w, "cbDontShow")->setChecked(true);
    services.processes().list = {{4242, "chrome"}};
    orvtest::byName<QPushButton>(&*w, "btnSearch")->click();
    orvtest::byName<QToolButton>(&*w, "btnToggle")->click();
    dialogs->answer(ui::Yes);
    orvtest::byName<QToolButton>(&*w, "btnDelete")->click();
    EXPECT_TRUE(fs::exists(cache)) << "Chrome is running";
    EXPECT_TRUE(orvtest::byName<QWidget>(&*w, "pnlBrowsers")->isHidden());

    services.processes().list.clear(); // the person closed Chrome
    // With no new scan, the second clean sees no running browser and takes the cache.
    dialogs->answer(ui::Yes);
    orvtest::byName<QToolButton>(&*w, "btnDelete")->click();
    EXPECT_FALSE(fs::exists(cache));
    EXPECT_FALSE(dialogs->lastText().contains("still running")) << dialogs->lastText().toStdString();
    EXPECT_EQ(orvtest::byName<QTreeWidget>(&*w, "ListView1")->topLevelItemCount(), 0)
        << "the panel no longer lists it";
}

// The browser listed in the panel exits and another program gets its pid before
// "Close checked applications": that program is never signalled.
TEST_F(JunkPageTest, ClosingABrowserWhosePidNowRunsAnotherProgramSignalsNothing) {
    home->chromeProfile();
    JunkHome::put(home->cache / "google-chrome/Default/Cache/Cache_Data/f_000001", "cache");
    // This entry also gives a program path and a fourth value. Below, both change along with the
    // name while the pid stays 4242.
    services.processes().list = {{4242, "chrome", "/opt/google/chrome/chrome", 1000}};
    orvtest::byName<QPushButton>(&*w, "btnSearch")->click();
    orvtest::byName<QToolButton>(&*w, "btnToggle")->click();
    dialogs->answer(ui::Yes);
    orvtest::byName<QToolButton>(&*w, "btnDelete")->click();
    ASSERT_EQ(orvtest::byName<QTreeWidget>(&*w, "ListView1")->topLevelItemCount(), 1);

    // Same pid, now another program.
    services.processes().list = {{4242, "bash", "/usr/bin/bash", 5000}};
    orvtest::byName<QPushButton>(&*w, "btnCheckAll")->click();
    orvtest::byName<QPushButton>(&*w, "Button1")->click();
    // Matching the pid alone is not enough: nothing is signalled.
    EXPECT_TRUE(services.processes().terminated.empty());
    EXPECT_EQ(orvtest::byName<QTreeWidget>(&*w, "ListView1")->topLevelItemCount(), 0)
        << "the browser is no longer running";
    // Nor does the report count this as a failed close.
    EXPECT_FALSE(dialogs->lastText().contains("could not be closed"));
}

TEST_F(JunkPageTest, DeepScanWithoutTypesSaysSoAndListsNothingOfHome) {
    JunkHome::put(home->home / "docs/old.bak", "b");
    JunkHome::age(home->home / "docs/old.bak");
    // Clearing the type list leaves the deep scan nothing to look for.
    byName<QListWidget>(Main_f, "jvDeepScanCB")->clear();
    orvtest::byName<QAction>(&*w, "DeepScanEntiredrive1")->trigger();
    EXPECT_TRUE(dialogs->calls().back().text.contains("No file type is checked"));
    // No row may carry the deep scan's heading in its type column.
    for (int r = 0; r < w->model()->rowCount(); ++r)
        EXPECT_NE(cell(r, 1), "Junk and Obsolete files");
}

// Pictures for the README and for looking at a change: set ORV_SCREENSHOT_DIR
// to write them; without it the test is skipped.
TEST_F(JunkPageTest, InVerlaneDarkATickedBoxShowsItsFrameAndMark) {
    // The box's indicator as drawn: the frame's colour and the white mark inside it.
    auto indicatorColours = [](QCheckBox* box) {
        // The option takes the box's current state and style, so the rectangle matches how it is
        // drawn.
        QStyleOptionButton option;
        option.initFrom(box);
        // The indicator's rectangle is in the box's own coordinates, and only that part is
        // grabbed.
        const QRect r = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
        const QImage image = box->grab(r).toImage();
        // The set keeps distinct colours only, so a check asks whether a colour appears anywhere
        // in the indicator.
        std::set<QRgb> colours;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                colours.insert(image.pixelColor(x, y).rgb());
        return colours;
    };
    ui::applyStyle("Verlane Dark");
    QCheckBox* box = page->categories()->findChild<QCheckBox*>("cbThumb");
    ASSERT_TRUE(box);
    box->setChecked(true);
    // Pumping lets the style change and the new state repaint before the grab.
    pump(20);
    auto ticked = indicatorColours(box);
    EXPECT_TRUE(ticked.count(QColor("#6ea8ff").rgb())) << "the frame";
    EXPECT_TRUE(ticked.count(QColor(Qt::white).rgb())) << "the mark";
    box->setTristate(true);
    box->setCheckState(Qt::PartiallyChecked);
    pump(20);
    EXPECT_TRUE(indicatorColours(box).count(QColor(Qt::white).rgb())) << "the partly ticked mark";
    // Back to two states and the first style name, so later tests start from the default look.
    box->setTristate(false);
    ui::applyStyle(ui::styleNames().first());
}

TEST_F(JunkPageTest, ScreenshotsInEveryStyle) {
    QString dir = qEnvironmentVariable("ORV_SCREENSHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "set ORV_SCREENSHOT_DIR to write screenshots";
    QDir().mkpath(dir);
    // Twelve 40000-byte thumbnails, a large session log, Chrome history and cache, and a
    // recent-documents file fill the rows for the pictures.
    for (int i = 0; i < 12; ++i)
        JunkHome::put(home->cache / "thumbnails/normal" / (std::to_string(i) + "f3a9c.png"),
                      std::string(40000, 't'));
    JunkHome::put(home->home / ".xsession-errors.old", std::string(90000, 'x'));
    auto profile = home->chromeProfile();
    JunkHome::put(profile / "History", std::string(300000, 'h'));
    for (int i = 0; i < 5; ++i)
        JunkHome::put(home->cache / "google-chrome/Default/Cache/Cache_Data" /
                          ("f_00000" + std::to_string(i)),
                      std::string(120000, 'c'));
    JunkHome::put(home->data / "recently-used.xbel", "<bookmark " + std::string(5000, 'r'));
    // A fixed window size gives every picture the same dimensions.
    Main_f->resize(1200, 720);
    for (const QString& style : ui::styleNames()) {
        ui::applyStyle(style);
        pump(50);
        // The style name's last word, lowercased, names the files: "Verlane Dark" gives "dark".
        QString suffix = style.section(' ', -1).toLower();
        // First pass: the categories view before any scan, once per style.
        ASSERT_TRUE(Main_f->grab().save(QString("%1/junk-categories-%2.png").arg(dir, suffix)));
    }
    for (const QString& style : ui::styleNames()) {
        ui::applyStyle(style);
        QString suffix = style.section(' ', -1).toLower();
        // Second pass: a scan, the Thumbnails group expanded with children 0 and 2 checked, then
        // the tile view.
        orvtest::byName<QToolButton>(&*w, "btnAnalyze2")->click();
        orvtest::byName<QTreeView>(&*w, "vtJunkFiles")->expand(w->model()->index(rowOf("Thumbnails"), 0));
        check(rowOf("Thumbnails"), 0, true);
        check(rowOf("Thumbnails"), 2, true);
        pump(50);
        ASSERT_TRUE(Main_f->grab().save(QString("%1/junk-results-%2.png").arg(dir, suffix)));
        orvtest::byName<QToolButton>(&*w, "btnView")->click();
        pump(50);
        ASSERT_TRUE(Main_f->grab().save(QString("%1/junk-tiles-%2.png").arg(dir, suffix)));
        // Back to the detailed view, so the next style starts from the same view.
        orvtest::byName<QToolButton>(&*w, "btnView")->click();
    }
    ui::applyStyle(ui::styleNames().first());
    // The dock is floated to picture it on its own, then docked again.
    orvtest::byName<QDockWidget>(&*w, "pnlDockLeft")->setFloating(true);
    pump(100);
    ASSERT_TRUE(
        orvtest::byName<QDockWidget>(&*w, "pnlDockLeft")->grab().save(dir + "/junk-categories-floating.png"));
    orvtest::byName<QDockWidget>(&*w, "pnlDockLeft")->setFloating(false);
}

} // namespace
