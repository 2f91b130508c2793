// The Zip file Manager page as a person uses it: Analyze a folder, see the
// tree, the flat list and Places, open an archive into the grid and sort it,
// open and delete lists from Places.
#include "support/by_name.h"
#include "zip_page_fixture.h"

#include "components/zip/zip_master.h"
#include "shell/closing_steps.h"
#include "shell/data_folders.h"
#include "shell/ui/styles.h"
#include "zipmanager/catalogue.h"
#include "zipmanager/ui/extract_dialog.h"
#include "zipmanager/ui/preview_pane.h"
#include "zipmanager/ui/search_dialog.h"
#include "zipmanager/ui/zip_contents_model.h"
#include "zipmanager/ui/zip_manager_page.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QStorageInfo>
#include <QTableView>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

#include <fstream>

namespace {

using orvtest::byName;
namespace fs = std::filesystem;
using orvtest::ZipManagerPageTest;
using orvtest::ZipPageShellTest;
using zipmanager::ui::ZipContentsModel;
using zipmanager::ui::ZipManagerPage;

// The sandbox tree is read back through the page's widgets: the folder tree (tvCab), the flat list
// (lvCab) and Places. Before analysing, the tree holds only the "Where to next?" prompt.
TEST_F(ZipManagerPageTest, AnalyzeWritesTheListAndShowsItAsTreeFlatListAndPlace) {
    EXPECT_EQ(tvCab()->topLevelItem(0)->text(0), "Where to next?");
    analyze();

    const std::string listName = zipmanager::listFileName(tree().toStdString());
    fs::path list = shell::dataFolder(shell::DataFolder::Archives) / listName;
    ASSERT_TRUE(fs::exists(list));
    // Three records are expected, one per archive the tree shows (one.zip, plus the two under sub,
    // bad.zip among them). The list is made of fixed records of kRecordSize bytes, so an
    // unreadable archive still takes a whole record.
    EXPECT_EQ(fs::file_size(list), 3 * zipmanager::kRecordSize);
    EXPECT_TRUE(page->searchDialog()->status().startsWith("Completed 1 archives could not be read."))
        << page->searchDialog()->status().toStdString();

    // Folders hang under a single "Root" item. Each folder's label is its path followed by its
    // archive count, e.g. "<tree>/sub/ - ( 2 zip files)". Each archive item shows only the file
    // name and keeps its full path under PathRole.
    QTreeWidgetItem* root = tvCab()->topLevelItem(0);
    ASSERT_EQ(root->text(0), "Root");
    ASSERT_EQ(root->childCount(), 2);
    EXPECT_EQ(root->child(0)->text(0), tree() + "/ - ( 1 zip files)");
    EXPECT_EQ(root->child(1)->text(0), tree() + "/sub/ - ( 2 zip files)");
    EXPECT_EQ(root->child(1)->child(0)->text(0), "bad.zip");
    EXPECT_EQ(root->child(1)->child(0)->data(0, ZipManagerPage::PathRole).toString(),
              tree() + "/sub/bad.zip");

    ASSERT_EQ(lvCab()->topLevelItemCount(), 3);
    QTreeWidgetItem* first = lvCab()->topLevelItem(0);
    EXPECT_EQ(first->text(0), tree() + "/one.zip");
    // The size is in whole kilobytes, rounded up: a 1500-byte file gives (1500 + 1023) / 1024 = 2,
    // so "2 KB". Column 2 is the entry count, 2 for one.zip (a.txt and docs/b.txt).
    EXPECT_EQ(first->text(1),
              QString("%1 KB").arg((fs::file_size((sandbox.work() / "tree/one.zip")) + 1023) / 1024));
    EXPECT_EQ(first->text(2), "2");
    // Row 1 is the unreadable archive; its count column stays empty rather than showing 0.
    EXPECT_EQ(lvCab()->topLevelItem(1)->text(2),
              ""); // the unreadable archive keeps its row

    // Places gains one item, named by listFileName for the analysed folder.
    ASSERT_EQ(places()->count(), 1);
    EXPECT_EQ(places()->item(0)->text(), QString::fromStdString(listName));

    // Analysing again replaces the list and adds no second place.
    analyze();
    // A second analysis of the same folder writes the same list file, so Places still holds one
    // item.
    EXPECT_EQ(places()->count(), 1);
}

TEST_F(ZipManagerPageTest, AnArchiveOpensInTheGridWithSummaryAndSortsByValue) {
    analyze();
    // Root, then the tree folder's item, then its only archive, one.zip.
    QTreeWidgetItem* one = tvCab()->topLevelItem(0)->child(0)->child(0);
    // Emitting itemClicked directly runs the handler a click would run, without the tree needing
    // to be visible.
    tvCab()->itemClicked(one, 0);
    EXPECT_TRUE(contentsGrid()->isVisible());
    EXPECT_EQ(QString::fromStdString(page->zipArchive().zipFileName()), tree() + "/one.zip");
    ZipContentsModel* m = page->contentsModel();
    // Two entries plus a "Zip Summary" footer row. The footer carries EntryIndexRole -1, so code
    // that maps rows to archive entries can tell it apart.
    ASSERT_EQ(m->rowCount(), 3);
    EXPECT_EQ(m->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "Compr. size");
    EXPECT_EQ(m->index(2, 0).data().toString(), "Zip Summary");
    EXPECT_EQ(m->index(2, 0).data(ZipContentsModel::EntryIndexRole).toInt(), -1);
    // Sorted by the header's column (Name) as soon as it opens.
    EXPECT_EQ(contentsGrid()->horizontalHeader()->sortIndicatorSection(), 0);
    // Sorted by name, a.txt is row 0 and b.txt row 1. b.txt's path column reads " docs/" with a
    // leading space, and a.txt (3000 bytes) shows (3000 + 1023) / 1024 = 3, so "3 KB".
    EXPECT_EQ(m->index(1, 0).data().toString(), "b.txt");
    EXPECT_EQ(m->index(1, ZipContentsModel::Path).data().toString(), " docs/");
    EXPECT_EQ(m->index(0, ZipContentsModel::Original).data().toString(), "3 KB");

    // Original size descending: by number, the footer stays last, rows keep their entry.
    contentsGrid()->sortByColumn(ZipContentsModel::Original, Qt::AscendingOrder);
    EXPECT_EQ(m->index(0, 0).data().toString(), "b.txt");
    EXPECT_EQ(m->index(0, 0).data(ZipContentsModel::EntryIndexRole).toInt(), 1);
    EXPECT_EQ(m->index(2, 0).data().toString(), "Zip Summary");

    // A damaged archive: a message, an empty grid, no current entries.
    QTreeWidgetItem* bad = tvCab()->topLevelItem(0)->child(1)->child(0);
    // bad.zip sits under sub; opening it must empty the model and put a message through the dialog
    // service.
    tvCab()->itemClicked(bad, 0);
    EXPECT_EQ(m->rowCount(), 0);
    EXPECT_FALSE(dialogs->lastText().isEmpty());
}

// A deleted list must stay deleted through the WriteBackArchiveList closing step. A list with a
// partial record is shown up to its last whole record and left byte for byte at closing.
TEST_F(ZipManagerPageTest, PlacesOpenAndDeleteNeverLeaveAListToBeRecreated) {
    analyze();
    fs::path list = shell::dataFolder(shell::DataFolder::Archives) / places()->item(0)->text().toStdString();
    places()->setCurrentRow(0);
    page->placesOpen();
    EXPECT_EQ(tvCab()->topLevelItem(0)->text(0), "Root");

    // The queued Yes answers the delete confirmation.
    dialogs->answer(ui::Yes);
    page->placesDelete();
    EXPECT_FALSE(fs::exists(list));
    EXPECT_EQ(places()->count(), 0);
    // Running the closing step directly shows that nothing kept in memory writes the deleted file
    // again.
    Main_f->closingSteps().run(shell::ClosingStep::WriteBackArchiveList);
    EXPECT_FALSE(fs::exists(list));

    // A list that ends inside a record: its whole records, word of the rest, and at closing the
    // file stays as it was (even after a change).
    analyze();
    const fs::path damaged =
        shell::dataFolder(shell::DataFolder::Archives) / places()->item(0)->text().toStdString();
    const std::uintmax_t whole = fs::file_size(damaged);
    // Three appended bytes leave a partial record: a file of 3 * kRecordSize + 3 bytes shows 3
    // rows, and the status names 3 whole records and 3 damaged bytes.
    std::ofstream(damaged, std::ios::app) << "xyz";
    page->OpenZipLists(places()->item(0)->text());
    EXPECT_EQ(lvCab()->topLevelItemCount(), int(whole / zipmanager::kRecordSize));
    EXPECT_EQ(tvCab()->topLevelItem(0)->text(0), "Root");
    EXPECT_EQ(Main_f->statusText(0), QString("The rest of this list after its %1 whole records was damaged "
                                             "(3 bytes); it will not be changed on closing.")
                                         .arg(whole / zipmanager::kRecordSize));
    lvCab()->setCurrentItem(lvCab()->topLevelItem(0));
    btnFlatList()->setChecked(true);
    // Removing a row changes the list in memory, yet after the closing step the damaged file must
    // still be whole + 3 bytes.
    page->RemoveFromList1Click();
    Main_f->closingSteps().run(shell::ClosingStep::WriteBackArchiveList);
    EXPECT_EQ(fs::file_size(damaged), whole + 3);
}

// The Analyze dialog: a drive box, the drive's folder list choosing the folder, Help and a status bar.
TEST_F(ZipManagerPageTest, TheAnalyzeDialogChoosesItsFolderFromTheDriveAndFolderList) {
    auto* dialog = page->searchDialog();
    // The folder view is backed by a QFileSystemModel, so paths map straight to model indexes.
    auto* folders = qobject_cast<QFileSystemModel*>(byName<QTreeView>(dialog, "tvFolders")->model());
    ASSERT_NE(folders, nullptr);
    ASSERT_GT(byName<QComboBox>(dialog, "cbDrive")->count(), 0);
    // setFolder picks the drive that holds the folder (its QStorageInfo root), roots the folder
    // view there and makes the folder current.
    dialog->setFolder(tree() + "/sub");
    EXPECT_EQ(byName<QComboBox>(dialog, "cbDrive")->currentData().toString(),
              QStorageInfo(tree()).rootPath());
    EXPECT_EQ(folders->filePath(byName<QTreeView>(dialog, "tvFolders")->rootIndex()),
              QStorageInfo(tree()).rootPath());
    EXPECT_EQ(folders->filePath(byName<QTreeView>(dialog, "tvFolders")->currentIndex()), tree() + "/sub");

    // A click in the folder view sets the dialog's folder. Choosing the parent tree means the
    // search also covers sub and finds all three archives.
    emit byName<QTreeView>(dialog, "tvFolders")->clicked(folders->index(tree()));
    EXPECT_EQ(dialog->folder(), tree());
    byName<QPushButton>(dialog, "btnSearch")->click();
    EXPECT_EQ(lvCab()->topLevelItemCount(), 3); // the subfolder's archives too
    // The status label must sit inside a QStatusBar.
    EXPECT_TRUE(qobject_cast<QStatusBar*>(byName<QLabel>(dialog, "StatusBar1")->parentWidget()));
    EXPECT_TRUE(dialog->status().startsWith("Completed")) << dialog->status().toStdString();

    // Help is opened through the fixture's recorded opener, which must receive the local
    // zip-manager.html page.
    byName<QPushButton>(dialog, "btnHelp")->click();
    ASSERT_EQ(opened().size(), 1u);
    EXPECT_TRUE(opened()[0].toLocalFile().endsWith("help/zip-manager.html"));
}

// A list that cannot be read leaves nothing of the list shown before to click or change.
TEST_F(ZipManagerPageTest, AListThatFailsToLoadLeavesNoRowOfThePreviousList) {
    analyze();
    ASSERT_GT(tvCab()->topLevelItem(0)->childCount(), 0);
    ASSERT_GT(lvCab()->topLevelItemCount(), 0);
    // A directory with the list's extension exists but cannot be read as a file, so placesOpen
    // fails on it.
    fs::create_directories(shell::dataFolder(shell::DataFolder::Archives) / "folder.zal"); // cannot be read
    places()->addItem("folder.zal");
    places()->setCurrentRow(places()->count() - 1);
    page->placesOpen();
    // On failure the tree shrinks to one childless item naming the list, the flat list empties and
    // no archive stays selected, so no row of the earlier list can be acted on.
    ASSERT_EQ(tvCab()->topLevelItemCount(), 1);
    EXPECT_EQ(tvCab()->topLevelItem(0)->childCount(), 0);
    EXPECT_TRUE(tvCab()->topLevelItem(0)->text(0).startsWith("'folder.zal' failed to load"));
    EXPECT_EQ(lvCab()->topLevelItemCount(), 0);
    EXPECT_TRUE(page->selectedArchive().isEmpty());
    EXPECT_TRUE(Main_f->statusText(0).contains("folder.zal")) << Main_f->statusText(0).toStdString();
}

} // namespace

