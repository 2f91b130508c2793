// The Rescue Center as a person uses it: the backups listed by time, Explore,
// Restore with its refusals and questions, Delete, Clear and Toggle.
#include "../../shell/ui/main_window_fixture.h"
#include "support/by_name.h"

#include "rescue/new_archive.h"
#include "rescue/rescue_folder.h"
#include "rescue/ui/rescue_form.h"
#include "shell/ui/msg_form.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QStatusBar>
#include <QTableView>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>
#include <functional>

namespace fs = std::filesystem;

namespace {

using orvtest::byName;
// Fixture that starts the main window and keeps the rescue folder, where backups are written and
// then listed by the Rescue Center form.
class RescueFormTest : public orvtest::MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        start(false);
        // rescueFolder() is asked once the main window is started; the path is empty if it reports
        // none.
        folder = rescue::rescueFolder().valueOr({});
    }
    // A backup of the named files (which are then deleted), written at `age` before now.
    fs::path backup(const std::string& name, const std::vector<fs::path>& files, std::chrono::hours age) {
        std::vector<std::string> paths(files.begin(), files.end());
        // NewOnly fails on an existing name instead of choosing another, so each backup lands
        // under exactly the given name.
        auto result = rescue::writeNewArchive(paths, (folder / name).string(), rescue::TargetMode::NewOnly);
        EXPECT_TRUE(result.ok) << result.failure.message;
        // The originals are deleted so a restore can put them back without a question.
        for (const auto& f : files)
            fs::remove(f);
        // Backdating sets the order the form lists backups in, oldest first.
        fs::last_write_time(result.archivePath, fs::file_time_type::clock::now() - age);
        return result.archivePath;
    }
    // Column 0 of each top-level row of lvBackup, in display order.
    QStringList rows(TRescue_f& form) {
        QStringList out;
        for (int i = 0; i < byName<QTreeWidget>(&form, "lvBackup")->topLevelItemCount(); ++i)
            out << byName<QTreeWidget>(&form, "lvBackup")->topLevelItem(i)->text(0);
        return out;
    }
    fs::path folder;
};

