// Changing an archive from the Zip file Manager page as a person does: add
// files (encrypted too), delete entries, rename entries, and the archive list's
// commands that remove archives from the list or the computer.
#include "support/by_name.h"
#include "zip_page_fixture.h"

#include "components/zip/zip_master.h"
#include "shell/closing_steps.h"
#include "shell/data_folders.h"
#include "shell/stored_settings.h"
#include "shell/ui/styles.h"
#include "zipmanager/catalogue.h"
#include "zipmanager/ui/add_form.h"
#include "zipmanager/ui/rename_dialog.h"
#include "zipmanager/ui/search_dialog.h"
#include "zipmanager/ui/span_dialog.h"
#include "zipmanager/ui/zip_contents_model.h"
#include "zipmanager/ui/zip_manager_page.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <utility>

namespace {

using orvtest::byName;
namespace fs = std::filesystem;
using orvtest::MainWindowTest;
using zipmanager::ui::TAddForm;
using zipmanager::ui::TRename_f;
using zipmanager::ui::ZipContentsModel;
using zipmanager::ui::ZipManagerPage;

using Files = std::vector<std::pair<std::string, std::string>>;

class ArchiveChangesTest : public orvtest::ZipPageShellTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        makeZip("tree/one.zip", {{"a.txt", noise()}, {"b.txt", "bee"}, {"docs/b.txt", "docs"}});
        makeZip("tree/sub/two.zip", {{"c.txt", "c"}});
        makeZip("tree/sub/two.ZIP", {{"d.txt", "d"}});
        ASSERT_NO_FATAL_FAILURE(showPage());
        auto* dialog = page->searchDialog();
        dialog->setFolder(path("tree"));
        byName<QPushButton>(dialog, "btnSearch")->click();
        ASSERT_EQ(lvCab()->topLevelItemCount(), 3);
    }

    // 5000 bytes deflate cannot shrink much, so sizes show what an archive lost.
    static std::string noise(std::size_t size = 5000) {
        // A fixed seed gives the same bytes on every call, so a later noise() call can check what
        // an entry holds; each byte is the high byte of the next state.
        std::string out(size, '\0');
        std::uint32_t x = 12345;
        for (char& c : out) {
            x = x * 1103515245u + 12345u;
            c = static_cast<char>(x >> 24);
        }
        return out;
    }

    // Files are written under zipsrc and added with AddDirNames relative to it, so "docs/b.txt"
    // keeps its folder in the archive. zipsrc is removed afterwards, leaving only archives in the
    // tree.
    void makeZip(const std::string& relative, const Files& files) {
        const fs::path src = sandbox.work() / "zipsrc";
        zip::ZipMaster z;
        const fs::path archive = sandbox.work() / relative;
        fs::create_directories(archive.parent_path());
        z.setZipFileName(archive.string());
        z.rootDir = src.string();
        z.addOptions = zip::AddDirNames;
        for (const auto& [name, content] : files)
            z.fSpecArgs.push_back(sandbox.writeFile("zipsrc/" + name, content).string());
        // A falsy result from Add means success, as with the other ZipMaster calls here.
        ASSERT_FALSE(z.Add());
        fs::remove_all(src);
    }

    QString path(const std::string& relative) const {
        return QString::fromStdString((sandbox.work() / relative).string());
    }
    std::string one() const { return (sandbox.work() / "tree/one.zip").string(); }

    // The grid's rows (footer left out) as "path|name|encrypted".
    QStringList grid() const {
        QStringList out;
        ZipContentsModel* m = page->contentsModel();
        // The last model row is the summary footer, so the loop stops one short; sorting makes the
        // comparison ignore the grid's order.
        for (int r = 0; r + 1 < m->rowCount(); ++r)
            out << m->index(r, ZipContentsModel::Path).data().toString().trimmed() +
                       m->index(r, ZipContentsModel::Name).data().toString() + "|" +
                       m->index(r, ZipContentsModel::Encrypted).data().toString();
        out.sort();
        return out;
    }
    // Selects whole rows whose path plus name is in the list; the pseudo-name "footer" selects the
    // "Zip Summary" row. The selection is cleared first so earlier choices do not linger.
    void selectNames(const QStringList& names) {
        ZipContentsModel* m = page->contentsModel();
        contentsGrid()->clearSelection();
        for (int r = 0; r < m->rowCount(); ++r) {
            const QString full = m->index(r, ZipContentsModel::Path).data().toString().trimmed() +
                                 m->index(r, ZipContentsModel::Name).data().toString();
            if (names.contains(full) || (names.contains("footer") && full == "Zip Summary"))
                contentsGrid()->selectionModel()->select(m->index(r, 0), QItemSelectionModel::Select |
                                                                             QItemSelectionModel::Rows);
        }
    }
    // Matches the stored PathRole path exactly, so two.zip and two.ZIP stay apart; nullptr means
    // the archive is not in the flat list.
    QTreeWidgetItem* flatRow(const QString& archive) const {
        for (int i = 0; i < lvCab()->topLevelItemCount(); ++i)
            if (lvCab()->topLevelItem(i)->data(0, ZipManagerPage::PathRole).toString() == archive)
                return lvCab()->topLevelItem(i);
        return nullptr;
    }
    // Runs the page's add command, driving its window once it is shown.
    void addThroughWindow(const std::function<void(TAddForm*)>& drive) {
        // The timer runs from the event loop while the add command holds its window open, so drive
        // acts on the shown form. A form still open afterwards is rejected so that the command can
        // return.
        QTimer::singleShot(0, page, [this, drive] {
            TAddForm* form = page->addForm();
            ASSERT_TRUE(form->isVisible());
            drive(form);
            if (form->isVisible()) form->reject();
        });
        page->Addfiles1Click();
    }
};

