// Searching inside archives and exporting an archive's contents, as a person
// does it on the Zip file Manager page: Analyze a folder, open the "Search"
// window, search, cancel; open an archive and export its list.
#include "../zip_of_names.h"
#include "support/by_name.h"
#include "zip_page_fixture.h"

#include "components/zip/zip_master.h"
#include "shell/data_folders.h"
#include "shell/ui/styles.h"
#include "zipmanager/catalogue.h"
#include "zipmanager/ui/locate_panel.h"
#include "zipmanager/ui/search_dialog.h"
#include "zipmanager/ui/zip_contents_model.h"
#include "zipmanager/ui/zip_manager_page.h"
#include "zipmanager/ui/zip_search_window.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QIcon>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>
#include <QTreeWidget>

#include <map>
#include <set>

namespace {

using orvtest::byName;
namespace fs = std::filesystem;
using orvtest::MainWindowTest;
using zipmanager::ui::TZipSearch_f;
using zipmanager::ui::ZipContentsModel;
using zipmanager::ui::ZipManagerPage;

// Unlike ZipManagerPageTest, SetUp builds its archives from lists of names. one.zip holds a.txt,
// docs/a.txt, docs/A.TXT and b.txt; two.zip holds deep/a.txt and c.txt; bad.zip is not an archive.
// SetUp calls MainWindowTest::SetUp directly, so the fixture's own archives are never made.
class ZipSearchTest : public orvtest::ZipPageShellTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        makeZip("tree/one.zip", {"a.txt", "docs/a.txt", "docs/A.TXT", "b.txt"});
        makeZip("tree/sub/two.zip", {"deep/a.txt", "c.txt"});
        sandbox.writeFile("tree/sub/bad.zip", "no archive here");
        ASSERT_NO_FATAL_FAILURE(showPage());
    }

    // Returns what makeZipOfNames returns; one test later passes it to ZipMaster::setZipFileName
    // as the archive's file name.
    std::string makeZip(const std::string& relative, const std::vector<std::string>& names) {
        return orvtest::makeZipOfNames(sandbox, relative, names);
    }

    QString path(const std::string& relative) const {
        return QString::fromStdString((sandbox.work() / relative).string());
    }

    void analyze(const std::string& folder) {
        page->searchDialog()->setFolder(path(folder));
        byName<QPushButton>(page->searchDialog(), "btnSearch")->click();
    }

    // Uses EXPECT rather than ASSERT because the helper returns a value; callers ASSERT_NE on the
    // null it gives when the window is missing.
    TZipSearch_f* openSearch() {
        byName<QPushButton>(page, "btnSearchArchives")->click();
        TZipSearch_f* window = Main_f->findChild<TZipSearch_f*>("TZipSearch_f");
        EXPECT_TRUE(window && window->isVisible());
        return window;
    }

    static int rowCount(const TZipSearch_f* window) {
        return byName<QTableView>(window, "lvSearch")->model()->rowCount();
    }
    // The text of a cell of the result list.
    static QString cell(const TZipSearch_f* window, int row, int column) {
        return byName<QTableView>(window, "lvSearch")->model()->index(row, column).data().toString();
    }
    // What the result list shows: file name, archive and folder of each row.
    static QStringList rows(const TZipSearch_f* window) {
        // Folder cells begin with a space, and root entries have an empty folder. Root rows
        // therefore read "a.txt | <archive> |", and others read "a.txt | <archive> | docs/".
        QStringList out;
        for (int i = 0; i < rowCount(window); ++i)
            out << cell(window, i, TZipSearch_f::FileName) + " | " + cell(window, i, TZipSearch_f::ZipFile) +
                       " |" + cell(window, i, TZipSearch_f::Folder);
        return out;
    }
};

// With no list analyzed, the button only reports the empty list, and no search window is created.
TEST_F(ZipSearchTest, WithoutAListTheSearchWindowSaysSo) {
    byName<QPushButton>(page, "btnSearchArchives")->click();
    EXPECT_EQ(dialogs->lastText(),
              "Archive list empty. Please load list from \"Places\" or start new search");
    EXPECT_EQ(Main_f->findChild<TZipSearch_f*>("TZipSearch_f"), nullptr);
}

