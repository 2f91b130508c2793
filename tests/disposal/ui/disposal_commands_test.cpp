// The Duplicates page's disposal commands on a small result: refusals, the
// questions, what leaves the disk and the lists, the rescue backup, and the
// Rescue Center and empty-folder buttons.
#include "../../shell/ui/main_window_fixture.h"
#include "support/by_name.h"

#include "components/zip/zip_master.h"
#include "disposal/ui/disposal_commands.h"
#include "disposal/ui/folders_form.h"
#include "duplicates/archive_entries.h"
#include "duplicates/ui/data_form.h"
#include "duplicates/ui/duplicates_page.h"
#include "duplicates/ui/navigator.h"
#include "rescue/rescue_folder.h"
#include "rescue/ui/rescue_form.h"
#include "shell/ui/msg_form.h"
#include "shell/ui/small_msg_form.h"
#include "shell/ui/tool_page.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

using orvtest::byName;
// Builds the main window with the Duplicates page and its disposal commands, then loads a five-row
// result to act on through menus and dialogs.
class DisposalCommandsTest : public orvtest::MainWindowTest {
protected:
    // The shell, the Duplicates page and its disposal commands, as src/app creates them.
    void createWindows() override {
        createShell();
        // The data form is given the page's scan settings, so the page must exist before that
        // call. DisposalCommands is created after the page is registered, and startPages comes
        // last.
        auto* data = new TData_f(Main_f);
        auto* navigator = new TNavigator_f(Main_f);
        Duplicates_p = new DuplicatesPage(*Main_f, data, navigator);
        Main_f->registerPage(ui::PageId::Duplicates, Duplicates_p);
        data->setSearchSettings(&Duplicates_p->scanSettings);
        Disposal_c = new DisposalCommands(*Main_f, *Duplicates_p);
        Main_f->startPages();
    }
    // The page's parts, found as a person's test tool would: by their names.
    template <class T> T* part(const char* name) { return Main_f->findChild<T*>(name); }
    QStandardItemModel* groups() {
        // static_cast assumes the grouped tree view's model is a QStandardItemModel.
        return static_cast<QStandardItemModel*>(part<QTreeView>("ListView1")->model());
    }
    void SetUp() override {
        // Rows 0 to 2 are 4-byte x.txt copies in a, b and c (group 0). Rows 3 and 4 are 3-byte
        // y.txt files with different bytes (group 1).
        MainWindowTest::SetUp();
        // x.txt three times (group 0), y.txt twice with different contents (group 1).
        for (const char* d : {"a", "b", "c"})
            paths.push_back(sandbox.writeFile(std::string(d) + "/x.txt", "same"));
        paths.push_back(sandbox.writeFile("a/y.txt", "one"));
        paths.push_back(sandbox.writeFile("d/y.txt", "two"));
        start();
        page = Duplicates_p;
        std::vector<duplicates::TCloneRecord> records;
        int group[] = {0, 0, 0, 1, 1};
        for (std::size_t i = 0; i < paths.size(); ++i) {
            duplicates::TCloneRecord r;
            r.FileName = paths[i].string();
            r.FileSize = std::to_string(fs::file_size(paths[i]));
            r.FileType = "Text";
            r.GroupIndex = group[i];
            records.push_back(r);
        }
        std::vector<duplicates::TNodeRecord> nodes(2);
        nodes[0].NodeName = "x.txt";
        nodes[1].NodeName = "y.txt";
        page->showResultLists(records, nodes, {"Text"});
    }
    void mark(std::initializer_list<int> rows) {
        // Starts from all rows unmarked at the list's current length, so an empty list clears
        // every mark.
        duplicates::Marks m(page->FIDListB.size(), false);
        for (int r : rows)
            m[static_cast<std::size_t>(r)] = true;
        page->setMarks(m);
    }
    void trigger(QMenu* menu, const QString& caption) {
        // Matches the caption exactly, including any '&'. A missing item fails the test without
        // stopping it.
        for (QAction* a : menu->actions())
            if (a->text() == caption) return a->trigger();
        ADD_FAILURE() << "no menu item " << caption.toStdString();
    }
    // The file names of the full list, in list order.
    QStringList shown() const {
        QStringList out;
        for (const auto& r : page->FIDListB)
            out << QString::fromStdString(r.FileName);
        return out;
    }