TEST_F(ArchiveChangesTest, AddWithEncryptionStoresAnEncryptedEntryThatExtractsWithThePassword) {
    ASSERT_TRUE(page->openArchive(QString::fromStdString(one())));
    sandbox.writeFile("new/secret.txt", "the secret text");
    sandbox.writeFile("new/other.log", "not this one");
    // One answer for the password and one for its confirmation, which must match.
    dialogs->answerPath("s3cret");
    dialogs->answerPath("s3cret");
    addThroughWindow([&](TAddForm* form) {
        EXPECT_EQ(form->windowTitle(), "Add files to " + QString::fromStdString(one()));
        form->setFolder(path("new"));
        byName<QLineEdit>(form, "edtFilter")->setText("*.txt");
        form->btnApplyFilterClick();
        ASSERT_EQ(byName<QListWidget>(form, "FileListBox1")->count(), 1);
        form->selectAllFiles();
        form->btnAddFilesClick();
        // Nothing is selected after the first click, so the queue still holds one path.
        form->btnAddFilesClick(); // nothing selected any more: still one entry
        EXPECT_EQ(form->queue(), QStringList{path("new/secret.txt")});
        byName<QCheckBox>(form, "cbEncrypt")->setChecked(true);
        byName<QPushButton>(form, "btnStart")->click();
        EXPECT_FALSE(form->isVisible());
    });
    EXPECT_TRUE(dialogs->allAnswersUsed());
    // The last field marks encryption, and only secret.txt shows "+".
    EXPECT_EQ(grid(), (QStringList{"a.txt|-", "b.txt|-", "docs/b.txt|-", "secret.txt|+"}));
    // Column 2 of a flat-list row is the archive's entry count.
    EXPECT_EQ(flatRow(QString::fromStdString(one()))->text(2), "4");
    EXPECT_TRUE(page->addForm()->queue().isEmpty());

    zip::ZipMaster reader;
    ASSERT_FALSE(reader.setZipFileName(one()));
    std::string out;
    // Without a password the read fails with NeedPassword instead of returning bytes.
    EXPECT_EQ(reader.ExtractFileToMemory("secret.txt", out).code, zip::ErrorCode::NeedPassword);
    reader.setPassword("s3cret");
    ASSERT_FALSE(reader.ExtractFileToMemory("secret.txt", out));
    EXPECT_EQ(out, "the secret text");
    // The second reader is tried only when the tool is on the PATH; otherwise a note goes to
    // stderr and the test goes on.
    if (std::system("command -v 7z >/dev/null 2>&1") == 0) {
        const std::string command = "7z e -so -ps3cret '" + one() + "' secret.txt 2>/dev/null";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string peer;
        char buffer[256];
        // fread returns 0 at the end of the pipe, which ends the loop.
        for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            peer.append(buffer, n);
        EXPECT_EQ(pclose(pipe), 0);
        EXPECT_EQ(peer, "the secret text") << "7z reads the entry with the password";
    } else {
        std::fprintf(stderr,
                     "7z is not installed: the peer's reading of the encrypted entry is not checked\n");
    }

    // The written list carries the new entry count.
    Main_f->closingSteps().run(shell::ClosingStep::WriteBackArchiveList);
    auto list = zipmanager::readCatalogue(page->activeList().file());
    ASSERT_TRUE(list);
    bool found = false;
    for (const auto& r : list->records)
        if (r.Name == one()) found = r.Files == "4";
    EXPECT_TRUE(found);
}

TEST_F(ArchiveChangesTest, EncryptionWithoutTwoMatchingPasswordsAddsNothing) {
    struct Case {
        std::vector<std::optional<QString>> answers; // nullopt: Cancel
        QString told;                                // "" when nothing is said
    };
    // A mismatch and an empty password are each told to the user; a Cancel at either prompt ends
    // quietly.
    const Case cases[] = {
        {{"one", "two"}, "The two passwords differ, so nothing was added."},
        {{""}, "The password is empty, so nothing was added."},
        {{std::nullopt}, ""},
        {{"one", std::nullopt}, ""},
    };
    ASSERT_TRUE(page->openArchive(QString::fromStdString(one())));
    sandbox.writeFile("new/x.txt", "x");
    const std::string before = orvtest::readFile(one());
    for (const Case& c : cases) {
        // The count taken before each case shows that the case caused at least one dialog.
        const std::size_t calls = dialogs->calls().size();
        for (const auto& a : c.answers)
            a ? dialogs->answerPath(*a) : dialogs->answerCancel();
        addThroughWindow([&](TAddForm* form) {
            form->setFolder(path("new"));
            form->selectAllFiles();
            form->btnAddFilesClick();
            byName<QCheckBox>(form, "cbEncrypt")->setChecked(true);
            form->btnStartClick();
            EXPECT_TRUE(form->isVisible()); // still there to try again
            EXPECT_TRUE(byName<QPushButton>(form, "btnStart")->isEnabled());
            EXPECT_EQ(form->queue(), QStringList{path("new/x.txt")});
        });
        // Only an "inform" call counts as telling; after a Cancel the last call is the prompt
        // itself, so the text read is empty.
        const QString last = dialogs->calls().back().kind == "inform" ? dialogs->lastText() : QString();
        EXPECT_EQ(last, c.told);
        EXPECT_GT(dialogs->calls().size(), calls);
        // The archive's bytes are compared whole, so any rewrite would show.
        EXPECT_EQ(orvtest::readFile(one()), before);
    }
    EXPECT_TRUE(dialogs->allAnswersUsed());
}

TEST_F(ArchiveChangesTest, AFailedAddSaysWhyAndLeavesTheArchiveAsItWas) {
    ASSERT_TRUE(page->openArchive(QString::fromStdString(one())));
    const std::string before = orvtest::readFile(one());
    sandbox.writeFile("new/gone.txt", "soon gone");
    addThroughWindow([&](TAddForm* form) {
        form->setFolder(path("new"));
        form->selectAllFiles();
        form->btnAddFilesClick();
        // Removing the file after it is queued makes the add fail on it during the run.
        fs::remove(sandbox.work() / "new/gone.txt");
        form->btnStartClick();
    });
    // The outcome must name the missing file, must not be the success message, and must be the
    // text shown to the user.
    const QString told = page->addForm()->outcome();
    EXPECT_FALSE(told.contains("were added to")) << told.toStdString();
    EXPECT_TRUE(told.contains("gone.txt")) << told.toStdString();
    EXPECT_EQ(dialogs->lastText(), told);
    EXPECT_EQ(orvtest::readFile(one()), before);
    EXPECT_EQ(grid().size(), 3);
}