TEST_F(ZipSearchTest, FindsNamesByTheOptionsAndCountsArchivesThatCouldNotBeRead) {
    analyze("tree");
    TZipSearch_f* window = openSearch();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(byName<QTableView>(window, "lvSearch")->isVisible());
    // Searching with an empty field only reports it.
    byName<QPushButton>(window, "btnSearch")->click();
    EXPECT_EQ(dialogs->lastText(), "Search field empty. Nothing to do");

    // A case-sensitive whole word "a.txt" gives three hits and misses docs/A.TXT, which the
    // insensitive search adds. The substring "C.T" matches c.txt only without case. Rows come in
    // archive order, one.zip before two.zip.
    struct Case {
        const char* text;
        bool caseSensitive, wholeWord;
        QStringList expected;
    };
    const QString one = path("tree/one.zip"), two = path("tree/sub/two.zip");
    const Case cases[] = {
        {"a.txt",
         true,
         true,
         {"a.txt | " + one + " |", "a.txt | " + one + " | docs/", "a.txt | " + two + " | deep/"}},
        {"a.txt",
         false,
         true,
         {"a.txt | " + one + " |", "a.txt | " + one + " | docs/", "A.TXT | " + one + " | docs/",
          "a.txt | " + two + " | deep/"}},
        {"C.T", false, false, {"c.txt | " + two + " |"}},
        {"C.T", true, false, {}},
        {"docs", false, false, {}}, // folder names are not file names
    };
    for (const Case& c : cases) {
        byName<QLineEdit>(window, "cbSearch")->setText(c.text);
        byName<QCheckBox>(window, "cbCase")->setChecked(c.caseSensitive);
        byName<QCheckBox>(window, "cbWord")->setChecked(c.wholeWord);
        byName<QPushButton>(window, "btnSearch")->click();
        EXPECT_EQ(rows(window), c.expected) << c.text;
        // Whatever the hits, the status counts the two archives read and bad.zip as the one that
        // could not be read.
        EXPECT_TRUE(byName<QLabel>(window, "StatusBar1")
                        ->text()
                        .endsWith("in 2 archives. 1 archives could not be read."))
            << byName<QLabel>(window, "StatusBar1")->text().toStdString();
        // While a search runs, the title names the archive being read; after it finishes, the
        // title must be "Search" again.
        EXPECT_EQ(window->windowTitle(), "Search");
    }
    EXPECT_TRUE(byName<QTableView>(window, "lvSearch")->isVisible());

    // The result list's menu: open the archive of a row, clear rows, and closing empties the list.
    byName<QLineEdit>(window, "cbSearch")->setText("a.txt");
    byName<QPushButton>(window, "btnSearch")->click();
    ASSERT_EQ(rowCount(window), 4);
    byName<QTableView>(window, "lvSearch")
        ->setCurrentIndex(byName<QTableView>(window, "lvSearch")->model()->index(3, 0));
    // Opening a row's archive goes through opened(), which must end with two.zip's URL.
    window->openSelectedArchive();
    ASSERT_FALSE(opened().empty());
    EXPECT_EQ(opened().back(), QUrl::fromLocalFile(two));
    window->clearSelected();
    EXPECT_EQ(rowCount(window), 3);
    window->clearAll();
    EXPECT_EQ(rowCount(window), 0);
    // The list is filled again before Close, so the empty list afterwards comes from closing, not
    // from clearAll.
    byName<QPushButton>(window, "btnSearch")->click();
    byName<QPushButton>(window, "btnClose")->click();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(rowCount(window), 0);
}

