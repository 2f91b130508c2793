/*
 * Drives the search window end to end through its named child widgets. Each test writes files into
 * a sandbox folder, sets controls, clicks Find and pumps Qt events until the engine is no longer
 * busy. It then checks the results model, the status text, and the calls that reached the desktop
 * or the scripted dialogs. The fixture installs a desktop that only records requests, so opening
 * and revealing files are checked as strings. The fixture's constructor fixes the default locale
 * because size texts depend on digit grouping and decimal marks.
 */
#include "findui/find_main.h"
#include "findui/found_files_model.h"
#include "platform/desktop.h"
#include "support/sandbox.h"
#include "support/scripted_dialogs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace {

// Records what the window asked the desktop to do.
class RecordingDesktop : public platform::Desktop {
public:
    // Each entry is a verb plus its argument, kept in call order, so a test can compare the whole
    // sequence at once.
    std::vector<std::string> calls;
    // The comma expression records first and then returns true, so the window sees each request
    // succeed.
    bool openPath(const std::string& p) override { return calls.push_back("open " + p), true; }
    bool openUrl(const std::string& u) override { return calls.push_back("url " + u), true; }
    bool revealInFileManager(const std::string& p) override { return calls.push_back("reveal " + p), true; }
    // Returns true without recording, so sounds never appear in calls.
    bool playSound(const std::string&) override { return true; }
};

class FindMainTest : public orvtest::SandboxTest {
protected:
    // Members are built before this body runs, so window already exists here. Location is pointed
    // at the sandbox so a test searches only its own files unless it sets another folder.
    FindMainTest() {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); // size texts below
        desktop = std::make_shared<RecordingDesktop>();
        platform::setDesktop(desktop);
        window.findChild<QLineEdit*>("Location")->setText(QString::fromStdString(sandbox.work().string()));
    }
    // Clears the desktop installed in the constructor so the next test does not start with this
    // recorder.
    ~FindMainTest() override { platform::setDesktop(nullptr); }

    // A missing widget is recorded as a non-fatal failure, and the null pointer is still returned
    // to the caller.
    template <class W> W* child(const char* name) {
        auto* w = window.findChild<W*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Clicks Find and lets events run until the search has finished (a generous cap, no timing asserted).
    void findAndWait() {
        child<QPushButton>("FindButton")->click();
        // The deadline only bounds the wait; nothing here asserts how long the search took.
        auto give = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (window.engine().Busy() && std::chrono::steady_clock::now() < give)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // One more pass handles events posted as the search ended before the checks below.
        QCoreApplication::processEvents();
        // Inside a void helper, ASSERT only returns from the helper, so the calling test goes on.
        ASSERT_FALSE(window.engine().Busy());
    }
    // Reads display text in the model's current row order, so after a sort it gives the sorted
    // order.
    QStringList column(int c) {
        QStringList out;
        for (int r = 0; r < window.results().rowCount(); ++r)
            out << window.results().index(r, c).data().toString();
        return out;
    }

    std::shared_ptr<RecordingDesktop> desktop;
    TFindMain window;
    orvtest::DialogScript dialogs;
    QStringList statusSeen;
};

const QRegularExpression
    kFinished(R"(^\d+ folder\(s\) searched and \d+ file\(s\) found - \d+\.\d{3} second\(s\)$)");

TEST_F(FindMainTest, MissingFolderIsSaidAndBrowseQuotesOddNames) {
    const QString missing = QString::fromStdString((sandbox.work() / "nowhere").string());
    child<QLineEdit>("Location")->setText(missing);
    findAndWait();
    // The message adds "/" after the folder and still reports zero counts.
    EXPECT_TRUE(window.statusText().startsWith("The folder " + missing +
                                               "/ does not exist - 0 folder(s) searched and 0 file(s) found"))
        << window.statusText().toStdString();

    // A folder whose name holds the Location syntax's markers goes in quoted, and is searched.
    sandbox.writeFile("odd>dir;x/found.txt", "f");
    const QString odd = QString::fromStdString((sandbox.work() / "odd>dir;x").string());
    // The script answers the next folder request with this path, so clicking SpeedButton1 fills
    // Location without a real dialog.
    dialogs->answerPath(odd);
    child<QToolButton>("SpeedButton1")->click();
    EXPECT_EQ(child<QLineEdit>("Location")->text(), "\"" + odd + "\"");
    findAndWait();
    // The only file found is in the odd folder, so the quoted text was taken as one folder.
    EXPECT_EQ(column(0), QStringList{"found.txt"});
}