// The total bar measures the bytes added: it reaches 100% only when they all were, and a failed
// (here cancelled once the first file started) add never reads as done.
TEST_F(ArchiveChangesTest, TheTotalBarReadsDoneOnlyWhenTheAddIsDone) {
    ASSERT_TRUE(page->openArchive(QString::fromStdString(one())));
    // Two rounds: the first cancels as soon as the first file's row appears, the second runs to
    // the end.
    for (bool cancel : {true, false}) {
        for (const char* name : {"n1.txt", "n2.txt", "n3.txt"})
            sandbox.writeFile(std::string("new/") + name, noise(3000));
        int highest = 0;
        addThroughWindow([&](TAddForm* form) {
            // highest keeps the greatest value the total bar reached during the run.
            auto bar = QObject::connect(byName<QProgressBar>(form, "PB2"), &QProgressBar::valueChanged, form,
                                        [&](int v) { highest = std::max(highest, v); });
            auto rows = QObject::connect(byName<QTreeWidget>(form, "ListView1")->model(),
                                         &QAbstractItemModel::rowsInserted, form, [&] {
                                             if (cancel) byName<QPushButton>(form, "btnCancelRun")->click();
                                         });
            form->setFolder(path("new"));
            form->selectAllFiles();
            form->btnAddFilesClick();
            form->btnStartClick();
            // Both lambdas capture locals by reference, so their connections are cut before those
            // locals go out of scope.
            QObject::disconnect(bar);
            QObject::disconnect(rows);
        });
        EXPECT_EQ(page->addForm()->outcome().contains("cancelled"), cancel)
            << page->addForm()->outcome().toStdString();
        EXPECT_EQ(highest == 100, !cancel) << cancel << " " << highest;
        EXPECT_EQ(byName<QProgressBar>(page->addForm(), "PB2")->value(),
                  0); // the next add starts from nothing
        // The next round writes the same three files again.
        fs::remove_all(sandbox.work() / "new");
    }
}

TEST_F(ArchiveChangesTest, StartWithAnEmptyQueueAsksAndOnYesLeavesTheArchiveAlone) {
    ASSERT_TRUE(page->openArchive(QString::fromStdString(one())));
    const std::string before = orvtest::readFile(one());
    // No answers the first question and Yes the second.
    dialogs->answer(ui::No);
    dialogs->answer(ui::Yes);
    addThroughWindow([&](TAddForm* form) {
        form->btnStartClick();
        EXPECT_TRUE(form->isVisible()); // No goes back to the queue
        EXPECT_TRUE(byName<QPushButton>(form, "btnStart")->isEnabled());
        form->btnStartClick();
        EXPECT_FALSE(form->isVisible());
    });
    EXPECT_EQ(dialogs->lastText(), "No files selected. Close this dialog?");
    EXPECT_EQ(orvtest::readFile(one()), before);
    EXPECT_EQ(grid().size(), 3);
}

TEST_F(ArchiveChangesTest, AddQueueKeepsOneOfEachAndQueuesTheFolderShown) {
    sandbox.writeFile("new/x.txt", "x");
    sandbox.writeFile("new/inner/y.txt", "y");
    TAddForm* form = page->addForm();
    form->setFolder(path("new"));
    ASSERT_EQ(byName<QListWidget>(form, "DirectoryListBox1")->count(), 2); // ".." and inner
    byName<QListWidget>(form, "DirectoryListBox1")->setCurrentRow(1); // another folder than the one shown
    form->btnAddDirClick();
    form->btnAddDirClick();
    form->selectAllFiles();
    form->btnAddFilesClick();
    form->selectAllFiles();
    form->btnAddFilesClick();
    EXPECT_EQ(form->queue(), (QStringList{path("new/*.*"), path("new/x.txt")}));
    // Action 3 shows as Freshen on the action button.
    form->setZipAction(3);
    EXPECT_EQ(byName<QPushButton>(form, "btnAction")->text(), "Action: Freshen");
    // Closing the window empties the queue.
    form->reject();
    EXPECT_TRUE(form->queue().isEmpty());
}

TEST_F(ArchiveChangesTest, VolumeSizesAre64BitAndATypoKeepsTheOldOne) {
    struct Case {
        QString typed;
        std::uint64_t after;
        bool warned;
    };
    // A rejected entry keeps the value from before, 3 GB from the earlier case, and adds a warning
    // after the prompt; "0" is accepted.
    const Case cases[] = {
        {"3221225472", 3221225472ull, false},
        {"3 GB", 3ull << 30, false},
        {"abc", 3ull << 30, true},
        {"99999999999999999999", 3ull << 30, true},
        {"0", 0, false},
    };
    auto* span = page->addForm()->spanDialog();
    // The volume size button works only while spanning is checked, and btnFreeAll stays hidden.
    EXPECT_FALSE(byName<QPushButton>(span, "btnMaxVolume")->isEnabled());
    EXPECT_FALSE(byName<QPushButton>(span, "btnFreeAll")->isVisibleTo(span));
    byName<QCheckBox>(page->addForm(), "cbSpan")->setChecked(true);
    EXPECT_TRUE(byName<QPushButton>(span, "btnMaxVolume")->isEnabled());
    for (const Case& c : cases) {
        const std::size_t calls = dialogs->calls().size();
        dialogs->answerPath(c.typed);
        span->btnMaxVolumeClick();
        EXPECT_EQ(page->zipArchive().maxVolumeSize, c.after) << c.typed.toStdString();
        // One dialog call for the prompt, two when a warning follows it.
        EXPECT_EQ(dialogs->calls().size() - calls, c.warned ? 2u : 1u) << c.typed.toStdString();
    }
}

TEST_F(ArchiveChangesTest, SpanDiskWritesASplitSetOfTheChosenVolumeSize) {
    ASSERT_TRUE(page->openArchive(QString::fromStdString(one())));
    // 200000 bytes that deflate barely shrinks need several 64 KB volumes.
    const std::string big = noise(200000);
    sandbox.writeFile("new/big.bin", big);
    dialogs->answerPath("64 KB");
    addThroughWindow([&](TAddForm* form) {
        form->setFolder(path("new"));
        form->selectAllFiles();
        form->btnAddFilesClick();
        byName<QCheckBox>(form, "cbSpan")->setChecked(true);
        form->spanDialog()->btnMaxVolumeClick();
        form->btnStartClick();
    });
    EXPECT_TRUE(dialogs->allAnswersUsed());
    EXPECT_EQ(page->zipArchive().maxVolumeSize, 64u * 1024);
    // Parts are named from .z01 upward beside one.zip, and each is at most the chosen size.
    EXPECT_TRUE(fs::exists(sandbox.work() / "tree/one.z01"));
    EXPECT_LE(fs::file_size(sandbox.work() / "tree/one.z01"), 64u * 1024);
    EXPECT_GT(page->zipArchive().volumeCount(), 2);
    EXPECT_EQ(grid(), (QStringList{"a.txt|-", "b.txt|-", "big.bin|-", "docs/b.txt|-"}));
    zip::ZipMaster reader;
    ASSERT_FALSE(reader.setZipFileName(one()));
    std::string out;
    // Reading the set back gives every byte of the input.
    ASSERT_FALSE(reader.ExtractFileToMemory("big.bin", out));
    EXPECT_EQ(out, big);
}

