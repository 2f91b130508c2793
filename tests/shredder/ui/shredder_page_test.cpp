// The Shredder page as a person uses it: adding files (links and repeats
// refused), Toggle and Clear, the settings panel, a run with its questions,
// Cancel, and the ways a run can fail, after which the page is usable again.
#include "../../shell/ui/main_window_fixture.h"
#include "support/by_name.h"

#include "shell/helpers.h"
#include "shell/ui/styles.h"
#include "shell/ui/work_form.h"
#include "shredder/ui/shredder_page.h"
#include "support/leases.h"
#include "support/write_limit.h"

#include <QDir>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using orvtest::MainWindowTest;

// Runs the main window fixture with the shell and the Shredder page only, and keeps a pointer to
// that page.
class ShredderPageTest : public MainWindowTest {
protected:
    // The shell and the Shredder page, as src/app creates them.
    void createWindows() override {
        // The page is registered after the shell exists and before startPages.
        createShell();
        Main_f->registerPage(ui::PageId::Shredder, new ShredderPage(*Main_f));
        Main_f->startPages();
    }

    void SetUp() override {
        MainWindowTest::SetUp();
        start();
        // The page is shown first, so visibility checks on its widgets see it on screen.
        Main_f->showPage(ui::PageId(TMain_f::Shredder));
        page = static_cast<ShredderPage*>(Main_f->page(ui::PageId::Shredder));
        ASSERT_NE(page, nullptr);
    }

    // Writes a file into the sandbox and returns its path; the default contents are what later
    // tests read back to see that a file was left untouched.
    QString file(const std::string& name, const std::string& content = "secret") {
        return QString::fromStdString(sandbox.writeFile(name, content).string());
    }
    // Only builds the path; nothing is created.
    QString path(const std::string& name) const {
        return QString::fromStdString((sandbox.work() / name).string());
    }

    // Queues the paths as the answer to the next file dialog, then clicks Add, which opens that
    // dialog.
    void add(const QStringList& paths) {
        dialogs->answerPaths(paths);
        orvtest::byName<QToolButton>(&*page, "btnAddShred")->click();
    }
    // The name column of every row, top to bottom, holds the file's full path.
    QStringList names() const {
        QStringList out;
        for (int i = 0; i < orvtest::byName<QTreeWidget>(&*page, "lvShredder")->topLevelItemCount(); ++i)
            out << orvtest::byName<QTreeWidget>(&*page, "lvShredder")
                       ->topLevelItem(i)
                       ->text(ShredderPage::ColName);
        return out;
    }
    // Sets or clears the mark on each row whose name column equals the given path.
    void check(const QString& name, bool on = true) {
        for (int i = 0; i < orvtest::byName<QTreeWidget>(&*page, "lvShredder")->topLevelItemCount(); ++i) {
            auto* row = orvtest::byName<QTreeWidget>(&*page, "lvShredder")->topLevelItem(i);
            if (row->text(ShredderPage::ColName) == name)
                row->setCheckState(ShredderPage::ColName, on ? Qt::Checked : Qt::Unchecked);
        }
    }
    // The page as it must be after every run, whatever happened in it.
    void expectIdle() {
        // Whatever ended the run, nothing is left busy or disabled, and Shred is enabled exactly
        // when rows remain.
        EXPECT_FALSE(page->running());
        EXPECT_TRUE(orvtest::byName<QTreeWidget>(&*page, "lvShredder")->isEnabled());
        EXPECT_FALSE(orvtest::byName<QProgressBar>(&*page, "pbShred")->isVisible());
        EXPECT_FALSE(Work_f->isVisible());
        EXPECT_FALSE(Main_f->busy());
        EXPECT_EQ(orvtest::byName<QToolButton>(&*page, "btnShred")->isEnabled(),
                  orvtest::byName<QTreeWidget>(&*page, "lvShredder")->topLevelItemCount() > 0);
    }