namespace {

class ZipExtractTest : public ZipManagerPageTest {
protected:
    // Analysing first loads the catalogue, then one.zip is opened into the grid, so each extract
    // test starts from the same page state.
    void openOne() {
        analyze();
        page->openArchive(tree() + "/one.zip");
    }
};

TEST_F(ZipPageShellTest, PlacesListTheArchiveListsAndTheFirstOpensAtStart) {
    const std::filesystem::path archives = shell::dataFolder(shell::DataFolder::Archives);
    // The two empty lists are written out of order; Places sorts them by name, so a.zal is row 0,
    // current, and the active list once the page shows.
    for (const char* name : {"b.zal", "a.zal"})
        sandbox.writeFile(archives / name, "");
    ASSERT_NO_FATAL_FAILURE(showPage());
    auto* places = byName<QListWidget>(Main_f, "jvArchiveLists");
    ASSERT_EQ(places->count(), 2);
    EXPECT_EQ(places->item(0)->text(), "a.zal");
    EXPECT_EQ(places->currentRow(), 0);
    EXPECT_EQ(Main_f->activeArchiveList(), "a.zal");
    EXPECT_TRUE(places->isVisible());
}

// out/a.txt already exists. The queued No keeps it, giving 1 extracted (docs/b.txt) and 1 kept.
TEST_F(ZipExtractTest, ExtractAsksBeforeReplacingAndTellsWhatItDid) {
    openOne();
    fs::path out = sandbox.work() / "out";
    sandbox.writeFile("out/a.txt", "mine");
    auto* dialog = page->extractDialog();
    EXPECT_EQ(byName<QLabel>(dialog, "lblCount")->text(), "Number of files to be extracted 2");
    byName<QComboBox>(dialog, "jvcbExtractDir")->setEditText(QString::fromStdString(out.string()));
    dialogs->answer(ui::No); // keep a.txt
    dialog->btnExtractClick();
    // The replace question is the second-to-last recorded call because the outcome message comes
    // after it.
    EXPECT_TRUE(dialogs->calls()[dialogs->calls().size() - 2].text.startsWith("Replace the existing file"));
    EXPECT_TRUE(dialog->outcome().startsWith("1 extracted, 1 kept, 0 skipped or failed"))
        << dialog->outcome().toStdString();
    std::ifstream kept(out / "a.txt");
    std::string content((std::istreambuf_iterator<char>(kept)), {});
    EXPECT_EQ(content, "mine");
    EXPECT_TRUE(fs::exists(out / "docs/b.txt"));

    // A relative target is refused.
    dialog = page->extractDialog();
    // A relative target is refused before anything is written; checking for "relative" confirms no
    // folder appeared under the working directory.
    byName<QComboBox>(dialog, "jvcbExtractDir")->setEditText("relative/place");
    dialog->btnExtractClick();
    EXPECT_TRUE(dialogs->lastText().startsWith("Choose a complete target folder"));
    EXPECT_FALSE(fs::exists("relative"));
}

// The overwrite question offers "Yes", "Yes to all", "No to all" and "No", and each does what it says
// (one.zip holds a.txt, then docs/b.txt; both exist in the target).
TEST_F(ZipExtractTest, TheOverwriteQuestionsButtonsDoWhatTheyAreNamed) {
    openOne();
    struct Case {
        std::vector<ui::Button> answers;
        bool aReplaced, bReplaced;
    };
    // Questions come in entry order, a.txt then docs/b.txt, each taking one queued answer. A "to
    // all" answer settles both, so those cases queue one answer and expect one question.
    const Case cases[] = {
        {{ui::Yes, ui::No}, true, false},
        {{ui::No, ui::Yes}, false, true},
        {{ui::YesToAll}, true, true},
        {{ui::NoToAll}, false, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case writes to a fresh folder, so an earlier case's replacements can't affect a
        // later one.
        const std::string folder = "out" + std::to_string(n++);
        sandbox.writeFile(folder + "/a.txt", "mine");
        sandbox.writeFile(folder + "/docs/b.txt", "mine");
        const std::size_t before = dialogs->calls().size();
        for (ui::Button b : c.answers)
            dialogs->answer(b);
        auto* dialog = page->extractDialog();
        byName<QComboBox>(dialog, "jvcbExtractDir")
            ->setEditText(QString::fromStdString((sandbox.work() / folder).string()));
        dialog->btnExtractClick();
        int questions = 0;
        for (std::size_t i = before; i < dialogs->calls().size(); ++i)
            if (dialogs->calls()[i].kind == "ask") {
                ++questions;
                // Every question must offer all four buttons, whichever answer is queued.
                EXPECT_EQ(dialogs->calls()[i].buttons,
                          unsigned(ui::Yes | ui::YesToAll | ui::NoToAll | ui::No));
            }
        EXPECT_EQ(questions, int(c.answers.size())) << folder;
        // A file counts as replaced once its text is no longer "mine".
        EXPECT_EQ(orvtest::readFile(sandbox.work() / folder / "a.txt") != "mine", c.aReplaced) << folder;
        EXPECT_EQ(orvtest::readFile(sandbox.work() / folder / "docs/b.txt") != "mine", c.bReplaced) << folder;
    }
    // No queued answer may be left over, which would mean a question was skipped.
    EXPECT_TRUE(dialogs->allAnswersUsed());

    // The real question box shows those four captions; "Yes to all" replaces both without asking again.
    ui::setDialogService(std::make_shared<ui::QtDialogService>());
    sandbox.writeFile("real/a.txt", "mine");
    sandbox.writeFile("real/docs/b.txt", "mine");
    QStringList captions;
    int boxes = 0;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        // A box with a single button is the outcome message and is simply clicked away; any other
        // box is a question and is counted.
        if (box->buttons().size() == 1) return box->buttons().front()->click(); // the outcome
        ++boxes;
        captions.clear();
        QAbstractButton* yesToAll = nullptr;
        for (QAbstractButton* b : box->buttons()) {
            captions << QString(b->text()).remove('&'); // a mnemonic is no part of what is read
            if (captions.back() == "Yes to all") yesToAll = b;
        }
        // Without a "Yes to all" button the box is rejected, so the run ends instead of waiting
        // for input.
        if (yesToAll)
            yesToAll->click();
        else
            box->reject();
    });
    poll.start();
    auto* dialog = page->extractDialog();
    byName<QComboBox>(dialog, "jvcbExtractDir")
        ->setEditText(QString::fromStdString((sandbox.work() / "real").string()));
    dialog->btnExtractClick();
    poll.stop();
    // The fixture's scripted service is put back for what follows.
    ui::setDialogService(dialogs.dialogs);
    captions.sort();
    EXPECT_EQ(captions, (QStringList{"No", "No to all", "Yes", "Yes to all"}));
    // Only one question box appears: after Yes to all, docs/b.txt is replaced without asking, so
    // both files hold the archive's content.
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(orvtest::readFile(sandbox.work() / "real/a.txt"), std::string(3000, 'a'));
    EXPECT_EQ(orvtest::readFile(sandbox.work() / "real/docs/b.txt"), "short");
}