TEST_F(ArchiveChangesTest, DeleteAsksRemovesTheSelectedEntriesAndShowsTheArchiveAsItIsNow) {
    ASSERT_TRUE(page->openArchive(QString::fromStdString(one())));
    const QString archive = QString::fromStdString(one());
    const QString sizeBefore = flatRow(archive)->text(1);

    // No, and the footer alone, change nothing.
    selectNames({"a.txt"});
    dialogs->answer(ui::No);
    page->Deletefilesfromarchive1Click();
    selectNames({"footer"});
    dialogs->answer(ui::Yes);
    // With only the footer selected, the question is still asked but no entry is removed.
    page->Deletefilesfromarchive1Click();
    EXPECT_EQ(dialogs->lastText(), "Delete selected files from: " + archive + "?");
    EXPECT_EQ(grid().size(), 3);

    selectNames({"a.txt", "docs/b.txt"});
    dialogs->answer(ui::Yes);
    page->Deletefilesfromarchive1Click();
    // The message counts the entries removed, in the plural for two.
    EXPECT_EQ(dialogs->lastText(), "2 files were deleted");
    EXPECT_EQ(grid(), QStringList{"b.txt|-"});
    // Both the count column and the size column of the list row follow the change.
    EXPECT_EQ(flatRow(archive)->text(2), "1");
    EXPECT_NE(flatRow(archive)->text(1), sizeBefore); // the 5000 bytes of a.txt are gone
    EXPECT_TRUE(Main_f->infoText().endsWith("one.zip (1 files)")) << Main_f->infoText().toStdString();
    EXPECT_EQ(Main_f->statusText(1), "Files: 1");

    selectNames({"b.txt"});
    dialogs->answer(ui::Yes);
    page->Deletefilesfromarchive1Click();
    // One entry gives the singular.
    EXPECT_EQ(dialogs->lastText(), "1 file was deleted");
}

TEST_F(ArchiveChangesTest, RenameRefusesBadNamesAndRenamesFromTheArchiveNameToTheLastOneTyped) {
    ASSERT_TRUE(page->openArchive(QString::fromStdString(one())));
    selectNames({"a.txt", "docs/b.txt"});
    TRename_f* dialog = page->renameDialog();
    dialog->prepare(page->selectedEntries());
    ASSERT_EQ(byName<QTreeWidget>(dialog, "jvOldName")->topLevelItemCount(), 2);
    // The dialog's row order is not assumed: a.txt's row is found by its text.
    const int aRow = byName<QTreeWidget>(dialog, "jvOldName")->topLevelItem(0)->text(0) == "a.txt" ? 0 : 1;
    QTreeWidgetItem* a = byName<QTreeWidget>(dialog, "jvOldName")->topLevelItem(aRow);
    // "-" in the original-name column marks a row not yet renamed.
    EXPECT_EQ(a->text(TRename_f::OriginalName), "-");

    struct Case {
        QString typed;
        bool accepted;
    };
    // Refused are an empty name, only spaces, a slash, "..", or a name an entry keeps. Accepted
    // names are trimmed, so "  z.txt " becomes "z.txt".
    const Case cases[] = {
        {"", false},        {"   ", false},   {"x/y.txt", false},
        {"..", false},      {"b.txt", false}, // taken by an entry that stays
        {"B.txt", true},                      // another name: case counts
        {"  z.txt ", true},
    };
    for (const Case& c : cases) {
        const std::size_t calls = dialogs->calls().size();
        const QString before = a->text(0);
        EXPECT_EQ(dialog->editRow(aRow, c.typed), c.accepted) << c.typed.toStdString();
        if (!c.accepted) {
            // Each refusal shows one message and leaves the row's text unchanged.
            EXPECT_EQ(dialogs->calls().size(), calls + 1) << c.typed.toStdString();
            EXPECT_EQ(a->text(0), before);
        }
    }
    EXPECT_EQ(a->text(0), "z.txt");
    EXPECT_EQ(a->text(TRename_f::OriginalName), "a.txt"); // the name in the archive, not "B.txt"

    // Undo puts the name in the archive back.
    const int bRow = 1 - aRow;
    EXPECT_TRUE(dialog->editRow(bRow, "q.txt"));
    EXPECT_EQ(byName<QTreeWidget>(dialog, "jvOldName")->topLevelItem(bRow)->text(TRename_f::OriginalName),
              "b.txt");
    byName<QTreeWidget>(dialog, "jvOldName")
        ->setCurrentItem(byName<QTreeWidget>(dialog, "jvOldName")->topLevelItem(bRow));
    // Undo acts on the current row.
    dialog->btnUndoClick();
    EXPECT_EQ(byName<QTreeWidget>(dialog, "jvOldName")->topLevelItem(bRow)->text(0), "b.txt");
    EXPECT_EQ(byName<QTreeWidget>(dialog, "jvOldName")->topLevelItem(bRow)->text(TRename_f::OriginalName),
              "-");

    EXPECT_TRUE(dialog->btnApplyClick());
    // Applying writes the renames into the archive; archiveChanged reloads the grid from it.
    page->archiveChanged();
    EXPECT_EQ(grid(), (QStringList{"b.txt|-", "docs/b.txt|-", "z.txt|-"}));
    zip::ZipMaster reader;
    ASSERT_FALSE(reader.setZipFileName(one()));
    std::string out;
    ASSERT_FALSE(reader.ExtractFileToMemory("z.txt", out));
    // z.txt now holds a.txt's 5000 noise bytes.
    EXPECT_EQ(out, noise());
}