    std::vector<fs::path> paths;
    DuplicatesPage* Duplicates_p = nullptr;
    DisposalCommands* Disposal_c = nullptr;
    // The same page as Duplicates_p, under a shorter name.
    DuplicatesPage* page = nullptr;
};

TEST_F(DisposalCommandsTest, NothingMarkedIsRefusedAndNoChangesNothing) {
    // With nothing marked, the command only shows the refusal.
    mark({});
    trigger(part<QMenu>("popClones"), "Delete selected files to Recycle Bin");
    EXPECT_TRUE(dialogs->lastText().startsWith("At least one item in the list should be selected."));
    mark({1});
    // Answers are queued and taken in order by the questions that follow; No here leaves the file
    // and all five rows.
    dialogs->answer(ui::No);
    trigger(part<QMenu>("popClones"), "Delete selected files to Recycle Bin");
    EXPECT_TRUE(fs::exists(paths[1]));
    EXPECT_EQ(page->FIDListB.size(), 5u);
}

TEST_F(DisposalCommandsTest, RecycleTakesTheFileAndItsRecordAndNotesTheFolder) {
    // Row 1 is b/x.txt. After recycling, its row leaves, b/ is noted as a folder that may now be
    // empty, and x.txt's summary becomes 8 bytes in 2 files.
    mark({1});
    dialogs->answer(ui::Yes);
    trigger(part<QMenu>("popClones"), "Delete selected files to Recycle Bin");
    EXPECT_EQ(dialogs->calls().front().text.left(34), "You are about to move 1 files to t");
    EXPECT_FALSE(fs::exists(paths[1]));
    EXPECT_EQ(
        shown(),
        (QStringList{QString::fromStdString(paths[0].string()), QString::fromStdString(paths[2].string()),
                     QString::fromStdString(paths[3].string()), QString::fromStdString(paths[4].string())}));
    EXPECT_EQ(page->FoldersList, std::vector<std::string>{(sandbox.work() / "b").string() + "/"});
    EXPECT_EQ(page->FIDListN[0].NodeSummary, duplicates::nodeSummaryText(8, 2));
}

TEST_F(DisposalCommandsTest, AFileWithoutARealCopyStaysAndIsReported) {
    // Row 3 is a/y.txt. Its only group partner holds different bytes, so the file, and therefore
    // its row, stays.
    mark({3}); // y.txt: the other y.txt holds other contents
    dialogs->answer(ui::Yes);
    trigger(part<QMenu>("popManage"), "Delete selected files permanently");
    EXPECT_TRUE(fs::exists(paths[3]));
    EXPECT_EQ(page->FIDListB.size(), 5u);
    TMsgform* report = Disposal_c->messages();
    ASSERT_TRUE(report->isVisible());
    EXPECT_EQ(report->pages->currentWidget(), report->tsDetails);
    // The report's columns are path, action, group number, size and reason.
    ASSERT_EQ(report->detailsList->topLevelItemCount(), 1);
    auto* row = report->detailsList->topLevelItem(0);
    EXPECT_EQ(row->text(0), QString::fromStdString(paths[3].string()));
    EXPECT_EQ(row->text(1), "Delete");
    EXPECT_EQ(row->text(2), "#1");
    EXPECT_EQ(row->text(3), "3");
    EXPECT_TRUE(row->text(4).startsWith("Left in place: "));
    EXPECT_TRUE(report->summaryText->toPlainText().startsWith("1 of the marked files were left in place.\n" +
                                                              QString::fromStdString(paths[3].string())));
    report->close();
}

TEST_F(DisposalCommandsTest, AReportShowsOutsideNamesAsPlainText) {
    // The folder name contains markup, which must appear literally in the report rather than as
    // formatting.
    fs::path odd = sandbox.writeFile("<b>bold</b>/y.txt", "one");
    fs::path twin = sandbox.writeFile("e/y.txt", "two");
    std::vector<duplicates::TCloneRecord> records;
    for (const auto& p : {odd, twin}) {
        duplicates::TCloneRecord r;
        r.FileName = p.string();
        r.FileSize = "3";
        r.FileType = "Text";
        records.push_back(r);
    }
    std::vector<duplicates::TNodeRecord> nodes(1);
    nodes[0].NodeName = "y.txt";
    page->showResultLists(records, nodes, {"Text"});
    // odd ("one") and twin ("two") differ, so odd stays and is reported under the Recycle action.
    mark({0});
    dialogs->answer(ui::Yes);
    trigger(part<QMenu>("popClones"), "Delete selected files to Recycle Bin");
    EXPECT_TRUE(fs::exists(odd));
    TMsgform* report = Disposal_c->messages();
    ASSERT_TRUE(report->isVisible());
    EXPECT_TRUE(report->summaryText->toPlainText().contains("<b>bold</b>/y.txt"));
    EXPECT_EQ(report->detailsList->topLevelItem(0)->text(1), "Recycle");
    report->close();
    // Closing the report clears its detail rows.
    EXPECT_EQ(report->detailsList->topLevelItemCount(), 0);
}