// Enter in the folder box extracts there, as the Extract button does.
TEST_F(ZipExtractTest, EnterInTheFolderBoxExtracts) {
    openOne();
    auto* dialog = page->extractDialog();
    dialog->show();
    const fs::path out = sandbox.work() / "entered";
    byName<QComboBox>(dialog, "jvcbExtractDir")->setEditText(QString::fromStdString(out.string()));
    // Both press and release of Return go to the combo box's line edit, as typing would send them.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(byName<QComboBox>(dialog, "jvcbExtractDir")->lineEdit(), &press);
    QApplication::sendEvent(byName<QComboBox>(dialog, "jvcbExtractDir")->lineEdit(), &release);
    // No folder chooser may open; Return must start the extract on its own.
    for (const auto& call : dialogs->calls())
        EXPECT_NE(call.kind, "chooseFolder");
    EXPECT_TRUE(fs::exists(out / "a.txt"));
    EXPECT_TRUE(dialog->outcome().startsWith("2 extracted")) << dialog->outcome().toStdString();
}

TEST_F(ZipExtractTest, TestTellsACleanArchiveFromADamagedOne) {
    openOne();
    // one.zip is undamaged, so both entries pass.
    page->TestZipfile1Click();
    EXPECT_TRUE(dialogs->lastText().startsWith("All 2 files tested OK")) << dialogs->lastText().toStdString();

    // A stored entry with one byte changed in the middle of its data.
    makeZip("stored.zip", {{"s.txt", std::string(5000, 's')}, {"t.txt", "fine"}}, 0);
    fs::path one = sandbox.work() / "stored.zip";
    {
        std::fstream f(one, std::ios::in | std::ios::out | std::ios::binary);
        // s.txt is written first with 5000 stored bytes, so offset 2500 falls inside its data.
        // Only s.txt fails, t.txt still passes, and exactly one bad file is reported.
        f.seekp(2500);
        f.put('X');
    }
    page->openArchive(QString::fromStdString(one.string()));
    page->TestZipfile1Click();
    EXPECT_TRUE(dialogs->lastText().startsWith("ERROR: 1 files tested as bad, or skipped!"))
        << dialogs->lastText().toStdString();
}

} // namespace