    // Set in SetUp and again after a restart, since the old page is destroyed with its window.
    ShredderPage* page = nullptr;
};

TEST_F(ShredderPageTest, AddListsPlainFilesOnceAndRefusesLinksWithAMessage) {
    // With nothing listed the list is hidden and the buttons that act on rows are disabled.
    EXPECT_FALSE(orvtest::byName<QTreeWidget>(&*page, "lvShredder")->isVisible());
    EXPECT_FALSE(orvtest::byName<QToolButton>(&*page, "btnShred")->isEnabled());
    EXPECT_FALSE(orvtest::byName<QToolButton>(&*page, "btnToggle")->isEnabled());
    EXPECT_FALSE(orvtest::byName<QToolButton>(&*page, "btnDelete")->isEnabled());
    // 1025 bytes is just over 1024, so the size column shows it rounded up to 2 KB.
    const QString bak = file("report.txt.bak", std::string(1025, 'b'));
    const QString report = file("report.txt");
    fs::create_symlink(report.toStdString(), path("link.txt").toStdString());
    fs::create_hard_link(report.toStdString(), path("other-name.txt").toStdString());

    add({bak});
    // A name that only starts like a listed one is another file; a second name of a listed file is not.
    add({report, path("link.txt"), path("missing.txt"), report, path("other-name.txt")});
    // Only bak and report are listed: the link is refused with a message, the missing file, the
    // repeat and the second hard-linked name of report add no row.
    EXPECT_EQ(names(), (QStringList{bak, report}));
    // All the refusals of one Add come in a single message.
    EXPECT_EQ(dialogs->calls().back().kind, "inform");
    EXPECT_TRUE(dialogs->lastText().contains("link.txt")) << dialogs->lastText().toStdString();
    EXPECT_TRUE(dialogs->lastText().contains("symbolic link"));
    // The first dialog call is the file selection itself.
    EXPECT_EQ(dialogs->calls()[0].caption, "Select files to add to Shredder");

    auto* row = orvtest::byName<QTreeWidget>(&*page, "lvShredder")->topLevelItem(0);
    EXPECT_EQ(row->text(ShredderPage::ColSize), "2 KB");
    EXPECT_FALSE(row->text(ShredderPage::ColType).isEmpty());
    EXPECT_FALSE(row->text(ShredderPage::ColDate).isEmpty());
    // New rows start unmarked, so nothing is shredded until the user marks it.
    EXPECT_EQ(row->checkState(ShredderPage::ColName), Qt::Unchecked);
    EXPECT_TRUE(orvtest::byName<QTreeWidget>(&*page, "lvShredder")->isVisible());
    EXPECT_TRUE(orvtest::byName<QToolButton>(&*page, "btnShred")->isEnabled());
    EXPECT_EQ(orvtest::byName<QTreeWidget>(&*page, "lvShredder")->headerItem()->text(3), "Date Created");

    // A cancelled dialog adds nothing and asks nothing more.
    dialogs->answerCancel();
    orvtest::byName<QToolButton>(&*page, "btnAddShred")->click();
    EXPECT_EQ(names().size(), 2);
}

// With nothing marked, Clear and Shred each only show a message.
TEST_F(ShredderPageTest, ToggleAndClearWorkOnCheckMarksAndNeverTouchFiles) {
    const QString a = file("a.txt"), b = file("b.txt");
    add({a, b});
    orvtest::byName<QToolButton>(&*page, "btnDelete")->click();
    EXPECT_EQ(dialogs->lastText(), "Please select items to clear");
    orvtest::byName<QToolButton>(&*page, "btnShred")->click();
    EXPECT_EQ(dialogs->lastText(), "Select files by clicking the checkbox next to filename and try again");
    EXPECT_EQ(dialogs->calls().back().caption, "Information");

    check(a);
    // Toggle flips every row's mark: a was marked and b was not, so afterwards only b is.
    orvtest::byName<QToolButton>(&*page, "btnToggle")->click(); // a off, b on
    // Clear removes the marked row from the list and leaves b's file on disk.
    orvtest::byName<QToolButton>(&*page, "btnDelete")->click();
    EXPECT_EQ(names(), QStringList{a});
    EXPECT_TRUE(fs::exists(b.toStdString()));
    orvtest::byName<QToolButton>(&*page, "btnToggle")->click();
    orvtest::byName<QToolButton>(&*page, "btnDelete")->click();
    EXPECT_TRUE(names().isEmpty());
    EXPECT_FALSE(orvtest::byName<QTreeWidget>(&*page, "lvShredder")->isVisible());
    EXPECT_FALSE(orvtest::byName<QToolButton>(&*page, "btnShred")->isEnabled());
}