TEST_F(DisposalCommandsTest, AWholeGroupNeedsASecondYes) {
    // Every copy in group 0 is marked, so a second question follows the command's own. No keeps
    // all three.
    mark({0, 1, 2});
    dialogs->answer(ui::Yes); // the command's question
    dialogs->answer(ui::No);  // every copy? no
    trigger(part<QMenu>("popManage"), "Delete selected files permanently");
    EXPECT_TRUE(dialogs->calls()[1].text.startsWith("Every copy of 1 duplicate group(s) is marked"));
    for (int i : {0, 1, 2})
        EXPECT_TRUE(fs::exists(paths[i]));
}

TEST_F(DisposalCommandsTest, RescueWritesABackupTheRescueCenterListsAndOrphansLeave) {
    // After the backup, c/x.txt is the only row left in its group and leaves as an orphan, since
    // the orphan setting is on by default.
    mark({0, 1});
    dialogs->answer(ui::Yes);
    trigger(part<QMenu>("popClones"), "Move selected files Rescue Center");
    EXPECT_FALSE(fs::exists(paths[0]));
    EXPECT_FALSE(fs::exists(paths[1]));
    EXPECT_TRUE(fs::exists(paths[2]));
    // c/x.txt is alone in its group now and leaves the list (its file stays).
    EXPECT_EQ(shown(), (QStringList{QString::fromStdString(paths[3].string()),
                                    QString::fromStdString(paths[4].string())}));
    TsmMsg_f* info = Disposal_c->zipInfo();
    EXPECT_EQ(info->windowTitle(), "Information");
    // At 100% the progress window's button reads Close.
    EXPECT_EQ(info->progressBar->value(), 100);
    EXPECT_EQ(info->stopButton->text(), "Close");
    auto backups = rescue::listBackups(rescue::rescueFolder().valueOr({}));
    ASSERT_EQ(backups.size(), 1u);
    // The Rescue Center must list the one backup that was just written.
    part<QToolButton>("btnRescueCenter")->click();
    TRescue_f* center = Disposal_c->rescueCenter();
    ASSERT_TRUE(center->isVisible());
    ASSERT_EQ(byName<QTreeWidget>(center, "lvBackup")->topLevelItemCount(), 1);
    EXPECT_EQ(byName<QTreeWidget>(center, "lvBackup")->topLevelItem(0)->text(0),
              QString::fromStdString(backups[0].name));
    center->close();
}

TEST_F(DisposalCommandsTest, TheThreeOrphanItemsShareOneSettingAndOffKeepsTheLoneCopy) {
    const char* menus[] = {"popClones", "popListView", "popManage"};
    auto item = [&](const char* menu) {
        auto* m = part<QMenu>(menu);
        // Emitting aboutToShow lets each menu refresh its check state from the shared setting.
        emit m->aboutToShow(); // as opening the menu does
        return m->findChild<QAction*>("orphansItem");
    };
    mark({0, 1}); // the Manage menu's items wait for a mark
    // The grouped view's menu acts only with that view shown; it still shows the setting.
    for (const char* menu : {"popClones", "popManage"}) {
        SCOPED_TRACE(menu);
        ASSERT_TRUE(item(menu));
        EXPECT_TRUE(item(menu)->isChecked());
        item(menu)->trigger();
        EXPECT_FALSE(page->fRemoveOrphans);
        for (const char* other : menus)
            EXPECT_FALSE(item(other)->isChecked()) << other;
        item(menu)->trigger();
        EXPECT_TRUE(page->fRemoveOrphans);
        for (const char* other : menus)
            EXPECT_TRUE(item(other)->isChecked()) << other;
    }
    // The loop ends with the setting on; this turns it off, so the lone c/x.txt keeps its row
    // after the rescue.
    item("popManage")->trigger();
    mark({0, 1});
    dialogs->answer(ui::Yes);
    trigger(part<QMenu>("popClones"), "Move selected files Rescue Center");
    EXPECT_FALSE(fs::exists(paths[0]));
    EXPECT_EQ(shown(), (QStringList{QString::fromStdString(paths[2].string()),
                                    QString::fromStdString(paths[3].string()),
                                    QString::fromStdString(paths[4].string())}));
}