TEST_F(FindMainTest, SearchesWithAndWithoutThreadAndSortsBySizeValue) {
    // 9216 and 10240 bytes show as "9.0 KB" and "10.0 KB". As text, "10.0 KB" would sort first, so
    // the expected order proves sorting by value.
    sandbox.writeFile("a.txt", std::string(9 * 1024, 'a'));
    sandbox.writeFile("sub/b.txt", std::string(10 * 1024, 'b'));
    sandbox.writeFile("sub/c.TXT", "c");
    // With default controls, only a.txt, b.txt and c.TXT are expected; the dot file and the log
    // are not among them.
    sandbox.writeFile(".hidden.txt", "h");
    sandbox.writeFile("d.log", "d");
    // Both passes use the same window, so three rows on the second pass also show the list is
    // emptied before a search.
    for (bool threaded : {true, false}) {
        child<QCheckBox>("Threaded")->setChecked(threaded);
        findAndWait();
        EXPECT_EQ(window.results().rowCount(), 3) << threaded;
        EXPECT_TRUE(kFinished.match(window.statusText()).hasMatch()) << window.statusText().toStdString();
        // The two folders are the sandbox root and sub.
        EXPECT_TRUE(window.statusText().startsWith("2 folder(s) searched and 3 file(s) found - "));
        EXPECT_TRUE(child<QPushButton>("FindButton")->isEnabled());
        EXPECT_FALSE(child<QPushButton>("StopButton")->isEnabled());
        EXPECT_TRUE(child<QCheckBox>("Threaded")->isEnabled());
    }
    // Sizes sort by value: 9.0 KB before 10.0 KB; a second click reverses.
    window.FoundFilesColumnClick(FoundFilesModel::SizeColumn);
    // c.TXT is one byte long, shown as "1 Bytes".
    EXPECT_EQ(column(FoundFilesModel::SizeColumn), (QStringList{"1 Bytes", "9.0 KB", "10.0 KB"}));
    window.FoundFilesColumnClick(FoundFilesModel::SizeColumn);
    // Reversed by size: b (10 KB), a (9 KB), c (1 byte).
    EXPECT_EQ(column(FoundFilesModel::NameColumn), (QStringList{"b.txt", "a.txt", "c.TXT"}));
    window.FoundFilesColumnClick(FoundFilesModel::NameColumn);
    EXPECT_EQ(column(FoundFilesModel::NameColumn), (QStringList{"a.txt", "b.txt", "c.TXT"}));
    // Row 1 in name order is b.txt. Its location ends with the separator, so Location + Name is
    // the full path.
    EXPECT_EQ(column(FoundFilesModel::LocationColumn).at(1),
              QString::fromStdString(sandbox.work().string()) + "/sub/");
    // No searches or sorts above raised a dialog.
    EXPECT_TRUE(dialogs->calls().empty());

    // Open and show the selected file go to the desktop.
    window.findChild<QAbstractItemView*>("FoundFiles")->setCurrentIndex(window.results().index(1, 0));
    window.OpenFileItemClick();
    window.OpenFileLocationItemClick();
    const std::string b = sandbox.work().string() + "/sub/b.txt";
    // Both requests carry the full path of b.txt, the row selected above.
    EXPECT_EQ(desktop->calls, (std::vector<std::string>{"open " + b, "reveal " + b}));

    // A name that is not UTF-8 is shown as well as it can be and opened by its own bytes.
    const std::string odd = "caf\xE9.txt";
    sandbox.writeFile(odd, "x");
    // The pattern is narrowed so only the new file matches.
    child<QLineEdit>("FileName")->setText("caf*.txt");
    findAndWait();
    ASSERT_EQ(window.results().rowCount(), 1);
    window.findChild<QAbstractItemView*>("FoundFiles")->setCurrentIndex(window.results().index(0, 0));
    window.OpenFileItemClick();
    // The desktop gets the name's raw bytes, not the text shown in the list.
    EXPECT_EQ(desktop->calls.back(), "open " + sandbox.work().string() + "/" + odd);
}