TEST_F(ShredderPageTest, SettingsPanelShowsTheRoundsKeptFromTheLastRun) {
    EXPECT_FALSE(orvtest::byName<QWidget>(&*page, "pnlSettings")->isVisible());
    orvtest::byName<QToolButton>(&*page, "btnSettings")->click();
    EXPECT_TRUE(orvtest::byName<QWidget>(&*page, "pnlSettings")->isVisible());
    // The rounds start at 2 and are limited to 1 through 10.
    EXPECT_EQ(orvtest::byName<QSpinBox>(&*page, "SpinEdit1")->value(), 2);
    EXPECT_EQ(orvtest::byName<QSpinBox>(&*page, "SpinEdit1")->minimum(), 1);
    EXPECT_EQ(orvtest::byName<QSpinBox>(&*page, "SpinEdit1")->maximum(), 10);
    orvtest::byName<QSpinBox>(&*page, "SpinEdit1")->setValue(5);
    orvtest::byName<QPushButton>(&*page, "btnCloseSettings")->click();
    EXPECT_FALSE(orvtest::byName<QWidget>(&*page, "pnlSettings")->isVisible());
    // Closing the panel with its own button also releases the Settings toggle.
    EXPECT_FALSE(orvtest::byName<QToolButton>(&*page, "btnSettings")->isChecked());
    // The rounds come back after a restart.
    Main_f->close();
    destroyWindows();
    start();
    page = static_cast<ShredderPage*>(Main_f->page(ui::PageId::Shredder));
    EXPECT_EQ(orvtest::byName<QSpinBox>(&*page, "SpinEdit1")->value(), 5);
}

TEST_F(ShredderPageTest, ShredDestroysTheCheckedFilesAndTheirRowsGo) {
    const QString a = file("a.txt"), b = file("b.txt"), keep = file("keep.txt");
    add({a, b, keep});
    check(a);
    check(b);
    // No is no.
    dialogs->answer(ui::No);
    orvtest::byName<QToolButton>(&*page, "btnShred")->click();
    EXPECT_TRUE(fs::exists(a.toStdString()));
    EXPECT_EQ(names().size(), 3);

    // Cancel pressed while idle does not stop the next run.
    orvtest::byName<QToolButton>(&*page, "btnCancel")->click();
    dialogs->answer(ui::Yes);
    orvtest::byName<QToolButton>(&*page, "btnShred")->click();
    const auto& calls = dialogs->calls();
    ASSERT_GE(calls.size(), 2u);
    // The confirmation is the next-to-last dialog; the last reports how the run ended.
    EXPECT_EQ(calls[calls.size() - 2].caption, "Confirm");
    EXPECT_EQ(calls[calls.size() - 2].text,
              "All checked files will be shredded. You will not be able to recover these "
              "files. Continue?");
    EXPECT_EQ(dialogs->lastText(), "2 files were shredded."); // it says how it ended
    EXPECT_EQ(names(), QStringList{keep});
    EXPECT_FALSE(fs::exists(a.toStdString()));
    EXPECT_FALSE(fs::exists(b.toStdString()));
    EXPECT_EQ(orvtest::readFile(keep.toStdString()), "secret");
    // Only keep.txt is left in the work folder, so the shredded files left no renamed copies.
    EXPECT_EQ(std::distance(fs::directory_iterator(sandbox.work()), fs::directory_iterator()), 1);
    expectIdle();
    // Every queued answer was used, so no question was asked too few times.
    EXPECT_TRUE(dialogs->allAnswersUsed());
}