TEST_F(DisposalCommandsTest, ManageRescueRefusesWhenTheAllowanceIsFull) {
    // The allowance is set to 50. A 50000000-byte file in the rescue folder then fills it, so the
    // command refuses before touching any file.
    Main_f->findChild<QSpinBox*>("spMaxDisk")->setValue(50);
    fs::path big = rescue::rescueFolder().valueOr({}) / "big.rsc";
    { std::ofstream(big) << ""; }
    fs::resize_file(big, 50000000);
    mark({1});
    trigger(part<QMenu>("popManage"), "Move selected duplicates to Rescue Center");
    EXPECT_EQ(dialogs->lastText(),
              "Disk space allocation exceeded, \"50\" Delete backup files from the Rescue "
              "Center or increase the space allocation under settings");
    EXPECT_TRUE(fs::exists(paths[1]));
}

TEST_F(DisposalCommandsTest, EmptyFoldersButton) {
    // Nothing has been deleted yet, so no folder has been noted as possibly empty.
    part<QToolButton>("btnEmptyFolders")->click();
    EXPECT_EQ(dialogs->lastText(),
              "There are no empty folders. Empty folders will be displayed after duplicates "
              "files are deleted.");
}

} // namespace

namespace {

TEST_F(DisposalCommandsTest, GroupedViewTakesOffOnlyRowsOfFilesThatAreGone) {
    // Shows both names' groups in the grouped view. Rows that are not checkable are skipped when
    // ticking and counting.
    page->ShowNameGroups("y.txt");
    page->ShowNameGroups("x.txt");
    auto check = [&](const fs::path& path) {
        for (int g = 0; g < groups()->rowCount(); ++g)
            for (int r = 0; r < groups()->item(g, 0)->rowCount(); ++r) {
                QStandardItem* row = groups()->item(g, 0)->child(r, 0);
                if (row->isCheckable() && row->text() == QString::fromStdString(path.string()))
                    row->setCheckState(Qt::Checked);
            }
    };
    check(paths[0]);
    // a/x.txt has real copies and goes. a/y.txt does not, so both the file and its row stay, and
    // the full list drops to 4.
    check(paths[3]); // no real copy: stays, and so does its row
    dialogs->answer(ui::Yes);
    trigger(part<QMenu>("popListView"), "Delete selected files to Recycle Bin");
    EXPECT_FALSE(fs::exists(paths[0]));
    EXPECT_TRUE(fs::exists(paths[3]));
    QStringList rows;
    for (int g = 0; g < groups()->rowCount(); ++g)
        for (int r = 0; r < groups()->item(g, 0)->rowCount(); ++r)
            if (groups()->item(g, 0)->child(r, 0)->isCheckable())
                rows << groups()->item(g, 0)->child(r, 0)->text();
    EXPECT_FALSE(rows.contains(QString::fromStdString(paths[0].string())));
    EXPECT_TRUE(rows.contains(QString::fromStdString(paths[3].string())));
    EXPECT_EQ(page->FIDListB.size(), 4u);
}

} // namespace

namespace {

TEST_F(DisposalCommandsTest, ListOnlyCommandsTouchNoFile) {
    page->ShowNameGroups("x.txt");
    QStandardItem* group = groups()->item(0, 0);
    group->child(0, 0)->setCheckState(Qt::Checked);
    // Removing a ticked row from the list leaves 2 file rows out of 3 in the x.txt group.
    trigger(part<QMenu>("popListView"), "Remove selected files from list (no files are deleted)");
    int rows = 0;
    for (int r = 0; r < groups()->item(0, 0)->rowCount(); ++r)
        rows += groups()->item(0, 0)->child(r, 0)->isCheckable();
    EXPECT_EQ(rows, 2);
    trigger(part<QMenu>("popListView"), "Clear all (no files are deleted)");
    EXPECT_EQ(groups()->rowCount(), 0);

    // Clear All in the Manage menu asks first: No keeps all 5 records, Yes empties both lists. No
    // file is touched either way.
    dialogs->answer(ui::No);
    trigger(part<QMenu>("popManage"), "Clear &All");
    EXPECT_EQ(page->FIDListB.size(), 5u);
    dialogs->answer(ui::Yes);
    trigger(part<QMenu>("popManage"), "Clear &All");
    EXPECT_TRUE(page->FIDListB.empty());
    EXPECT_TRUE(page->FIDListN.empty());
    for (const auto& p : paths)
        EXPECT_TRUE(fs::exists(p));
}

} // namespace