// A listed archive that is gone: the question, and on Yes its section as the folder now holds it.
TEST_F(ArchiveChangesTest, ClickingAnArchiveThatIsGoneOffersToUpdateItsSection) {
    const QString gone = path("tree/sub/two.zip");
    fs::remove(gone.toStdString());
    // Walks every tree node, sections included, for the one stored with this exact path.
    auto node = [&](const QString& archive) -> QTreeWidgetItem* {
        for (QTreeWidgetItemIterator it(tvCab()); *it; ++it)
            if ((*it)->data(0, ZipManagerPage::PathRole).toString() == archive) return *it;
        return nullptr;
    };
    struct Case {
        bool flatList;
        ui::Button answer;
    };
    // Cancel from the tree and No from the flat list keep the entry; Yes from the flat list
    // rebuilds the section without it.
    for (const Case& c : {Case{false, ui::Cancel}, Case{true, ui::No}, Case{true, ui::Yes}}) {
        btnFlatList()->setChecked(c.flatList);
        dialogs->answer(c.answer);
        if (c.flatList)
            lvCab()->itemClicked(flatRow(gone), 0);
        else
            tvCab()->itemClicked(node(gone), 0);
        EXPECT_EQ(dialogs->lastText(), "Could not locate selected zip file. Do you want to update section?");
        // All three buttons are offered.
        EXPECT_EQ(dialogs->calls().back().buttons, unsigned(ui::Yes | ui::No | ui::Cancel));
        // A gone archive is not opened, whatever the answer.
        EXPECT_TRUE(page->zipArchive().zipFileName().empty());
        EXPECT_EQ(node(gone) != nullptr, c.answer != ui::Yes);
        EXPECT_EQ(flatRow(gone) != nullptr, c.answer != ui::Yes);
    }
    ASSERT_NE(node(path("tree/sub/two.ZIP")), nullptr);
    // The rebuilt section counts only two.ZIP.
    EXPECT_EQ(node(path("tree/sub/two.ZIP"))->parent()->text(0), path("tree/sub/") + " - ( 1 zip files)");
    EXPECT_NE(node(path("tree/one.zip")), nullptr);
    EXPECT_TRUE(dialogs->allAnswersUsed());
}

TEST_F(ArchiveChangesTest, TreeCommandsActOnTheSelectedArchiveFoundByItsExactPath) {
    const QString two = path("tree/sub/two.zip");
    const QString twoUpper = path("tree/sub/two.ZIP");
    ASSERT_TRUE(page->openArchive(QString::fromStdString(one())));
    btnFlatList()->setChecked(false); // the tree page
    QTreeWidgetItem* root = tvCab()->topLevelItem(0);
    // The root's second child is the "sub" section holding both two archives.
    QTreeWidgetItem* sub = root->child(1);
    ASSERT_EQ(sub->childCount(), 2);
    // Picks two.zip by exact path, whichever child it is.
    QTreeWidgetItem* lower =
        sub->child(0)->data(0, ZipManagerPage::PathRole).toString() == two ? sub->child(0) : sub->child(1);

    // A section offers no archive command.
    tvCab()->setCurrentItem(sub);
    EXPECT_TRUE(page->selectedArchive().isEmpty());
    page->OpenZipLocation1Click();
    EXPECT_EQ(dialogs->lastText(), "Please select a Zip file to continue.");

    tvCab()->setCurrentItem(lower);
    page->OpenZipLocation1Click();
    // The location opened is the containing folder, its path ending in "/".
    ASSERT_FALSE(opened().empty());
    EXPECT_EQ(opened().back().toLocalFile(), path("tree/sub/"));

    // Removing two.zip leaves two.ZIP, the current archive and the section.
    page->RemoveFromList1Click();
    EXPECT_EQ(sub->childCount(), 1);
    EXPECT_EQ(sub->child(0)->data(0, ZipManagerPage::PathRole).toString(), twoUpper);
    EXPECT_EQ(sub->text(0), path("tree/sub/") + " - ( 1 zip files)");
    EXPECT_EQ(flatRow(two), nullptr);
    EXPECT_NE(flatRow(twoUpper), nullptr);
    EXPECT_EQ(page->zipArchive().zipFileName(), one());
    // The open archive stays shown.
    EXPECT_EQ(grid().size(), 3);

    // The last archive of a section takes the section with it.
    tvCab()->setCurrentItem(sub->child(0));
    page->RemoveFromList1Click();
    EXPECT_EQ(root->childCount(), 1);

    // The list written at closing holds what is shown.
    Main_f->closingSteps().run(shell::ClosingStep::WriteBackArchiveList);
    auto list = zipmanager::readCatalogue(page->activeList().file());
    ASSERT_TRUE(list);
    ASSERT_EQ(list->records.size(), 1u);
    EXPECT_EQ(list->records[0].Name, one());
    // Removing from the list leaves the file on disk.
    EXPECT_TRUE(fs::exists(two.toStdString()));
}

// A split set goes to the Trash whole: its parts went nowhere once, and stayed on the disk.
TEST_F(ArchiveChangesTest, DeleteFromComputerTakesASplitSetsPartsAlong) {
    {
        // The split set is built directly: ZwoDiskSpan with 64 KB volumes forces several parts.
        zip::ZipMaster z;
        z.setZipFileName((sandbox.work() / "tree/split/big.zip").string());
        z.writeOptions = zip::ZwoDiskSpan;
        z.maxVolumeSize = 64 * 1024;
        z.rootDir = sandbox.work().string();
        z.fSpecArgs = {sandbox.writeFile("zipsrc/big.bin", noise(200000)).string()};
        // The split folder must exist before Add writes into it.
        fs::create_directories(sandbox.work() / "tree/split");
        ASSERT_FALSE(z.Add());
        ASSERT_GE(z.volumeCount(), 3);
    }
    // A new search lists the split set.
    auto* dialog = page->searchDialog();
    dialog->setFolder(path("tree"));
    byName<QPushButton>(dialog, "btnSearch")->click();
    const QString big = path("tree/split/big.zip");
    ASSERT_TRUE(page->openArchive(big)); // the open archive's size counts every part too
    btnFlatList()->setChecked(true);
    ASSERT_NE(flatRow(big), nullptr);
    lvCab()->setCurrentItem(flatRow(big));
    dialogs->answer(ui::Yes);
    page->RemoveAndDelete1Click();
    // The folder must be empty, so every part went.
    EXPECT_TRUE(fs::is_empty(sandbox.work() / "tree/split")) << dialogs->lastText().toStdString();
    // The trash follows the freedesktop layout under the sandbox's home.
    const fs::path trash = sandbox.home() / ".local/share/Trash/files";
    EXPECT_TRUE(fs::exists(trash / "big.zip"));
    EXPECT_TRUE(fs::exists(trash / "big.z01"));
    EXPECT_TRUE(fs::exists(trash / "big.z02"));
    EXPECT_EQ(flatRow(big), nullptr);
}