TEST_F(ShredderPageTest, FailuresAreListedAndThePageIsUsableAfterwards) {
    const QString busy = file("busy.txt"), swapped = file("swapped.txt"), fine = file("fine.txt");
    const QString gone = file("gone.txt");
    if (!orvtest::openElsewhereIsKnown(busy.toStdString()))
        GTEST_SKIP() << "write leases are not available here";
    // All four are listed and marked before their files change on disk.
    add({busy, swapped, fine, gone});
    for (const QString& p : {busy, swapped, fine, gone})
        check(p);
    // gone is deleted, swapped replaced by rename, and busy held open for reading until the test
    // ends.
    fs::remove(gone.toStdString());
    fs::rename(sandbox.writeFile("new.txt", "theirs"), swapped.toStdString());
    std::ifstream holder(busy.toStdString()); // another reader keeps it open

    dialogs->answer(ui::Yes);
    orvtest::byName<QToolButton>(&*page, "btnShred")->click();
    // The vanished file's row goes; the refused files stay listed and are named in one message.
    EXPECT_EQ(names(), (QStringList{busy, swapped}));
    EXPECT_FALSE(fs::exists(fine.toStdString()));
    EXPECT_EQ(orvtest::readFile(busy.toStdString()), "secret");
    EXPECT_EQ(orvtest::readFile(swapped.toStdString()), "theirs");
    const QString text = dialogs->lastText();
    // The message gives the count first, then one list of the refused files with each reason.
    EXPECT_TRUE(text.startsWith("1 file was shredded.\n\nThese files were not shredded"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("busy.txt") && text.contains("open in another program")) << text.toStdString();
    EXPECT_TRUE(text.contains("swapped.txt") && text.contains("replaced")) << text.toStdString();
    expectIdle();
}

// The file is the one added, reached again through the folder it was in: the
// folder swapped for a link to another name of the same file is not followed,
// so that other name is neither shredded nor removed.
TEST_F(ShredderPageTest, AFolderSwappedForALinkAfterAddingIsNotFollowed) {
    const QString listed = file("dir/secret.txt");
    add({listed});
    check(listed);
    // The folder is moved away, the file gets a second name in another folder, and a link to that
    // folder takes the old folder's name.
    fs::rename(path("dir").toStdString(), path("dir.moved").toStdString());
    fs::create_directories(path("other").toStdString());
    fs::create_hard_link(path("dir.moved/secret.txt").toStdString(), path("other/secret.txt").toStdString());
    fs::create_directory_symlink(path("other").toStdString(), path("dir").toStdString());

    dialogs->answer(ui::Yes);
    orvtest::byName<QToolButton>(&*page, "btnShred")->click();
    // The row stays listed, and both names of the file keep their contents.
    EXPECT_EQ(names(), QStringList{listed});
    EXPECT_EQ(orvtest::readFile(path("other/secret.txt").toStdString()), "secret");
    EXPECT_EQ(orvtest::readFile(path("dir.moved/secret.txt").toStdString()), "secret");
    const QString text = dialogs->lastText();
    EXPECT_TRUE(text.contains("no longer the one")) << text.toStdString();
    expectIdle();
}

// A sparse file's holes are not written, and the person is told.
TEST_F(ShredderPageTest, ASparseFileIsShreddedAndTheRunSaysOnlyItsDataWasOverwritten) {
    const QString sparse = path("sparse.img");
    // The file holds 17 bytes of data at the start and is then extended to 64 MiB without writing.
    std::ofstream(sparse.toStdString()) << "data at the start";
    fs::resize_file(sparse.toStdString(), 64u << 20);
    add({sparse});
    check(sparse);
    dialogs->answer(ui::Yes);
    orvtest::byName<QToolButton>(&*page, "btnShred")->click();
    // The sparse file is shredded and its row goes; the message says only its data was overwritten
    // and reports no failure.
    EXPECT_TRUE(names().isEmpty());
    EXPECT_FALSE(fs::exists(sparse.toStdString()));
    const QString text = dialogs->lastText();
    EXPECT_TRUE(text.contains("sparse.img\" is a sparse file") && text.contains("were overwritten"))
        << text.toStdString();
    EXPECT_FALSE(text.contains("not shredded")) << text.toStdString();
    expectIdle();
}

TEST_F(ShredderPageTest, CancelDuringARunStopsItAndKeepsTheRest) {
    const QString first = file("first.bin", "small");
    // 16 << 20 = 16777216 bytes, so the run is still writing this file when the timer fires.
    const QString big = file("big.bin", std::string(16 << 20, 'B'));
    add({first, big});
    check(first);
    check(big);
    // The walk goes from the last row up: the big file is first; Cancel comes while it is written.
    QTimer presser;
    // Clicks Cancel once, at the first timeout that finds a run going, then stops the timer.
    QObject::connect(&presser, &QTimer::timeout, [&] {
        if (!page->running()) return;
        orvtest::byName<QToolButton>(&*page, "btnCancel")->click();
        presser.stop();
    });
    // The timer fires while the run is going, so the run lets events through.
    presser.start(1);
    dialogs->answer(ui::Yes);
    orvtest::byName<QToolButton>(&*page, "btnShred")->click();
    // Both rows stay: the big file was stopped before removal, and the first was never reached.
    EXPECT_EQ(names(), (QStringList{first, big}));
    EXPECT_EQ(orvtest::readFile(first.toStdString()), "small");
    // The big file keeps its name and full length after the stop.
    EXPECT_EQ(fs::file_size(big.toStdString()), 16u << 20);
    EXPECT_TRUE(dialogs->lastText().contains("stopped")) << dialogs->lastText().toStdString();
    expectIdle();
}

TEST_F(ShredderPageTest, OtherNamesAndUnreachableStorageAreAskedAboutFirst) {
    const QString linked = file("linked.txt"), ssd = file("ssd.txt"), plain = file("plain.txt");
    fs::create_hard_link(linked.toStdString(), path("second-name.txt").toStdString());
    add({linked, ssd, plain});
    for (const QString& p : {linked, ssd, plain})
        check(p);
    // Replaces the page's check with the real one plus a caveat for the ssd file only.
    page->setFileCheck([ssd](const platform::ItemIdentity& item, shredder::CaveatCache* cache) {
        auto result = shredder::checkFile(item, cache);
        if (QString::fromStdString(item.path) == ssd) result.caveats = {"The drive is an SSD."};
        return result;
    });
    // Answers are used in order: the confirmation, then the question about other names, then the
    // one about caveats.
    dialogs->answer(ui::Yes); // shred
    dialogs->answer(ui::No);  // not the file with another name
    dialogs->answer(ui::No);  // not the file on the SSD
    orvtest::byName<QToolButton>(&*page, "btnShred")->click();
    const auto& calls = dialogs->calls();
    ASSERT_GE(calls.size(), 4u);
    EXPECT_TRUE(calls[calls.size() - 3].text.contains("other name"))
        << calls[calls.size() - 3].text.toStdString();
    // The caveat text is followed by a new line, four spaces and the path of each file it applies
    // to.
    EXPECT_TRUE(calls[calls.size() - 2].text.contains("The drive is an SSD.\n    " + ssd))
        << calls[calls.size() - 2].text.toStdString();
    EXPECT_EQ(calls.back().text, "1 file was shredded.");
    // Files the user declined stay listed and on disk; only plain was shredded.
    EXPECT_EQ(names(), (QStringList{linked, ssd}));
    EXPECT_TRUE(fs::exists(linked.toStdString()));
    EXPECT_TRUE(fs::exists(ssd.toStdString()));
    EXPECT_FALSE(fs::exists(plain.toStdString()));

    // A second run with every answer Yes shreds both remaining files.
    dialogs->answer(ui::Yes);
    dialogs->answer(ui::Yes);
    dialogs->answer(ui::Yes);
    orvtest::byName<QToolButton>(&*page, "btnShred")->click();
    EXPECT_TRUE(names().isEmpty());
    // The file's second name is not listed, so it stays.
    EXPECT_TRUE(fs::exists(path("second-name.txt").toStdString()));
    expectIdle();
}

TEST_F(ShredderPageTest, AFailedOverwriteIsDeletedOnlyWhenTheUserSaysSo) {
    // Each file is 100000 bytes, far above the 4096-byte write limit, so both overwrites fail.
    const QString a = file("a.bin", std::string(100000, 'A')), b = file("b.bin", std::string(100000, 'B'));
    add({a, b});
    check(a);
    check(b);
    dialogs->answer(ui::Yes); // shred
    // Rows are handled from the last up, so the question about b comes before the one about a.
    dialogs->answer(ui::Yes); // b (the last row, done first): delete without overwriting
    dialogs->answer(ui::No);  // a: keep
    {
        // The limit only holds inside this block, while the run goes.
        orvtest::WriteLimit limit(4096); // writes beyond it fail while it holds
        ASSERT_TRUE(limit.active());
        orvtest::byName<QToolButton>(&*page, "btnShred")->click();
    }
    EXPECT_FALSE(fs::exists(b.toStdString()));
    EXPECT_EQ(fs::file_size(a.toStdString()), 100000u);
    // The file kept after the failure stays listed; the deleted one's row goes.
    EXPECT_EQ(names(), QStringList{a});
    const QString text = dialogs->lastText();
    EXPECT_TRUE(text.contains("a.bin") && text.contains("could not be overwritten")) << text.toStdString();
    // The message names a as not overwritten and says b was deleted without being overwritten.
    EXPECT_TRUE(text.contains("\"" + b + "\" was deleted, not overwritten.")) << text.toStdString();
    expectIdle();
}

} // namespace