// Two lists are put in Places; tree is analyzed last, so it is the list the window searches by
// default.
TEST_F(ZipSearchTest, ScopeFromSelectionTheWholeTreeOrEveryPlace) {
    makeZip("other/three.zip", {"a.txt"});
    analyze("other"); // a second list in Places
    analyze("tree");
    TZipSearch_f* window = openSearch();
    ASSERT_NE(window, nullptr);
    byName<QLineEdit>(window, "cbSearch")->setText("a.txt");
    byName<QCheckBox>(window, "cbWord")->setChecked(true);
    auto archivesFound = [&] {
        QStringList out;
        for (int i = 0; i < rowCount(window); ++i)
            out << cell(window, i, TZipSearch_f::ZipFile);
        out.removeDuplicates();
        return out;
    };
    // From the section of tree/sub/ on: two.zip and the unreadable bad.zip, not one.zip.
    QTreeWidgetItem* subSection = byName<QTreeWidget>(window, "tvCab")->topLevelItem(0)->child(1);
    byName<QTreeWidget>(window, "tvCab")->setCurrentItem(subSection);
    byName<QRadioButton>(window, "rbSelection")->setChecked(true);
    byName<QPushButton>(window, "btnSearch")->click();
    // Only two.zip has hits in that section; bad.zip is counted as unreadable, not as one of the
    // archives searched.
    EXPECT_EQ(archivesFound(), QStringList{path("tree/sub/two.zip")});
    EXPECT_TRUE(byName<QLabel>(window, "StatusBar1")
                    ->text()
                    .endsWith("in 1 archives. 1 archives could not be read."));

    byName<QRadioButton>(window, "rbEntire")->setChecked(true);
    byName<QPushButton>(window, "btnSearch")->click();
    EXPECT_EQ(archivesFound(), (QStringList{path("tree/one.zip"), path("tree/sub/two.zip")}));

    // All places also reaches other/three.zip, which the expected order lists first.
    byName<QRadioButton>(window, "rbAllPlaces")->setChecked(true);
    byName<QPushButton>(window, "btnSearch")->click();
    EXPECT_EQ(archivesFound(),
              (QStringList{path("other/three.zip"), path("tree/one.zip"), path("tree/sub/two.zip")}));
}

TEST_F(ZipSearchTest, CancelStopsInsideTheArchiveBeingRead) {
    // 3000 entries make big.zip slow enough to read that the watch can cancel while inside it.
    std::vector<std::string> many;
    for (int i = 0; i < 3000; ++i)
        many.push_back("f" + std::to_string(i) + ".txt");
    makeZip("big/big.zip", many);
    makeZip("big/sub/after.zip", {"g.txt"});
    analyze("big");
    TZipSearch_f* window = openSearch();
    ASSERT_NE(window, nullptr);
    byName<QLineEdit>(window, "cbSearch")->setText(".txt");
    // Cancel as soon as the window names the large archive as the one being read.
    QTimer watch;
    // A zero-interval timer fires on each pass of the event loop during the blocking search. It
    // clicks Cancel only once the title names big.zip and Cancel is enabled.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (window->windowTitle() == path("big/big.zip") &&
            byName<QPushButton>(window, "btnCancel")->isEnabled())
            byName<QPushButton>(window, "btnCancel")->click();
    });
    watch.start(0);
    byName<QPushButton>(window, "btnSearch")->click();
    watch.stop();
    const int found = rowCount(window);
    // Some but not all of the 3000 names are found, all from big.zip, so the search stopped before
    // reaching big/sub/after.zip.
    EXPECT_GT(found, 0);
    EXPECT_LT(found, 3000);
    for (int i = 0; i < found; ++i)
        EXPECT_EQ(cell(window, i, TZipSearch_f::ZipFile), path("big/big.zip"));
    EXPECT_TRUE(byName<QLabel>(window, "StatusBar1")->text().endsWith("Search cancelled."))
        << byName<QLabel>(window, "StatusBar1")->text().toStdString();
    EXPECT_TRUE(byName<QPushButton>(window, "btnSearch")->isEnabled());
    EXPECT_FALSE(byName<QPushButton>(window, "btnCancel")->isEnabled());
    byName<QPushButton>(window, "btnSearch")->click();
    // With the watch stopped, the full search finds 3000 names plus g.txt from after.zip, which is
    // 3001 rows.
    EXPECT_EQ(rowCount(window), 3001);
    // Closed and opened again: nothing of the last search is left, its status line neither.
    window->close();
    window = openSearch();
    EXPECT_EQ(rowCount(window), 0);
    EXPECT_EQ(byName<QLabel>(window, "StatusBar1")->text(), "");
}