namespace {

// "x.txt" and "x.txt " are two files: ticking the first takes exactly it (it once
// took the other), and the other keeps its record.
TEST_F(DisposalCommandsTest, AGroupedRowTakesTheFileOfItsExactName) {
    // Two more x.txt copies whose names end in a space, copied from record 0 into group 2.
    auto blank = sandbox.writeFile("a/x.txt ", "same");
    auto blank2 = sandbox.writeFile("b/x.txt ", "same");
    auto records = page->FIDListB;
    for (const auto& p : {blank, blank2}) {
        duplicates::TCloneRecord r = records[0];
        r.FileName = p.string();
        r.GroupIndex = 2;
        records.push_back(r);
    }
    page->showResultLists(records, page->FIDListN, {"Text"});
    page->ShowNameGroups("x.txt");
    for (int g = 0; g < groups()->rowCount(); ++g)
        for (int r = 0; r < groups()->item(g, 0)->rowCount(); ++r) {
            QStandardItem* row = groups()->item(g, 0)->child(r, 0);
            // Ticks by the path stored in GroupedPathRole, compared byte for byte, rather than by
            // displayed text.
            if (row->isCheckable() &&
                row->data(DuplicatesPage::GroupedPathRole).toByteArray().toStdString() == paths[0].string())
                row->setCheckState(Qt::Checked);
        }
    dialogs->answer(ui::Yes);
    trigger(part<QMenu>("popListView"), "Delete selected files to Recycle Bin");
    // Only the exact name goes. "a/x.txt " stays on disk and keeps its row.
    EXPECT_FALSE(fs::exists(paths[0]));
    EXPECT_TRUE(fs::exists(blank));
    EXPECT_TRUE(shown().contains(QString::fromStdString(blank.string())));
    EXPECT_FALSE(shown().contains(QString::fromStdString(paths[0].string())));
}

// "Zip and delete" into an archive that exists adds to it; its entries stay.
TEST_F(DisposalCommandsTest, ZipAndDeleteAddsToAnExistingArchive) {
    auto old = sandbox.writeFile("old/kept.txt", "kept");
    std::string archive = (sandbox.work() / "dups.zip").string();
    // The archive starts with one entry, and the save dialog's answer points the command at it.
    ASSERT_TRUE(rescue::writeNewArchive({old.string()}, archive, rescue::TargetMode::NewOnly).ok);
    mark({1});
    dialogs->answer(ui::Yes);
    dialogs->answerPath(QString::fromStdString(archive));
    trigger(part<QMenu>("popClones"), "Zip and delete files...");
    EXPECT_FALSE(fs::exists(paths[1]));
    zip::ZipMaster zip;
    ASSERT_FALSE(zip.setZipFileName(archive));
    QStringList names;
    for (const auto& e : zip.entries())
        names << QString::fromStdString(e.FileName);
    EXPECT_EQ(names, (QStringList{QString::fromStdString(rescue::storedNameOf(old.string())),
                                  QString::fromStdString(rescue::storedNameOf(paths[1].string()))}));
    // The progress window goes with the job; shown for the next one, its button cancels.
    auto* info = part<TsmMsg_f>("smMsg_f");
    ASSERT_NE(info, nullptr);
    EXPECT_FALSE(info->isVisible());
    info->show();
    info->zipProgress(53, "next.txt");
    EXPECT_EQ(info->stopButton->text(), "Cancel");
    info->zipProgress(100, "next.txt");
    EXPECT_EQ(info->stopButton->text(), "Close");
}

} // namespace