// Pictures of the page with files listed, one per style: set ORV_SCREENSHOT_DIR.
TEST_F(ShredderPageTest, Screenshots) {
    // Without the variable the test is skipped and writes nothing.
    const QString dir = qEnvironmentVariable("ORV_SCREENSHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "set ORV_SCREENSHOT_DIR to write screenshots";
    QDir().mkpath(dir);
    ui::installDataFiles();
    Main_f->resize(1280, 760);
    const QString statement = file("Documents/bank statement 2025-11.pdf", std::string(184000, 'p'));
    const QString letter = file("Documents/letter to the landlord.odt", std::string(23000, 'l'));
    const QString photo = file("Pictures/passport scan.jpg", std::string(2400000, 'j'));
    const QString notes = file("notes/passwords.txt", std::string(900, 't'));
    add({statement, letter, photo, notes});
    check(statement);
    check(photo);
    check(notes);
    orvtest::byName<QToolButton>(&*page, "btnSettings")->click();
    for (const QString& style : ui::styleNames()) {
        ui::applyStyle(style);
        pump(100);
        // The last word of the style name, lower-cased, names the picture: "Verlane Dark" gives
        // shredder-list-dark.png.
        const QString suffix = style.section(' ', -1).toLower();
        ASSERT_TRUE(Main_f->grab().save(QString("%1/shredder-list-%2.png").arg(dir, suffix)));
    }
    // Puts the first style back, so the tests that follow run with it.
    ui::applyStyle(ui::styleNames().first());
}