// More rows than a widget per row could hold well: every cell of a row as the person reads it, the
// final count, and "Clear seleted" on scattered and adjacent rows keeping the others in their order.
TEST_F(ZipSearchTest, ListsTwelveThousandHitsAndClearsTheSelectedOnes) {
    // Names cycle through folders d0 to d3, so i = 5 gives "d1/hit5.txt"; other.log is the one
    // entry that "HIT" must not match.
    std::vector<std::string> names;
    for (int i = 0; i < 12000; ++i)
        names.push_back("d" + std::to_string(i % 4) + "/hit" + std::to_string(i) + ".txt");
    names.push_back("other.log");
    const std::string archive = makeZip("many/many.zip", names);
    analyze("many");
    TZipSearch_f* window = openSearch();
    ASSERT_NE(window, nullptr);
    byName<QLineEdit>(window, "cbSearch")->setText("HIT");
    byName<QPushButton>(window, "btnSearch")->click();
    EXPECT_EQ(byName<QLabel>(window, "StatusBar1")->text(), "12000 files found in 1 archives.");
    ASSERT_EQ(rowCount(window), 12000);
    EXPECT_TRUE(byName<QTableView>(window, "lvSearch")->isVisible());

    // Reads the archive directly to compare sizes. The map's pointers point into z.entries() and
    // stay usable while z is left unchanged.
    zip::ZipMaster z;
    ASSERT_FALSE(z.setZipFileName(archive));
    std::map<QString, const zip::ZipEntry*> stored;
    for (const zip::ZipEntry& e : z.entries())
        stored[QString::fromStdString(e.FileName)] = &e;
    std::set<QString> listed;
    for (int r = 0; r < rowCount(window); ++r) {
        const QString name = cell(window, r, TZipSearch_f::FileName);
        const QString folder = cell(window, r, TZipSearch_f::Folder);
        // The folder cell is " dN/"; dropping its leading space and appending the name gives the
        // stored entry name.
        ASSERT_TRUE(folder.startsWith(" d") && folder.endsWith('/')) << folder.toStdString();
        const auto it = stored.find(folder.mid(1) + name);
        ASSERT_NE(it, stored.end()) << name.toStdString();
        listed.insert(it->first);
        const zip::ZipEntry& e = *it->second;
        // The files hold "content of NAME".
        EXPECT_EQ(cell(window, r, TZipSearch_f::Uncompressed),
                  QString::number(std::string("content of ").size() + e.FileName.size()));
        EXPECT_EQ(cell(window, r, TZipSearch_f::Compressed), QString::number(e.CompressedSize));
        EXPECT_EQ(cell(window, r, TZipSearch_f::ZipFile), path("many/many.zip"));
        // Only every 3000th row (0, 3000, 6000, 9000) gets the slower checks: ratio, date, icon
        // and tooltip.
        if (r % 3000 == 0) {
            EXPECT_TRUE(cell(window, r, TZipSearch_f::Ratio).endsWith('%'));
            EXPECT_FALSE(cell(window, r, TZipSearch_f::Modified).isEmpty());
            const QModelIndex first =
                byName<QTableView>(window, "lvSearch")->model()->index(r, TZipSearch_f::FileName);
            EXPECT_FALSE(first.data(Qt::DecorationRole).value<QIcon>().isNull());
            EXPECT_EQ(byName<QTableView>(window, "lvSearch")
                          ->model()
                          ->index(r, TZipSearch_f::ZipFile)
                          .data(Qt::ToolTipRole),
                      path("many/many.zip"));
        }
    }
    // The set holding 12000 names means no entry was listed twice.
    EXPECT_EQ(listed.size(), 12000u); // each hit once

    // Clears the selected rows and checks that exactly the others stay, in their order.
    auto clearRows = [&](const std::vector<int>& chosen) {
        const QStringList before = rows(window);
        QStringList expected;
        for (int r = 0; r < before.size(); ++r)
            if (std::find(chosen.begin(), chosen.end(), r) == chosen.end()) expected << before[r];
        QItemSelection selection;
        for (int r : chosen)
            selection.select(byName<QTableView>(window, "lvSearch")->model()->index(r, 0),
                             byName<QTableView>(window, "lvSearch")->model()->index(r, 0));
        byName<QTableView>(window, "lvSearch")
            ->selectionModel()
            ->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        window->clearSelected();
        EXPECT_EQ(rows(window), expected);
    };
    // Rows 5, 102, … up to 11936, which makes 124 separate rows.
    std::vector<int> scattered; // more runs than are removed one by one
    for (int r = 5; r < 12000; r += 97)
        scattered.push_back(r);
    clearRows(scattered);
    // Works on the list already reduced by the first call, and uses its current last row.
    clearRows({0, 10, 11, 12, 13, rowCount(window) - 1}); // the first, a run and the last
    // 12000 - 124 - 6 leaves 11870 rows.
    EXPECT_EQ(rowCount(window), 12000 - static_cast<int>(scattered.size()) - 6);
    window->clearAll();
    EXPECT_EQ(rowCount(window), 0);
}