TEST_F(ArchiveChangesTest, DeleteFromComputerTrashesTheFileOrSaysWhyItCouldNot) {
    const QString two = path("tree/sub/two.zip");
    auto selectFlat = [&](const QString& archive) {
        btnFlatList()->setChecked(true);
        lvCab()->setCurrentItem(flatRow(archive));
        ASSERT_EQ(page->selectedArchive(), archive);
    };
    ASSERT_TRUE(page->openArchive(QString::fromStdString(one())));

    // No trash can be made: the file and its entry stay, and the failure is told.
    const fs::path trash = sandbox.home() / ".local/share/Trash";
    // A plain file where the Trash folder belongs means no trash folder can be created.
    fs::remove_all(trash);
    sandbox.writeFile("../.local/share/Trash", "in the way");
    selectFlat(two);
    dialogs->answer(ui::Yes);
    page->RemoveAndDelete1Click();
    EXPECT_TRUE(dialogs->lastText().startsWith("Could not move " + two + " to the Recycle Bin"))
        << dialogs->lastText().toStdString();
    EXPECT_TRUE(fs::exists(two.toStdString()));
    EXPECT_NE(flatRow(two), nullptr);
    // Removing the blocking file lets the next delete create the trash.
    fs::remove(trash);

    // Deleting another archive leaves the current one shown.
    dialogs->answer(ui::Yes);
    // two.zip is still selected, so the question is about it again.
    page->RemoveAndDelete1Click();
    EXPECT_EQ(dialogs->calls().back().text, "Are you sure you want to delete: " + two + "?");
    EXPECT_FALSE(fs::exists(two.toStdString()));
    EXPECT_TRUE(fs::exists(trash / "files/two.zip"));
    EXPECT_EQ(flatRow(two), nullptr);
    EXPECT_EQ(grid().size(), 3);

    // Deleting the current archive empties the contents view.
    selectFlat(QString::fromStdString(one()));
    dialogs->answer(ui::Yes);
    page->RemoveAndDelete1Click();
    EXPECT_TRUE(page->zipArchive().zipFileName().empty());
    // Deleting the archive shown clears the grid, footer included.
    EXPECT_EQ(page->contentsModel()->rowCount(), 0);

    // A file already gone is said so and leaves the list.
    const QString upper = path("tree/sub/two.ZIP");
    fs::remove(upper.toStdString());
    selectFlat(upper);
    // No question is asked for a file already gone, so no answer is queued.
    page->RemoveAndDelete1Click();
    EXPECT_EQ(dialogs->lastText(), "Zip file not found: " + upper + " Entry will be deletd from list.");
    EXPECT_EQ(lvCab()->topLevelItemCount(), 0);
    // Both lists lose it: no row in the flat list and no section left under the root.
    EXPECT_EQ(tvCab()->topLevelItem(0)->childCount(), 0);
    EXPECT_TRUE(dialogs->allAnswersUsed());
}

// Answers like the script, after changing the tree while the question is open.
class ChangeWhileAsked : public orvtest::ScriptedDialogs {
public:
    std::function<void()> change;
    ui::Button ask(QWidget* parent, const QString& caption, const QString& text, unsigned buttons,
                   ui::Icon icon) override {
        // std::exchange clears change before calling it, so each change runs once, at the first
        // question after it is set.
        if (change) std::exchange(change, nullptr)();
        return ScriptedDialogs::ask(parent, caption, text, buttons, icon);
    }
};

// Delete from computer trashes only the archive the list showed: one changed
// since it was listed, or replaced while the question was open, or a link put
// in its place, stays with the file now there, and the reason is told.
TEST_F(ArchiveChangesTest, DeleteFromComputerLeavesAnArchiveThatIsNoLongerTheOneListed) {
    const QString two = path("tree/sub/two.zip");
    const fs::path file = two.toStdString();
    const fs::path precious = sandbox.writeFile("Documents/precious.zip", "precious");
    struct Case {
        const char* name;
        std::function<void()> before; // between the listing and the command
        std::function<void()> asked;  // while the question is open
        const char* reason;
    };
    // Copying to ".new" and renaming over the path puts a different file there in one step.
    auto replace = [&] {
        const fs::path other = file.string() + ".new";
        fs::copy_file(precious, other);
        fs::rename(other, file);
    };
    const Case cases[] = {
        {"changed since the listing", replace, nullptr, "were listed: it was changed or replaced"},
        {"replaced while asked", nullptr, replace, "it is left alone: it was replaced by another file"},
        {"a link put in its place",
         [&] {
             fs::remove(file);
             fs::create_symlink(precious, file);
         },
         nullptr, "it is no longer a file"},
    };
    // This service answers every question for the rest of the test.
    auto service = std::make_shared<ChangeWhileAsked>();
    ui::setDialogService(service);
    btnFlatList()->setChecked(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a freshly written two.zip.
        fs::remove(file);
        makeZip("tree/sub/two.zip", {{"c.txt", "c"}});
        if (c.before) c.before();
        service->change = c.asked;
        // Only the case that changes the file during the question queues Yes; the others queue no
        // answer.
        if (c.asked) service->answer(ui::Yes);
        lvCab()->setCurrentItem(flatRow(two));
        ASSERT_EQ(page->selectedArchive(), two);
        page->RemoveAndDelete1Click();
        EXPECT_TRUE(service->lastText().startsWith("Could not move " + two + " to the Recycle Bin: "))
            << service->lastText().toStdString();
        EXPECT_TRUE(service->lastText().contains(c.reason)) << service->lastText().toStdString();
        // symlink_status checks the path itself, so a link counts as present.
        EXPECT_TRUE(fs::exists(fs::symlink_status(file)));
        // The file the link points to keeps its contents.
        EXPECT_EQ(orvtest::readFile(precious), "precious");
        EXPECT_FALSE(fs::exists(sandbox.home() / ".local/share/Trash/files/two.zip"));
        EXPECT_NE(flatRow(two), nullptr);
        EXPECT_TRUE(service->allAnswersUsed());
    }
}