// Rows of one folder share its location text: each row must still show its own folder,
// after a sort, and after a second search into the emptied list.
TEST_F(FindMainTest, EveryRowShowsItsOwnFolder) {
    const QString work = QString::fromStdString(sandbox.work().string());
    QStringList expected;
    // Six files in four folders (d0, d1, d1/sub, d2); two folders hold two files each.
    for (const char* f : {"d0/x.txt", "d0/y.txt", "d1/x.txt", "d1/sub/x.txt", "d1/sub/y.txt", "d2/z.txt"}) {
        sandbox.writeFile(f, "x");
        expected << work + "/" + f;
    }
    expected.sort();
    // Both lists are sorted before comparing, so the order in which rows arrive does not matter.
    for (int pass = 0; pass < 2; ++pass) {
        findAndWait();
        QStringList shown;
        for (int r = 0; r < window.results().rowCount(); ++r)
            shown << window.results().index(r, FoundFilesModel::LocationColumn).data().toString() +
                         window.results().index(r, FoundFilesModel::NameColumn).data().toString();
        shown.sort();
        EXPECT_EQ(shown, expected) << pass;
    }
    // After the name sort, z.txt is last. Its folder must still be d2's, not that of a row it
    // moved past.
    window.FoundFilesColumnClick(FoundFilesModel::NameColumn);
    QStringList names = column(FoundFilesModel::NameColumn),
                folders = column(FoundFilesModel::LocationColumn);
    ASSERT_EQ(names.size(), 6);
    EXPECT_EQ(names.last(), "z.txt");
    EXPECT_EQ(folders.last(), work + "/d2/");
}

TEST_F(FindMainTest, StopCancelsAndSortingIsRefusedWhileSearching) {
    // Thirty folders give the walk enough steps for Stop to land before it ends.
    for (int i = 0; i < 30; ++i)
        sandbox.writeFile("d" + std::to_string(i) + "/f.txt", "x");
    // Unthreaded, the search runs on this thread, so the single-shot callback can only run from
    // events the search itself processes.
    child<QCheckBox>("Threaded")->setChecked(false);
    // Runs from the first pass of events inside the search.
    QTimer::singleShot(0, &window, [this] {
        // A sort while busy is refused with a message, checked below through the dialog script.
        window.FoundFilesColumnClick(FoundFilesModel::NameColumn);
        child<QPushButton>("StopButton")->click();
        // The status is captured right after Stop to check the interim text.
        statusSeen << window.statusText();
    });
    findAndWait();
    EXPECT_TRUE(window.statusText().startsWith("Search cancelled - ")) << window.statusText().toStdString();
    // mid(19) drops the 19 characters of "Search cancelled - ", so the rest must have the normal
    // finished form.
    EXPECT_TRUE(kFinished.match(window.statusText().mid(19)).hasMatch());
    // Fewer than 30 rows shows the walk ended early.
    EXPECT_LT(window.results().rowCount(), 30);
    ASSERT_EQ(dialogs->calls().size(), 1u);
    EXPECT_EQ(dialogs->calls()[0].text, "Cannot sort the list while a search is in progress.");
    EXPECT_EQ(statusSeen, QStringList{"Cancelling search, please wait..."});
}