TEST_F(ZipSearchTest, LocateSelectsArchivesByNameAndActsByTheOption) {
    analyze("tree");
    zipmanager::ui::LocatePanel* panel = byName<zipmanager::ui::LocatePanel>(page, "pnlFind");
    EXPECT_FALSE(panel->isVisible());
    byName<QPushButton>(page, "btnLocate")->click();
    ASSERT_TRUE(panel->isVisible());
    auto current = [&] { return tvCab()->currentItem() ? tvCab()->currentItem()->text(0) : QString(); };
    // locateEnter presses Return in the search box, as typing and Enter would.
    auto locateEnter = [&](const QString& text) {
        byName<QLineEdit>(panel, "SearchBox1")->setText(text);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(byName<QLineEdit>(panel, "SearchBox1"), &press);
    };

    // Make active opens the archive found.
    locateEnter("WO");
    EXPECT_EQ(current(), "two.zip");
    EXPECT_EQ(page->zipArchive().zipFileName(), path("tree/sub/two.zip").toStdString());

    // Find only selects and leaves the open archive alone.
    byName<QRadioButton>(panel, "rbFindOnly")->setChecked(true);
    byName<QCheckBox>(panel, "cbWord")->setChecked(true);
    locateEnter("ONE");
    EXPECT_EQ(current(), "one.zip");
    EXPECT_EQ(page->zipArchive().zipFileName(), path("tree/sub/two.zip").toStdString());

    // Down and up walk the tree from the selected node.
    byName<QCheckBox>(panel, "cbWord")->setChecked(false);
    // Down from one.zip reaches bad.zip before two.zip, and Up walks back the same way.
    byName<QLineEdit>(panel, "SearchBox1")->setText(".zip");
    byName<QPushButton>(panel, "btnDown")->click();
    EXPECT_EQ(current(), "bad.zip");
    byName<QPushButton>(panel, "btnDown")->click();
    EXPECT_EQ(current(), "two.zip");
    byName<QPushButton>(panel, "btnUP")->click();
    EXPECT_EQ(current(), "bad.zip");
    byName<QPushButton>(panel, "btnUP")->click();
    EXPECT_EQ(current(), "one.zip");

    // Not found: the question (with ".ZIP" added for whole words), then from the top.
    byName<QCheckBox>(panel, "cbWord")->setChecked(true);
    // The queued Yes answers the "start from the top" question. The question is the second-to-last
    // dialog call, and the last is the not-found message; the selection stays on one.zip.
    dialogs->answer(ui::Yes);
    locateEnter("report");
    ASSERT_GE(dialogs->calls().size(), 2u);
    const auto& question = dialogs->calls()[dialogs->calls().size() - 2];
    EXPECT_EQ(question.caption, "Locate");
    EXPECT_EQ(question.text, "Search string \"report.ZIP\" not found. Would you like to start from the top?");
    EXPECT_EQ(dialogs->lastText(), "Nothing found that matches search criteria.");
    EXPECT_EQ(current(), "one.zip");

    // Close active clears the current archive and the grid; the export goes off with it.
    byName<QRadioButton>(panel, "rbCloseActive")->setChecked(true);
    locateEnter("two");
    EXPECT_EQ(current(), "two.zip");
    EXPECT_TRUE(page->zipArchive().zipFileName().empty());
    EXPECT_EQ(page->contentsModel()->rowCount(), 0);
    EXPECT_FALSE(byName<QPushButton>(page, "btnExport")->isEnabled());

    // A release on lblClose closes the panel; allAnswersUsed checks that the queued Yes was
    // consumed.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(byName<QLabel>(panel, "lblClose"), &release);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(dialogs->allAnswersUsed());
}