TEST_F(ArchiveChangesTest, OpenShowsAnyArchiveAndAddsItToTheListOnlyWhenAsked) {
    makeZip("tree/ONE.zip", {{"e.txt", "e"}});
    makeZip("tree/sub/three.zip", {{"f.txt", "f"}});
    makeZip("elsewhere/new.zip", {{"g.txt", "g"}, {"h.txt", "h"}});
    struct Case {
        std::string file;
        std::optional<ui::Button> answer; // nullopt: not asked
        QString section;                  // the selected node's section text afterwards, "" for none
    };
    // one.zip is listed, so no question. ONE.zip is another file and asks. three.zip on No is
    // shown but not listed, and new.zip on Yes gets a new section.
    const Case cases[] = {
        {"tree/one.zip", std::nullopt, path("tree/") + " - ( 1 zip files)"},
        {"tree/ONE.zip", ui::Yes, path("tree/") + " - ( 2 zip files)"}, // another file than one.zip
        {"tree/sub/three.zip", ui::No, ""},
        {"elsewhere/new.zip", ui::Yes, path("elsewhere/") + " - ( 1 zip files)"},
    };
    btnFlatList()->setChecked(false);
    for (const Case& c : cases) {
        const QString file = path(c.file);
        // With the current node cleared first, any node afterwards was chosen by the open.
        tvCab()->setCurrentItem(nullptr);
        dialogs->answerPath(file);
        if (c.answer) dialogs->answer(*c.answer);
        byName<QPushButton>(page, "btnOpen")->click();
        EXPECT_EQ(page->zipArchive().zipFileName(), file.toStdString());
        EXPECT_FALSE(grid().isEmpty());
        // With no question, the last call is the open-file prompt.
        EXPECT_EQ(dialogs->calls().back().kind, c.answer ? "ask" : "openFile");
        if (c.answer) {
            EXPECT_EQ(dialogs->lastText(), "Add " + file + " to the list?");
        }
        QTreeWidgetItem* node = tvCab()->currentItem();
        EXPECT_EQ(node ? node->parent()->text(0) : QString(), c.section) << c.file;
        EXPECT_EQ(page->selectedArchive(), c.section.isEmpty() ? QString() : file);
        EXPECT_EQ(flatRow(file) != nullptr, !c.section.isEmpty()) << c.file;
        if (node) {
            EXPECT_TRUE(node->font(0).bold());
        }
    }
    EXPECT_EQ(flatRow(path("elsewhere/new.zip"))->text(2), "2");
    // The open dialog starts next time in the folder last opened from.
    EXPECT_EQ(Main_f->storedSettings().openDialogInitialDir, path("elsewhere/").toStdString());
    EXPECT_TRUE(dialogs->allAnswersUsed());

    Main_f->closingSteps().run(shell::ClosingStep::WriteBackArchiveList);
    auto list = zipmanager::readCatalogue(page->activeList().file());
    ASSERT_TRUE(list);
    // Five records: the three from setup, then ONE.zip and new.zip appended at the end.
    EXPECT_EQ(list->records.size(), 5u);
    EXPECT_EQ(list->records.back().Name, path("elsewhere/new.zip").toStdString());
}

// The info bar and the status panels name the archive open, and the lists highlight it or nothing,
// so that the list's commands never act on another archive than the one shown.
TEST_F(ArchiveChangesTest, TheOpenArchiveIsNamedAndTheListsHighlightItOrNothing) {
    makeZip("elsewhere/new.zip", {{"g.txt", "g"}, {"h.txt", "h"}});
    // Checks that the info bar and both status panels name the file and its entry count.
    auto shows = [&](const QString& file, int files) {
        EXPECT_TRUE(byName<QFrame>(Main_f, "tbInfo")->isVisible());
        EXPECT_TRUE(
            Main_f->infoText().endsWith(QFileInfo(file).fileName() + QString(" (%1 files)").arg(files)))
            << Main_f->infoText().toStdString();
        EXPECT_EQ(Main_f->statusText(0), file);
        EXPECT_EQ(Main_f->statusText(1), QString("Files: %1").arg(files));
    };
    EXPECT_FALSE(byName<QFrame>(Main_f, "tbInfo")->isVisible());
    EXPECT_FALSE(byName<QPushButton>(page, "btnExtract")->isEnabled());

    btnFlatList()->setChecked(false);
    QTreeWidgetItem* two = nullptr;
    for (QTreeWidgetItemIterator it(tvCab()); *it; ++it)
        if ((*it)->data(0, ZipManagerPage::PathRole).toString() == path("tree/sub/two.zip")) two = *it;
    ASSERT_NE(two, nullptr);
    tvCab()->setCurrentItem(two);
    // Emitting itemClicked as a click would opens the archive.
    tvCab()->itemClicked(two, 0);
    shows(path("tree/sub/two.zip"), 1);
    EXPECT_TRUE(byName<QPushButton>(page, "btnExtract")->isEnabled());

    // Another page takes the info bar; coming back brings the archive's name again.
    Main_f->showPage(ui::PageId(TMain_f::About));
    Main_f->showPage(ui::PageId(TMain_f::ZipManager));
    EXPECT_TRUE(byName<QFrame>(Main_f, "tbInfo")->isVisible());
    EXPECT_TRUE(Main_f->infoText().endsWith("two.zip (1 files)")) << Main_f->infoText().toStdString();

    // An archive from outside the list, not added: neither list highlights two.zip any more.
    for (bool flatList : {false, true}) {
        btnFlatList()->setChecked(flatList);
        tvCab()->setCurrentItem(two);
        lvCab()->setCurrentItem(flatRow(path("tree/sub/two.zip")));
        dialogs->answerPath(path("elsewhere/new.zip"));
        dialogs->answer(ui::No);
        byName<QPushButton>(page, "btnOpen")->click();
        shows(path("elsewhere/new.zip"), 2);
        EXPECT_EQ(tvCab()->currentItem(), nullptr);
        EXPECT_EQ(lvCab()->currentItem(), nullptr);
        EXPECT_TRUE(page->selectedArchive().isEmpty());
        EXPECT_TRUE(tvCab()->selectedItems().isEmpty());
        EXPECT_FALSE(two->font(0).bold());
        // With nothing selected, removal leaves two.zip listed and the open archive shown.
        page->RemoveFromList1Click(); // acts on nothing
        EXPECT_NE(flatRow(path("tree/sub/two.zip")), nullptr);
        EXPECT_EQ(page->zipArchive().zipFileName(), path("elsewhere/new.zip").toStdString());
    }

    // An archive of the list: its node and row are highlighted.
    btnFlatList()->setChecked(false);
    dialogs->answerPath(path("tree/one.zip"));
    byName<QPushButton>(page, "btnOpen")->click();
    shows(path("tree/one.zip"), 3);
    EXPECT_EQ(page->selectedArchive(), path("tree/one.zip"));
    EXPECT_EQ(lvCab()->currentItem(), flatRow(path("tree/one.zip")));

    // Removing the archive open from the list leaves no archive to name.
    page->RemoveFromList1Click();
    EXPECT_TRUE(page->zipArchive().zipFileName().empty());
    EXPECT_FALSE(byName<QFrame>(Main_f, "tbInfo")->isVisible());
    EXPECT_TRUE(Main_f->infoText().isEmpty());
    EXPECT_TRUE(Main_f->statusText(0).isEmpty());
    EXPECT_TRUE(Main_f->statusText(1).isEmpty());
    EXPECT_FALSE(byName<QPushButton>(page, "btnExtract")->isEnabled());
    EXPECT_TRUE(dialogs->allAnswersUsed());
}