namespace {

// The Manage menu works on the view shown: with the grouped view up, its ticked
// rows go (it once answered that nothing was selected). Afterwards the counts
// shown follow what is left, in both views.
TEST_F(DisposalCommandsTest, ManageCommandsActOnTheShownViewAndTotalsFollowWhatIsLeft) {
    QLabel* info = part<QLabel>("tbInfoText");
    // Shows x.txt's groups in the grouped view, where b/x.txt is ticked; the info label counts the
    // tick as a mark.
    page->vVNodesNodeClick(0); // x.txt's groups in the grouped view
    ASSERT_FALSE(page->fullListShown());
    for (int r = 0; r < groups()->item(0, 0)->rowCount(); ++r) {
        QStandardItem* row = groups()->item(0, 0)->child(r, 0);
        if (row->isCheckable() && row->text() == QString::fromStdString(paths[1].string()))
            row->setCheckState(Qt::Checked);
    }
    EXPECT_TRUE(info->text().startsWith("1 files are marked for deletion"));
    dialogs->answer(ui::Yes);
    trigger(part<QMenu>("popManage"), "&Delete selected duplicates to Recycle Bin");
    EXPECT_FALSE(fs::exists(paths[1]));
    EXPECT_TRUE(fs::exists(paths[0]));
    EXPECT_EQ(page->FIDListB.size(), 4u);
    // With nothing marked after the removal, the info label is empty.
    EXPECT_TRUE(info->text().isEmpty()) << info->text().toStdString();

    page->jvdupNodesClick(); // back to the full list
    ASSERT_TRUE(page->fullListShown());
    mark({0});
    EXPECT_FALSE(info->text().isEmpty());
    dialogs->answer(ui::Yes);
    trigger(part<QMenu>("popManage"), "&Delete selected duplicates to Recycle Bin");
    EXPECT_FALSE(fs::exists(paths[0]));
    EXPECT_TRUE(info->text().isEmpty()) << info->text().toStdString();
}

// "Replace with hard links": the question says what the replaced names become, the
// copies then share the first file, the rows stay without their marks, and a copy
// whose bytes differ is left with its reason.
TEST_F(DisposalCommandsTest, ReplaceWithHardLinksKeepsTheRowsAndFreesTheCopies) {
    // d/y.txt now holds "one", like a/y.txt. c/x.txt holds "SAME", which is the same 4 bytes as
    // "same" but different bytes.
    std::ofstream(paths[4]) << "one";  // y.txt now equal: group 1 can be linked too
    std::ofstream(paths[2]) << "SAME"; // c/x.txt differs from the copy that stays
    // b/x.txt becomes a link to a/x.txt, and d/y.txt to a/y.txt. c/x.txt is left unlinked and
    // stays marked, so only row 2 keeps its mark, and all five rows remain.
    mark({1, 2, 4});
    dialogs->answer(ui::Yes);
    trigger(part<QMenu>("popClones"), "Replace with hard links");
    ASSERT_FALSE(dialogs->calls().empty());
    EXPECT_TRUE(dialogs->calls().front().text.contains("its permissions and times become theirs"));
    EXPECT_TRUE(fs::equivalent(paths[1], paths[0]));
    EXPECT_TRUE(fs::equivalent(paths[4], paths[3]));
    EXPECT_FALSE(fs::equivalent(paths[2], paths[0]));
    EXPECT_EQ(shown().size(), 5);
    EXPECT_EQ(page->marks(), (duplicates::Marks{false, false, true, false, false}));
    EXPECT_TRUE(Main_f->statusText(2).startsWith("2 files replaced, "))
        << Main_f->statusText(2).toStdString();
    TMsgform* report = Disposal_c->messages();
    ASSERT_EQ(report->detailsList->topLevelItemCount(), 1);
    EXPECT_TRUE(report->detailsList->topLevelItem(0)->text(4).contains("content changed"))
        << report->detailsList->topLevelItem(0)->text(4).toStdString();
    report->close();
}

// Where the file system makes no clones the command is shown as not supported here.
TEST_F(DisposalCommandsTest, CloneCommandIsOfferedOnlyWhereClonesCanBeMade) {
    mark({1});
    // Opening the context menu sets up the clone item for the work folder's file system.
    emit part<QTableView>("lvClones")->customContextMenuRequested(QPoint(5, 5));
    QAction* clone = part<QAction>("cloneItem");
    ASSERT_TRUE(clone);
    auto dir = platform::Directory::open(sandbox.work().string());
    ASSERT_TRUE(dir);
    bool possible = platform::canCloneIn(*dir);
    EXPECT_EQ(clone->isEnabled(), possible);
    EXPECT_EQ(clone->text().endsWith("(not supported here)"), !possible);
    part<QMenu>("popClones")->close();
}

} // namespace