class ZipExportTest : public ZipSearchTest {
protected:
    // Emits aboutToShow so that the menu updates its actions' enabled state before one is looked
    // up by object name.
    QAction* action(const char* name) {
        QMenu* menu = byName<QPushButton>(page, "btnExport")->menu();
        emit menu->aboutToShow();
        return menu->findChild<QAction*>(name);
    }
};

TEST_F(ZipExportTest, ExportsBothFormatsAsksBeforeReplacingAndReportsAFailedWrite) {
    analyze("tree");
    EXPECT_FALSE(byName<QPushButton>(page, "btnExport")->isEnabled());
    EXPECT_FALSE(action("HTML1")->isEnabled());
    // bad.zip cannot be opened, so export stays disabled.
    EXPECT_FALSE(page->openArchive(path("tree/sub/bad.zip"))); // no directory: nothing to report
    EXPECT_FALSE(byName<QPushButton>(page, "btnExport")->isEnabled());
    EXPECT_FALSE(action("CommaseparatedvaluesCSV1")->isEnabled());
    ASSERT_TRUE(page->openArchive(path("tree/one.zip")));
    EXPECT_TRUE(byName<QPushButton>(page, "btnExport")->isEnabled());
    const fs::path out = sandbox.work() / "reports";
    fs::create_directories(out);

    // answerPath queues the folder the chooser returns; the report is named after the archive,
    // here one.html.
    dialogs->answerPath(QString::fromStdString(out.string()));
    action("HTML1")->trigger();
    const QString html = QString::fromStdString((out / "one.html").string());
    EXPECT_EQ(dialogs->lastText(), html + " exported successfully.");
    EXPECT_NE(orvtest::readFile(out / "one.html").find(">A.TXT</td>"), std::string::npos);

    dialogs->answerPath(QString::fromStdString(out.string()));
    action("CommaseparatedvaluesCSV1")->trigger();
    const std::string csv = orvtest::readFile(out / "one.csv");
    EXPECT_NE(csv.find("Name,Compr. size,Orig. size"), std::string::npos);
    // The CSV ends its lines with \r\n and closes with a summary row.
    EXPECT_NE(csv.find("\r\nZip Summary,"), std::string::npos);

    // Both reports list the entries in the grid's order, whichever column it is sorted by.
    for (Qt::SortOrder sort : {Qt::DescendingOrder, Qt::AscendingOrder}) {
        contentsGrid()->sortByColumn(ZipContentsModel::Name, sort);
        QStringList names;
        // Collects the names of every row except the last, in the grid's current sort order.
        for (int r = 0; r + 1 < page->contentsModel()->rowCount(); ++r)
            names << page->contentsModel()->index(r, ZipContentsModel::Name).data().toString();
        for (const std::string format : {"HTML1", "CommaseparatedvaluesCSV1"}) {
            const bool html = format == "HTML1";
            // Each format and sort gets its own folder, for example HTML11 for descending, since
            // DescendingOrder is 1.
            const fs::path folder = out / (format + std::to_string(int(sort)));
            fs::create_directories(folder);
            dialogs->answerPath(QString::fromStdString(folder.string()));
            action(format.c_str())->trigger();
            const QString report =
                QString::fromStdString(orvtest::readFile(folder / (html ? "one.html" : "one.csv")));
            qsizetype at = 0;
            for (const QString& name : names) {
                // Each name must appear after the previous one, as a table cell in HTML or at the
                // start of a line in CSV; ++at moves the search past the last match.
                at = report.indexOf(html ? ">" + name + "</td>" : "\n" + name + ",", at, Qt::CaseSensitive);
                ASSERT_GE(at, 0) << format << " " << name.toStdString();
                ++at;
            }
        }
    }

    // An existing report is replaced only after asking.
    sandbox.writeFile("reports/one.csv", "mine");
    dialogs->answerPath(QString::fromStdString(out.string()));
    dialogs->answer(ui::No);
    action("CommaseparatedvaluesCSV1")->trigger();
    EXPECT_EQ(dialogs->calls().back().kind, "ask");
    EXPECT_EQ(orvtest::readFile(out / "one.csv"), "mine");
    dialogs->answerPath(QString::fromStdString(out.string()));
    dialogs->answer(ui::Yes);
    action("CommaseparatedvaluesCSV1")->trigger();
    EXPECT_NE(orvtest::readFile(out / "one.csv"), "mine");

    // A folder that cannot take the file: the failure is shown, never the success message.
    dialogs->answerPath(QString::fromStdString((out / "gone").string()));
    action("HTML1")->trigger();
    EXPECT_FALSE(dialogs->lastText().endsWith("exported successfully.")) << dialogs->lastText().toStdString();
    EXPECT_TRUE(dialogs->lastText().contains("one.html"));

    // An archive named like its report is never replaced by it.
    makeZip("odd/data.csv", {"x.txt"});
    const std::string archiveBytes = orvtest::readFile(sandbox.work() / "odd/data.csv");
    ASSERT_TRUE(page->openArchive(path("odd/data.csv")));
    dialogs->answerPath(path("odd"));
    action("CommaseparatedvaluesCSV1")->trigger();
    EXPECT_TRUE(dialogs->lastText().endsWith("is the archive itself. Choose another folder for the report."));
    EXPECT_EQ(orvtest::readFile(sandbox.work() / "odd/data.csv"), archiveBytes);
    EXPECT_TRUE(dialogs->allAnswersUsed());
}