TEST_F(RescueFormTest, ListsBackupsByTimeAndShowsTheirContents) {
    backup("b-newer.rsc", {sandbox.writeFile("x/one.txt", "1")}, std::chrono::hours(1));
    backup("a-older.rsc",
           {sandbox.writeFile("x/two.txt", std::string(3000, '2')), sandbox.writeFile("x/three.txt", "3")},
           std::chrono::hours(48));
    // Only .rsc files are backups; notes.txt must not be listed.
    std::ofstream(folder / "notes.txt") << "not a backup";
    TRescue_f form(*Main_f);
    form.show();
    EXPECT_EQ(rows(form), (QStringList{"a-older.rsc", "b-newer.rsc"}));
    // With no row current, Cancel and Restore start disabled.
    EXPECT_FALSE(byName<QToolButton>(&form, "btnCancel")->isEnabled());
    EXPECT_FALSE(byName<QToolButton>(&form, "btnRestore")->isEnabled());

    byName<QTreeWidget>(&form, "lvBackup")
        ->setCurrentItem(byName<QTreeWidget>(&form, "lvBackup")->topLevelItem(0));
    // Making a row current also checks it, and that enables Restore.
    EXPECT_EQ(byName<QTreeWidget>(&form, "lvBackup")->topLevelItem(0)->checkState(0), Qt::Checked);
    EXPECT_TRUE(byName<QToolButton>(&form, "btnRestore")->isEnabled());
    byName<QToolButton>(&form, "btnExplore")->click();
    // Explore shows the grid with the current backup's entries; a-older holds two files.
    ASSERT_TRUE(byName<QTableView>(&form, "SortGrid1")->isVisible());
    EXPECT_EQ(byName<QTableView>(&form, "SortGrid1")->model()->rowCount(), 2);
    EXPECT_EQ(byName<QStatusBar>(&form, "StatusBar1")->currentMessage(), "Folder contains 2 files.");
    QStringList sizes;
    for (int r = 0; r < 2; ++r)
        sizes << byName<QTableView>(&form, "SortGrid1")->model()->index(r, 1).data().toString();
    // Sorted here because the grid's row order is not what this test checks.
    sizes.sort();
    // Sizes are shown in KB: the 1-byte file shows as 1 KB, not 0 KB, and 3000 bytes as 3 KB.
    EXPECT_EQ(sizes, (QStringList{"1 KB", "3 KB"}));
    // Long stored paths give way: every column and its caption stay in view.
    QHeaderView* header = byName<QTableView>(&form, "SortGrid1")->horizontalHeader();
    // Each of the three columns must end within the viewport width.
    for (int c = 0; c < 3; ++c)
        EXPECT_LE(header->sectionViewportPosition(c) + header->sectionSize(c),
                  byName<QTableView>(&form, "SortGrid1")->viewport()->width())
            << c;
    // The highlight moves, and the check mark with it.
    byName<QTreeWidget>(&form, "lvBackup")
        ->setCurrentItem(byName<QTreeWidget>(&form, "lvBackup")->topLevelItem(1));
    // Row 0 loses its check when row 1 becomes current, and the open grid now shows b-newer's
    // single entry.
    EXPECT_EQ(byName<QTreeWidget>(&form, "lvBackup")->topLevelItem(0)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(byName<QTableView>(&form, "SortGrid1")->model()->rowCount(), 1);
    byName<QToolButton>(&form, "btnExplore")->click();
    // A second Explore click hides the grid again.
    EXPECT_FALSE(byName<QTableView>(&form, "SortGrid1")->isVisible());
}

// A backup of a large duplicate class: every entry listed, sizes sorted as numbers (9 KB before 10 KB),
// names as the Zip file Manager sorts them, and the highlighted entry kept through a sort.
TEST_F(RescueFormTest, ExploreListsTwelveThousandEntriesAndSortsThemByValue) {
    // Stored first, so the archive's order is no sorted order.
    std::vector<fs::path> files{sandbox.writeFile("x/ten.bin", std::string(10 * 1024, 't')),
                                sandbox.writeFile("x/nine.bin", std::string(9 * 1024, '9'))};
    // 12000 one-byte files plus ten.bin and nine.bin make 12002 entries.
    for (int i = 0; i < 12000; ++i)
        files.push_back(sandbox.writeFile("x/f" + std::to_string(i) + ".txt", "f"));
    backup("many.rsc", files, std::chrono::hours(1));
    TRescue_f form(*Main_f);
    form.show();
    byName<QTreeWidget>(&form, "lvBackup")
        ->setCurrentItem(byName<QTreeWidget>(&form, "lvBackup")->topLevelItem(0));
    byName<QToolButton>(&form, "btnExplore")->click();
    ASSERT_TRUE(byName<QTableView>(&form, "SortGrid1")->isVisible());
    QAbstractItemModel* grid = byName<QTableView>(&form, "SortGrid1")->model();
    ASSERT_EQ(grid->rowCount(), 12002);
    EXPECT_EQ(byName<QStatusBar>(&form, "StatusBar1")->currentMessage(), "Folder contains 12002 files.");
    // The first entry is highlighted as soon as the grid opens.
    EXPECT_EQ(byName<QTableView>(&form, "SortGrid1")->currentIndex().row(), 0);
    // Column 0 holds the stored path; name keeps only its last segment.
    auto name = [&](int row) { return grid->index(row, 0).data().toString().section('/', -1); };
    auto size = [&](int row) { return grid->index(row, 1).data().toString(); };

    // Ascending by size puts all 12000 entries of 1 KB first, then 9 KB at row 12000 and 10 KB at
    // 12001; a text sort would put "10 KB" before "9 KB".
    byName<QTableView>(&form, "SortGrid1")->sortByColumn(1, Qt::AscendingOrder);
    EXPECT_EQ(name(12000) + " " + size(12000), "nine.bin 9 KB");
    EXPECT_EQ(name(12001) + " " + size(12001), "ten.bin 10 KB");
    // Descending, ten.bin leads, nine.bin is row 1 and the 1 KB entries start at row 2.
    byName<QTableView>(&form, "SortGrid1")->sortByColumn(1, Qt::DescendingOrder);
    EXPECT_EQ(name(0), "ten.bin");
    EXPECT_EQ(size(2), "1 KB");

    byName<QTableView>(&form, "SortGrid1")->setCurrentIndex(grid->index(1, 0)); // nine.bin
    // Sorting by name must move the highlight with nine.bin to its new row, 12000, rather than
    // keep row 1.
    byName<QTableView>(&form, "SortGrid1")->sortByColumn(0, Qt::AscendingOrder);
    // All stored paths share the x/ folder, so the order is that of the file names, with the f
    // names before nine and ten.
    EXPECT_EQ((QStringList{name(0), name(1), name(12000), name(12001)}),
              (QStringList{"f0.txt", "f1.txt", "nine.bin", "ten.bin"}));
    EXPECT_EQ(name(byName<QTableView>(&form, "SortGrid1")->currentIndex().row()), "nine.bin");
    // Column 2 is filled in, and column 0's tooltip repeats its full text so a cut-off path can
    // still be read.
    EXPECT_FALSE(grid->index(0, 2).data().toString().isEmpty());
    EXPECT_EQ(grid->index(0, 0).data(Qt::ToolTipRole), grid->index(0, 0).data());
}

TEST_F(RescueFormTest, RestoreBringsFilesBackAndRemovesOnlyThatBackup) {
    auto a = sandbox.writeFile("x/a.txt", "alpha");
    auto b = sandbox.writeFile("x/b.txt", "beta");
    backup("first.rsc", {a, b}, std::chrono::hours(2));
    backup("second.rsc", {sandbox.writeFile("y/c.txt", "gamma")}, std::chrono::hours(1));
    TRescue_f form(*Main_f);
    form.show();
    byName<QTreeWidget>(&form, "lvBackup")
        ->setCurrentItem(byName<QTreeWidget>(&form, "lvBackup")->topLevelItem(0));

    // Two checked: refused.
    byName<QTreeWidget>(&form, "lvBackup")->topLevelItem(1)->setCheckState(0, Qt::Checked);
    // With two backups checked, Restore only shows a refusal and takes none of the scripted
    // answers.
    byName<QToolButton>(&form, "btnRestore")->click();
    EXPECT_EQ(dialogs->lastText(), "Please select a single backup file at a time to restore.");
    byName<QTreeWidget>(&form, "lvBackup")->topLevelItem(1)->setCheckState(0, Qt::Unchecked);

    // Answers are taken in the order the questions come; No to the restore question writes
    // nothing.
    dialogs->answer(ui::No);
    byName<QToolButton>(&form, "btnRestore")->click();
    EXPECT_FALSE(fs::exists(a)) << "No restores nothing";

    dialogs->answer(ui::Yes);
    byName<QToolButton>(&form, "btnRestore")->click();
    // Yes restores both files of first.rsc, the current row.
    EXPECT_EQ(dialogs->calls().back().text, "2 files have been restored.");
    EXPECT_EQ(orvtest::readFile(a), "alpha");
    EXPECT_EQ(orvtest::readFile(b), "beta");
    // After a complete restore the restored backup is deleted, and only that one: second.rsc stays
    // and is the only row left.
    EXPECT_FALSE(fs::exists(folder / "first.rsc"));
    EXPECT_TRUE(fs::exists(folder / "second.rsc"));
    EXPECT_EQ(rows(form), QStringList{"second.rsc"});
    // Every queued answer was taken, so no question the script expected went unasked.
    EXPECT_TRUE(dialogs->allAnswersUsed());
}

// "Keep both" puts the backup's copy beside the other file: the ending message says where.
TEST_F(RescueFormTest, ACopyKeptBesideAnotherFileIsNamedInTheEndingMessage) {
    auto a = sandbox.writeFile("x/photo.jpg", "backup copy");
    auto b = sandbox.writeFile("x/b.txt", "beta");
    backup("one.rsc", {a, b}, std::chrono::hours(1));
    // photo.jpg now differs from the backup's copy, so restore asks about it.
    sandbox.writeFile("x/photo.jpg", "work done since");
    TRescue_f form(*Main_f);
    form.show();
    byName<QTreeWidget>(&form, "lvBackup")
        ->setCurrentItem(byName<QTreeWidget>(&form, "lvBackup")->topLevelItem(0));
    dialogs->answer(ui::Yes); // restore?
    dialogs->answer(ui::No);  // photo.jpg differs: keep both
    byName<QToolButton>(&form, "btnRestore")->click();
    // Keep both names the backup's copy with " (2)" before the extension, in the same folder.
    const auto beside = a.parent_path() / "photo (2).jpg";
    EXPECT_EQ(orvtest::readFile(beside), "backup copy");
    EXPECT_EQ(orvtest::readFile(a), "work done since");
    // Both entries count as restored, and the message adds the path of the copy kept beside
    // another file.
    EXPECT_EQ(dialogs->lastText(), "2 files have been restored.\n1 came back under a new name, beside a "
                                   "different file that kept its place:\n" +
                                       QString::fromStdString(beside.string()));
}

TEST_F(RescueFormTest, AFileInTheWayIsAskedAboutAndAnIncompleteRestoreKeepsTheBackup) {
    auto a = sandbox.writeFile("x/a.txt", "backup copy");
    auto b = sandbox.writeFile("x/b.txt", "beta");
    backup("one.rsc", {a, b}, std::chrono::hours(1));
    sandbox.writeFile("x/a.txt", "work done since");
    TRescue_f form(*Main_f);
    form.show();
    byName<QTreeWidget>(&form, "lvBackup")
        ->setCurrentItem(byName<QTreeWidget>(&form, "lvBackup")->topLevelItem(0));
    dialogs->answer(ui::Yes);    // restore?
    dialogs->answer(ui::Cancel); // a.txt differs: skip it
    dialogs->answer(ui::Yes);    // show the list
    byName<QToolButton>(&form, "btnRestore")->click();
    // Calls are in order: 0 the restore question, 1 the conflict about a.txt, 2 the summary.
    const auto& calls = dialogs->calls();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_TRUE(calls[1].text.contains(QString::fromStdString(a.string())));
    EXPECT_EQ(calls[2].text,
              "1 files were restored. Errors occured, 1 files could not be restored. Show list of files?");
    EXPECT_EQ(orvtest::readFile(a), "work done since");
    EXPECT_EQ(orvtest::readFile(b), "beta");
    EXPECT_TRUE(fs::exists(folder / "one.rsc")) << "a.txt is only in the backup";
    // failures() is the list window the last Yes opened; it holds one row, the skipped a.txt under
    // its full path.
    TMsgform* list = form.failures();
    ASSERT_EQ(list->detailsList->topLevelItemCount(), 1);
    EXPECT_EQ(list->detailsList->topLevelItem(0)->text(0), QString::fromStdString(a.string()));
    EXPECT_TRUE(list->summaryText->toPlainText().startsWith("Errors occurs restoring files..."));
    // Closed so the window does not outlive the test.
    list->close();
}

// A file whose folder became a link (~/Pictures -> /data/Pictures) cannot go
// back; "Restore to folder..." is offered and only that file goes there.
TEST_F(RescueFormTest, AFileThatCannotGoBackIsOfferedAnotherFolder) {
    // python3 writes the archive straight into the rescue folder, with stored names taken from the
    // sandbox paths without their leading slash.
    ORV_REQUIRE_TOOL("python3");
    const fs::path work = sandbox.work();
    const std::string pictures = (work / "home/Pictures/p.jpg").string().substr(1);
    const std::string notes = (work / "home/notes.txt").string().substr(1);
    ASSERT_EQ(orvtest::runCommand("python3 -c \"import zipfile; z = zipfile.ZipFile('" +
                                  (folder / "pictures.rsc").string() + "', 'w'); z.writestr('" + pictures +
                                  "', 'picture'); z.writestr('" + notes + "', 'notes'); z.close()\""),
              0);
    sandbox.writeFile("data/Pictures/other.jpg", "someone's");
    fs::create_directories(work / "home");
    // home/Pictures becomes a link to data/Pictures after the backup was made, so p.jpg's place
    // can no longer be used.
    fs::create_directory_symlink(work / "data/Pictures", work / "home/Pictures");
    const fs::path chosen = work / "chosen";
    fs::create_directories(chosen);
    TRescue_f form(*Main_f);
    form.show();
    byName<QTreeWidget>(&form, "lvBackup")
        ->setCurrentItem(byName<QTreeWidget>(&form, "lvBackup")->topLevelItem(0));

    // Declined: the file stays in the backup, which stays.
    dialogs->answer(ui::Yes); // restore?
    dialogs->answer(ui::No);  // another folder?
    dialogs->answer(ui::No);  // show the list?
    // The first pass restores notes.txt; p.jpg is refused, and as another folder and the list are
    // declined, it stays only in the backup, which is kept.
    byName<QToolButton>(&form, "btnRestore")->click();
    const auto& calls = dialogs->calls();
    ASSERT_GE(calls.size(), 3u);
    // The question names the refused file by its full path, gives the symbolic link as reason and
    // ends with the offer.
    EXPECT_TRUE(calls[1].text.contains(QString::fromStdString("/" + pictures)) &&
                calls[1].text.contains("symbolic link") &&
                calls[1].text.endsWith("Restore them to another folder?"))
        << calls[1].text.toStdString();
    EXPECT_EQ(calls[2].text,
              "1 files were restored. Errors occured, 1 files could not be restored. Show list of files?");
    EXPECT_TRUE(fs::exists(folder / "pictures.rsc"));
    EXPECT_FALSE(fs::exists(work / "data/Pictures/p.jpg"));

    dialogs->answer(ui::Yes); // restore?
    dialogs->answer(ui::Yes); // another folder?
    // answerPath answers the folder picker with chosen.
    dialogs->answerPath(QString::fromStdString(chosen.string()));
    byName<QToolButton>(&form, "btnRestore")->click();
    // The folder picker is the call just before the summary.
    EXPECT_EQ(calls[calls.size() - 2].kind, "chooseFolder");
    // Only p.jpg counts: notes.txt, already back and identical, is not restored again.
    EXPECT_EQ(calls.back().text, "1 files have been restored.");
    // p.jpg lands at its whole stored path below chosen, not at chosen/p.jpg.
    EXPECT_EQ(orvtest::readFile(chosen / pictures), "picture");
    EXPECT_EQ(orvtest::readFile(work / "home/notes.txt"), "notes");
    EXPECT_FALSE(fs::exists(work / "data/Pictures/p.jpg"));
    EXPECT_FALSE(fs::exists(folder / "pictures.rsc")) << "every entry is back, one of them elsewhere";
    EXPECT_TRUE(dialogs->allAnswersUsed());
}

// Scripted answers that change the disk at the moment a question is answered.
struct AnswersThatAct : orvtest::ScriptedDialogs {
    // Called with the question's text before the scripted answer is given, so the disk changes
    // while the question is open.
    std::function<void(const QString& text)> whenAsked;
    ui::Button ask(QWidget* parent, const QString& caption, const QString& text, unsigned buttons,
                   ui::Icon icon) override {
        if (whenAsked) whenAsked(text);
        return ScriptedDialogs::ask(parent, caption, text, buttons, icon);
    }
};

// While "Replace?" is open, the folder of the file is swapped for a link to
// another folder: the answer Yes writes nothing there, and the restore says so
// (it once wrote into the link's target and reported success).
TEST_F(RescueFormTest, AFolderSwappedForALinkWhileReplaceIsAskedIsNotWrittenThrough) {
    auto a = sandbox.writeFile("x/a.txt", "backup copy");
    backup("one.rsc", {a}, std::chrono::hours(1));
    sandbox.writeFile("x/a.txt", "work done since");
    sandbox.writeFile("elsewhere/a.txt", "someone else's");
    auto acting = std::make_shared<AnswersThatAct>();
    // Only the conflict question triggers the swap: x is moved aside and replaced by a link to
    // elsewhere.
    acting->whenAsked = [&](const QString& text) {
        if (!text.contains("exists and differs")) return;
        fs::rename(sandbox.work() / "x", sandbox.work() / "x.moved");
        fs::create_directory_symlink(sandbox.work() / "elsewhere", sandbox.work() / "x");
    };
    // The acting dialogs replace the fixture's, so the answers below are queued on acting.
    ui::setDialogService(acting);
    TRescue_f form(*Main_f);
    form.show();
    byName<QTreeWidget>(&form, "lvBackup")
        ->setCurrentItem(byName<QTreeWidget>(&form, "lvBackup")->topLevelItem(0));
    acting->answer(ui::Yes); // restore?
    acting->answer(ui::Yes); // a.txt differs: replace it
    acting->answer(ui::No);  // another folder?
    acting->answer(ui::Yes); // show the list
    byName<QToolButton>(&form, "btnRestore")->click();
    // The Yes to Replace wrote nothing through the link: elsewhere's a.txt and the moved original
    // keep their contents.
    EXPECT_EQ(orvtest::readFile(sandbox.work() / "elsewhere/a.txt"), "someone else's");
    EXPECT_EQ(orvtest::readFile(sandbox.work() / "x.moved/a.txt"), "work done since");
    // Nothing counts as restored and the backup stays, as a.txt is still only there.
    EXPECT_EQ(acting->calls().back().text,
              "0 files were restored. Errors occured, 1 files could not be restored. Show list of files?");
    EXPECT_TRUE(fs::exists(folder / "one.rsc"));
    TMsgform* list = form.failures();
    ASSERT_EQ(list->detailsList->topLevelItemCount(), 1);
    // Column 4 of the failure row gives the reason.
    EXPECT_TRUE(list->detailsList->topLevelItem(0)->text(4).contains("symbolic link"))
        << list->detailsList->topLevelItem(0)->text(4).toStdString();
    list->close();
    EXPECT_TRUE(acting->allAnswersUsed());
}

TEST_F(RescueFormTest, DeleteClearAndToggle) {
    backup("one.rsc", {sandbox.writeFile("x/a.txt", "a")}, std::chrono::hours(3));
    backup("two.rsc", {sandbox.writeFile("x/b.txt", "b")}, std::chrono::hours(2));
    backup("three.rsc", {sandbox.writeFile("x/c.txt", "c")}, std::chrono::hours(1));
    TRescue_f form(*Main_f);
    form.show();
    // Select All checks every row; unchecking three.rsc leaves one and two checked, which Clear
    // All takes off the list.
    byName<QToolButton>(&form, "btnSelectAll")->click();
    byName<QTreeWidget>(&form, "lvBackup")->topLevelItem(2)->setCheckState(0, Qt::Unchecked);
    byName<QToolButton>(&form, "btnClearAll")->click();
    EXPECT_EQ(rows(form), QStringList{"three.rsc"});
    // Hiding and showing rebuilds the list from the folder, since Clear All removed only rows, not
    // files.
    form.hide();
    form.show();
    EXPECT_EQ(rows(form).size(), 3) << "cleared rows come back";

    // Row 0 is one.rsc, the oldest; Delete asks first, and No keeps the file.
    byName<QTreeWidget>(&form, "lvBackup")->topLevelItem(0)->setCheckState(0, Qt::Checked);
    dialogs->answer(ui::No);
    byName<QToolButton>(&form, "btnDelete")->click();
    EXPECT_TRUE(fs::exists(folder / "one.rsc"));
    dialogs->answer(ui::Yes);
    byName<QToolButton>(&form, "btnDelete")->click();
    EXPECT_FALSE(fs::exists(folder / "one.rsc"));
    // Yes moves it to the trash under the sandbox's home rather than erasing it, and the list
    // drops its row.
    EXPECT_TRUE(fs::exists(sandbox.home() / ".local/share/Trash/files/one.rsc"));
    EXPECT_EQ(rows(form), (QStringList{"two.rsc", "three.rsc"}));
}

TEST_F(RescueFormTest, WithoutDeleteAfterRestoreTheBackupStaysAndHelpOpensItsPage) {
    auto a = sandbox.writeFile("x/a.txt", "alpha");
    backup("kept.rsc", {a}, std::chrono::hours(1));
    TRescue_f form(*Main_f);
    // deleteAfterRestore decides whether a complete restore deletes the backup; returning false
    // keeps it here.
    form.deleteAfterRestore = [] { return false; };
    form.show();
    byName<QTreeWidget>(&form, "lvBackup")
        ->setCurrentItem(byName<QTreeWidget>(&form, "lvBackup")->topLevelItem(0));
    dialogs->answer(ui::Yes);
    byName<QToolButton>(&form, "btnRestore")->click();
    EXPECT_EQ(orvtest::readFile(a), "alpha");
    EXPECT_TRUE(fs::exists(folder / "kept.rsc"));
    EXPECT_EQ(rows(form), QStringList{"kept.rsc"});

    // ToolButton2 is Help; opened() records the URLs the form asked to open, here one local page
    // that must exist.
    byName<QToolButton>(&form, "ToolButton2")->click();
    ASSERT_EQ(opened().size(), 1u);
    EXPECT_TRUE(opened()[0].toLocalFile().endsWith("help/rescue-center.html"));
    EXPECT_TRUE(fs::exists(opened()[0].toLocalFile().toStdString()));
}

} // namespace