namespace {

// Writes the catalogue with an archive open in each style when ORV_SCREENSHOT_DIR is set.
TEST_F(ZipManagerPageTest, Screenshot) {
    QString dir = qEnvironmentVariable("ORV_SCREENSHOT_DIR");
    // Without ORV_SCREENSHOT_DIR the test is skipped.
    if (dir.isEmpty()) GTEST_SKIP() << "set ORV_SCREENSHOT_DIR to write screenshots";
    QDir().mkpath(dir);
    showCatalogueTree();
    page->openArchive(tree() + "/one.zip");
    for (const QString& style : ui::styleNames()) {
        ui::applyStyle(style);
        // pump lets the new style repaint before the window is grabbed.
        pump(150);
        // Each file is named after the last word of the style name, lower-cased: a style called
        // "Classic Light" gives zip-catalogue-light.png.
        ASSERT_TRUE(Main_f->grab().save(dir + "/zip-catalogue-" + style.section(' ', -1).toLower() + ".png"));
    }
    // Going back to the first style means the extract and analyze shots share one look.
    ui::applyStyle(ui::styleNames().first());
    auto* extract = page->extractDialog();
    extract->show();
    pump(100);
    EXPECT_TRUE(extract->grab().save(dir + "/zip-extract-dialog.png"));
    extract->hide();
    page->searchDialog()->show();
    pump(100);
    EXPECT_TRUE(page->searchDialog()->grab().save(dir + "/zip-analyze-dialog.png"));
    page->searchDialog()->hide();
}

} // namespace