TEST_F(ZipSearchTest, Screenshots) {
    const QString dir = qEnvironmentVariable("ORV_SCREENSHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "set ORV_SCREENSHOT_DIR to write screenshots";
    QDir().mkpath(dir);
    analyze("tree");
    TZipSearch_f* window = openSearch();
    ASSERT_NE(window, nullptr);
    window->resize(1100, 520);
    byName<QTreeWidget>(window, "tvCab")->expandAll();
    byName<QLineEdit>(window, "cbSearch")->setText("a.txt");
    byName<QPushButton>(window, "btnSearch")->click();
    for (const QString& style : ui::styleNames()) {
        ui::applyStyle(style);
        pump(150);
        ASSERT_TRUE(window->grab().save(dir + "/zip-search-" + style.section(' ', -1).toLower() + ".png"));
    }
    window->hide();
    Main_f->resize(1280, 760);
    btnFlatList()->setChecked(false);
    byName<QPushButton>(page, "btnLocate")->click();
    auto* finder = byName<zipmanager::ui::LocatePanel>(page, "pnlFind");
    byName<QLineEdit>(finder, "SearchBox1")->setText("two");
    // btnRestart runs the locate search for "two" from the top, so the screenshot shows the match
    // selected.
    byName<QPushButton>(finder, "btnRestart")->click();
    for (const QString& style : ui::styleNames()) {
        ui::applyStyle(style);
        pump(150);
        ASSERT_TRUE(Main_f->grab().save(dir + "/zip-locate-" + style.section(' ', -1).toLower() + ".png"));
    }
    ui::applyStyle(ui::styleNames().first());
}

} // namespace