TEST_F(FindMainTest, BuildsCriteriaFromTheControls) {
    // 1024 and 1025 bytes sit on either side of the 1 KB limit.
    sandbox.writeFile("small.txt", std::string(1024, 's'));
    sandbox.writeFile("big.txt", std::string(1025, 'b'));
    child<QCheckBox>("Threaded")->setChecked(false);
    // The spin box counts KB, so Max becomes 1 × 1024.
    child<QSpinBox>("SizeMax")->setValue(1); // "At Most" 1 KB = 1,024 bytes
    child<QCheckBox>("MBT")->setChecked(true);
    // 23:59:59 is 86399/86400 of a day, about 0.99999, so ModifiedBefore has no whole part yet is
    // above 0.99.
    child<QTimeEdit>("ModifiedBeforeTime")->setTime(QTime(23, 59, 59));
    child<QCheckBox>("Hidden")->setCheckState(Qt::PartiallyChecked);
    child<QCheckBox>("Readonly")->setCheckState(Qt::Checked);
    // Checking then unchecking leaves Readonly Unchecked, which puts ReadOnly in OffAttributes.
    // The partly checked Hidden is not in it.
    child<QCheckBox>("Readonly")->setCheckState(Qt::Unchecked);
    findAndWait();
    const auto& c = window.engine().Criteria;
    EXPECT_EQ(c.Size.Min, 0);
    EXPECT_EQ(c.Size.Max, 1024);
    EXPECT_EQ(std::floor(c.TimeStamp.ModifiedBefore), 0); // a time of day only
    EXPECT_GT(c.TimeStamp.ModifiedBefore, 0.99);
    EXPECT_EQ(c.TimeStamp.ModifiedAfter, 0);
    EXPECT_EQ(c.Attributes.OffAttributes,
              platform::attr::ReadOnly | platform::attr::System | platform::attr::Directory);
    EXPECT_EQ(column(FoundFilesModel::NameColumn), QStringList{"small.txt"});
    // With MBT checked, only the time part of the before-filter is enabled.
    EXPECT_FALSE(child<QWidget>("ModifiedBeforeDate")->isEnabled());
    EXPECT_TRUE(child<QWidget>("ModifiedBeforeTime")->isEnabled());
}

// The walk is held in its first folder until the window was closed: closing cancels the search's job.
TEST_F(FindMainTest, ClosingDuringAThreadedSearchStopsIt) {
    for (int i = 0; i < 20; ++i)
        sandbox.writeFile("d" + std::to_string(i) + "/e/f.txt", "x");
    // Keeps the window's own handler so the wrapper can call it once released.
    auto shown = window.engine().OnFolderChange;
    std::atomic<bool> closed{false};
    // Runs on the search thread and spins until the close has happened, so the close arrives while
    // the walk is still in its first folder.
    window.engine().OnFolderChange = [&](findfile::TFindFile& f, const std::string& folder,
                                         findfile::TFolderIgnore& ignore) {
        while (!closed)
            std::this_thread::yield();
        shown(f, folder, ignore);
    };
    // closed is set only after close() returns, so the walk resumes after the cancel has been
    // requested.
    QTimer::singleShot(0, &window, [&] {
        window.close();
        closed = true;
    });
    findAndWait();
    EXPECT_TRUE(window.statusText().startsWith("Search cancelled - ")) << window.statusText().toStdString();
    // No rows, because no file was reported before the walk was released.
    EXPECT_EQ(window.results().rowCount(), 0);
    EXPECT_TRUE(child<QPushButton>("FindButton")->isEnabled());
}

// Below 1024, whole bytes are shown with grouping. Larger sizes get one decimal, for example
// 1536/1024 = 1.5 KB and 3 × 2^30 = 3.0 GB.
TEST(FindSizeTextTest, UsesTheFourUnits) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(findSizeText(1023), "1,023 Bytes");
    EXPECT_EQ(findSizeText(1536), "1.5 KB");
    EXPECT_EQ(findSizeText(5 * 1048576ull), "5.0 MB");
    EXPECT_EQ(findSizeText(3ull * 1073741824ull), "3.0 GB");
}

} // namespace