TEST_F(ArchiveChangesTest, TheListMenuOffersArchiveCommandsForArchivesAndTreeCommandsOnTheTree) {
    // The menu's items as "text" (enabled) or "(text)" (disabled), read while it is open.
    auto menuFor = [&](QTreeWidget* list, QTreeWidgetItem* item) {
        list->setCurrentItem(item);
        QStringList seen;
        // The timer fires while the menu is open, reads its plain actions, skipping separators and
        // sub-menus, and closes it so that showTreeMenu can return.
        QTimer::singleShot(50, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            for (QAction* a : menu->actions())
                if (!a->isSeparator() && !a->menu())
                    seen << (a->isEnabled() ? a->text() : "(" + a->text() + ")");
            menu->close();
        });
        // Without an item, the menu is asked for at a point near the list's corner.
        page->showTreeMenu(list, item ? list->visualItemRect(item).center() : QPoint(1, 1));
        return seen.join(", ");
    };
    const QString archiveCommands =
        "Open zip location, Properties, Locate Zip file.., Open zip file (External), "
        "Search archives for file(s)..., Test Zip file";
    const QString removeCommands = "Remove from list, Remove from list and Delete from computer...";
    const QString treeCommands =
        "Update section..., Expand headers automatically, Show hints, Expand All, Collapse All";
    // "Locate Zip file.." and "Search archives for file(s)..." stay enabled in every case.
    const QString disabledArchive =
        "(Open zip location), (Properties), Locate Zip file.., "
        "(Open zip file (External)), Search archives for file(s)..., (Test Zip file)";
    const QString disabledRemove = "(Remove from list), (Remove from list and Delete from computer...)";
    const QString disabledTree =
        "(Update section...), (Expand headers automatically), (Show hints), (Expand All), (Collapse All)";

    btnFlatList()->setChecked(false);
    tvCab()->expandAll();
    QTreeWidgetItem* section = tvCab()->topLevelItem(0)->child(0);
    // An archive node enables every command.
    EXPECT_EQ(menuFor(tvCab(), section->child(0)),
              archiveCommands + ", " + treeCommands + ", " + removeCommands);
    // A section node disables archive and removal commands but keeps the tree commands.
    EXPECT_EQ(menuFor(tvCab(), section), disabledArchive + ", " + treeCommands + ", " + disabledRemove);
    btnFlatList()->setChecked(true);
    // A flat-list row disables the tree commands.
    EXPECT_EQ(menuFor(lvCab(), lvCab()->topLevelItem(0)),
              archiveCommands + ", " + disabledTree + ", " + removeCommands);
}

// Writes the windows that change an archive in each style when ORV_SCREENSHOT_DIR is set.
TEST_F(ArchiveChangesTest, Screenshot) {
    const QString dir = qEnvironmentVariable("ORV_SCREENSHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "set ORV_SCREENSHOT_DIR to write screenshots";
    QDir().mkpath(dir);
    ASSERT_TRUE(page->openArchive(QString::fromStdString(one())));
    sandbox.writeFile("new/report.txt", "r");
    sandbox.writeFile("new/photos/cat.jpg", "c");
    TAddForm* form = page->addForm();
    form->resize(960, 520);
    form->setFolder(path("new"));
    form->selectAllFiles();
    form->btnAddFilesClick();
    form->btnAddDirClick();
    selectNames({"a.txt", "docs/b.txt"});
    TRename_f* rename = page->renameDialog();
    rename->prepare(page->selectedEntries());
    rename->editRow(0, "renamed.txt");
    auto* span = form->spanDialog();
    byName<QCheckBox>(form, "cbSpan")->setChecked(true);
    for (const QString& style : ui::styleNames()) {
        ui::applyStyle(style);
        // The file suffix is the style name's last word in lower case.
        const QString suffix = "-" + style.section(' ', -1).toLower() + ".png";
        // Each window is shown, given time to paint, grabbed and hidden.
        for (QWidget* w : std::initializer_list<QWidget*>{form, rename, span}) {
            w->show();
            pump(120);
            EXPECT_TRUE(w->grab().save(dir + "/zip-" + w->objectName().toLower() + suffix));
            w->hide();
        }
        // The progress page, as it looks while adding.
        form->show();
        // Page 1 is the progress page, filled here by hand with one row and two bar values.
        byName<QStackedWidget>(form, "pages")->setCurrentIndex(1);
        byName<QLabel>(form, "lblCurrentFile")->setText(path("new/report.txt"));
        new QTreeWidgetItem(byName<QTreeWidget>(form, "ListView1"),
                            {path("new/report.txt"), "Add", "1 of 2", "1", "100"});
        byName<QProgressBar>(form, "pB1")->setValue(100);
        byName<QProgressBar>(form, "PB2")->setValue(50);
        pump(120);
        EXPECT_TRUE(form->grab().save(dir + "/zip-taddform-progress" + suffix));
        byName<QTreeWidget>(form, "ListView1")->clear();
        form->hide();
        btnFlatList()->setChecked(false);
        tvCab()->expandAll();
        tvCab()->setCurrentItem(tvCab()->topLevelItem(0)->child(0)->child(0));
        pump(50);
        // The archive list's menu, drawn beside the page.
        QTimer::singleShot(200, [&] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                EXPECT_TRUE(menu->grab().save(dir + "/zip-tree-menu" + suffix));
                menu->close();
            }
        });
        page->showTreeMenu(tvCab(), tvCab()->visualItemRect(tvCab()->currentItem()).center());
    }
    // The first style is restored for the tests that follow.
    ui::applyStyle(ui::styleNames().first());
}

} // namespace