namespace {

// Stands in for the Zip Manager's page: records what it was asked to open.
struct ArchivePage : ui::ToolPage {
    using ui::ToolPage::ToolPage;
    QStringList opened;
    // Records each path it is asked to open and reports success.
    bool openItem(const QString& path) override {
        opened << path;
        return true;
    }
};

// A result whose group 0 also holds an entry of a zip archive (row 3) beside its files.
class ArchiveRowsTest : public DisposalCommandsTest {
protected:
    // Inserts the archive entry as row 3 of group 0, copied from record 0, so the y.txt rows move
    // to 4 and 5 and the list holds 6 rows.
    void SetUp() override {
        DisposalCommandsTest::SetUp();
        archive = sandbox.writeFile("z/pack.zip", "not read here").string();
        auto records = page->FIDListB;
        duplicates::TCloneRecord entry = records[0];
        // The entry's name joins the archive path and the inner path with the archive separator.
        entry.FileName = archive + std::string(duplicates::kArchiveSeparator) + "inner/x.txt";
        entry.InArchive = true;
        records.insert(records.begin() + 3, entry);
        page->showResultLists(records, page->FIDListN, {"Text"});
    }
    std::string archive;
};

TEST_F(ArchiveRowsTest, CommandsLeaveTheEntryWithItsReason) {
    // Both commands leave the entry and its row with an "inside a zip archive" reason, and the
    // archive file itself stays.
    for (const char* caption : {"Delete selected files to Recycle Bin", "Replace with hard links"}) {
        SCOPED_TRACE(caption);
        mark({3});
        dialogs->answer(ui::Yes);
        trigger(part<QMenu>("popClones"), caption);
        EXPECT_EQ(page->FIDListB.size(), 6u);
        TMsgform* report = Disposal_c->messages();
        ASSERT_EQ(report->detailsList->topLevelItemCount(), 1);
        EXPECT_TRUE(report->detailsList->topLevelItem(0)->text(4).contains("inside a zip archive"))
            << report->detailsList->topLevelItem(0)->text(4).toStdString();
        report->close();
    }
    EXPECT_TRUE(fs::exists(archive));
}

TEST_F(ArchiveRowsTest, OpenInZipManagerGoesThroughTheHost) {
    auto* zipPage = new ArchivePage(*Main_f, Main_f);
    Main_f->registerPage(ui::PageId::ZipManager, zipPage);
    auto* list = part<QTableView>("lvClones");
    QAction* open = part<QAction>("openInZipManager");
    ASSERT_TRUE(open);
    // Row 0 is a plain file, so the open item is hidden. Row 3 is an entry, so the item is shown.
    list->setCurrentIndex(list->model()->index(0, 0));
    emit list->customContextMenuRequested(QPoint(5, 5));
    EXPECT_FALSE(open->isVisible());
    part<QMenu>("popClones")->close();
    list->setCurrentIndex(list->model()->index(3, 0));
    emit list->customContextMenuRequested(QPoint(5, 5));
    EXPECT_TRUE(open->isVisible());
    part<QMenu>("popClones")->close();
    // The host is asked to open the archive's own path, not the entry's full name, and switches to
    // the Zip Manager page.
    open->trigger();
    EXPECT_EQ(zipPage->opened, QStringList{QString::fromStdString(archive)});
    EXPECT_EQ(Main_f->currentPage(), ui::PageId::ZipManager);
}

// Once every file of a group is gone, rows that cannot be acted on leave with it.
TEST_F(ArchiveRowsTest, AGroupLeftWithoutFilesLeavesTheList) {
    auto records = page->FIDListB;
    // c/x.txt becomes a reference, and the orphan setting is switched off.
    records[2].Reference = true; // c/x.txt
    page->showResultLists(records, page->FIDListN, {"Text"});
    page->fRemoveOrphans = false;
    // With a and b gone, group 0 has only the reference and the archive entry left. The group
    // leaves the list despite the setting, while c/x.txt stays on disk.
    mark({0, 1});
    dialogs->answer(ui::Yes);
    trigger(part<QMenu>("popClones"), "Delete selected files to Recycle Bin");
    EXPECT_FALSE(fs::exists(paths[0]));
    EXPECT_TRUE(fs::exists(paths[2]));
    EXPECT_EQ(shown(), (QStringList{QString::fromStdString(paths[3].string()),
                                    QString::fromStdString(paths[4].string())}));
}

} // namespace