namespace {

TEST_F(ZipManagerPageTest, PreviewShowsTextHtmlAndImagesFromMemoryAndFetchesNothing) {
    QImage picture(4, 3, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    // page.htm points at a local file and an http link. bad.png has a picture's name but not its
    // bytes, so it must produce a message instead of an image.
    makeZip("preview.zip",
            {{"note.txt", "plain words"},
             {"page.htm", "<p>Hello <img src=\"file:///etc/passwd\"><a href=\"http://x/\">x</a></p>"},
             {"pic.png", png.toStdString()},
             {"bad.png", "not a picture"}});
    ASSERT_TRUE(page->openArchive(QString::fromStdString((sandbox.work() / "preview.zip").string())));
    byName<QPushButton>(page, "btnView")->setChecked(true);
    auto* m = page->contentsModel();
    // Rows are found by name because the grid is sorted and has a footer; -1 means no such row.
    auto rowOf = [&](const QString& name) {
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->index(r, 0).data().toString() == name) return r;
        return -1;
    };
    page->previewRow(rowOf("note.txt"));
    EXPECT_EQ(pnlPreview()->shownText(), "plain words");
    page->previewRow(rowOf("page.htm"));
    EXPECT_TRUE(pnlPreview()->shownText().startsWith("Hello")) << pnlPreview()->shownText().toStdString();
    // Showing the HTML must not open its link or fetch its image, so the recorded opener stays
    // empty.
    EXPECT_TRUE(opened().empty());
    page->previewRow(rowOf("pic.png"));
    // An image preview reports "image" as its shown text.
    EXPECT_EQ(pnlPreview()->shownText(), "image");
    page->previewRow(rowOf("bad.png"));
    EXPECT_TRUE(pnlPreview()->shownText().startsWith("bad.png cannot be shown"));
    // Nothing was written to Temp.
    fs::path temp = shell::dataFolder(shell::DataFolder::Temp);
    EXPECT_TRUE(fs::is_empty(temp));
}

} // namespace
