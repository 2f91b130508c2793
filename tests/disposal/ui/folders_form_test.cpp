// The empty-folder window: which folders it lists, Toggle and Clear, and Delete
// to the Recycle Bin or for good, re-testing each folder first.
#include "../../shell/ui/main_window_fixture.h"

#include "disposal/ui/folders_form.h"

#include <QCheckBox>
#include <QToolButton>
#include <QTreeWidget>

#include <filesystem>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

class FoldersFormTest : public orvtest::MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        start(false);
    }
    // Returns the folder's path under the sandbox with a trailing "/". For example, dir("empty")
    // gives "<work>/empty/". The lists handed to the form use this form, and shown() gives the
    // same text as a QString, which is what the tree's first column is expected to show.
    std::string dir(const std::string& rel) { return (sandbox.work() / rel).string() + "/"; }
    QString shown(const std::string& rel) { return QString::fromStdString(dir(rel)); }
    // Collects the first-column text of the top-level rows in tree order. Child rows, which name
    // what blocks a folder, are left out.
    QStringList nodes(TFolders_f& form) {
        QStringList out;
        for (int i = 0; i < orvtest::byName<QTreeWidget>(&form, "tvFolders")->topLevelItemCount(); ++i)
            out << orvtest::byName<QTreeWidget>(&form, "tvFolders")->topLevelItem(i)->text(0);
        return out;
    }
};

// "empty" holds only a subfolder and is listed. "keep" and "full" each hold a file, and "gone"
// does not exist, so none of those three is listed. With nothing listed, Delete and Select All are
// disabled.
TEST_F(FoldersFormTest, ListsOnlyFoldersThatHoldNothingButFolders) {
    fs::create_directories(sandbox.work() / "empty/sub");
    sandbox.writeFile("keep/.gitkeep", "");
    sandbox.writeFile("full/file.txt", "x");
    std::vector<std::string> list{dir("empty"), dir("full"), dir("gone"), dir("keep")};
    TFolders_f form(*Main_f, list);
    form.show();
    EXPECT_EQ(form.windowTitle(), "List of Empty Folders");
    EXPECT_EQ(nodes(form), QStringList{shown("empty")});
    EXPECT_TRUE(orvtest::byName<QToolButton>(&form, "btnDelete")->isEnabled());

    std::vector<std::string> none{dir("full")};
    TFolders_f emptyForm(*Main_f, none);
    emptyForm.show();
    EXPECT_EQ(orvtest::byName<QTreeWidget>(&emptyForm, "tvFolders")->topLevelItemCount(), 0);
    EXPECT_FALSE(orvtest::byName<QToolButton>(&emptyForm, "btnDelete")->isEnabled());
    EXPECT_FALSE(orvtest::byName<QToolButton>(&emptyForm, "btnSelectAll")->isEnabled());
}

// "pkg" is blocked by a file two levels down, and "pipe" by a FIFO rather than a regular file.
// "gone" stays out even when the non-empty folders are shown, because it does not exist.
TEST_F(FoldersFormTest, ShowsWhyTheOtherFoldersAreNotEmptyAndNeverSelectsThem) {
    fs::create_directories(sandbox.work() / "empty/sub");
    sandbox.writeFile("keep/.gitkeep", "");
    sandbox.writeFile("pkg/inner/__init__.py", "");
    fs::create_directories(sandbox.work() / "pipe");
    ASSERT_EQ(::mkfifo((sandbox.work() / "pipe/fifo").c_str(), 0600), 0);
    std::vector<std::string> list{dir("empty"), dir("keep"), dir("gone"), dir("pkg"), dir("pipe")};
    TFolders_f form(*Main_f, list);
    form.show();
    EXPECT_EQ(nodes(form), QStringList{shown("empty")});
    orvtest::byName<QCheckBox>(&form, "cbShowNotEmpty")->setChecked(true);
    // Checking the box adds the non-empty folders after the empty one, in the order of the list
    // passed in.
    EXPECT_EQ(nodes(form), (QStringList{shown("empty"), shown("keep"), shown("pkg"), shown("pipe")}));
    // Rows 1 to 3 are keep, pkg and pipe. Each is expected to have exactly one child, whose text
    // ends with the entry that keeps the folder from being empty.
    const struct {
        int row;
        const char* blocker;
    } cases[] = {{1, "keep/.gitkeep"}, {2, "pkg/inner/__init__.py"}, {3, "pipe/fifo"}};
    for (const auto& c : cases) {
        auto* node = orvtest::byName<QTreeWidget>(&form, "tvFolders")->topLevelItem(c.row);
        ASSERT_EQ(node->childCount(), 1) << c.blocker;
        EXPECT_TRUE(node->child(0)->text(0).endsWith(c.blocker)) << node->child(0)->text(0).toStdString();
    }
    // Select All checks only the empty folder; a row shown only because the box is checked never
    // gets checked.
    orvtest::byName<QToolButton>(&form, "btnSelectAll")->click();
    EXPECT_EQ(orvtest::byName<QTreeWidget>(&form, "tvFolders")->topLevelItem(0)->checkState(0), Qt::Checked);
    for (int row : {1, 2, 3})
        EXPECT_NE(orvtest::byName<QTreeWidget>(&form, "tvFolders")->topLevelItem(row)->checkState(0),
                  Qt::Checked);
    // The answer is queued before Delete is clicked, so the form's question receives it. No
    // deletes for good, as the last test also relies on.
    dialogs->answer(ui::No);
    orvtest::byName<QToolButton>(&form, "btnDelete")->click();
    EXPECT_FALSE(fs::exists(sandbox.work() / "empty"));
    EXPECT_TRUE(fs::exists(sandbox.work() / "keep/.gitkeep"));
    // The deleted folder is taken out of the caller's own vector. The vector is changed in place,
    // and the rest keep their order.
    EXPECT_EQ(list, (std::vector<std::string>{dir("keep"), dir("gone"), dir("pkg"), dir("pipe")}));
    // Hiding the non-empty rows again leaves an empty tree, and Delete turns itself off.
    orvtest::byName<QCheckBox>(&form, "cbShowNotEmpty")->setChecked(false);
    EXPECT_TRUE(nodes(form).isEmpty());
    EXPECT_FALSE(orvtest::byName<QToolButton>(&form, "btnDelete")->isEnabled());
}

// "a" holds only a subfolder, while "b" and "c" are bare, so all three are listed.
TEST_F(FoldersFormTest, DeleteRetestsAndKeepsWhatFailedOnTheList) {
    fs::create_directories(sandbox.work() / "a/deep");
    fs::create_directories(sandbox.work() / "b");
    fs::create_directories(sandbox.work() / "c");
    std::vector<std::string> list{dir("a"), dir("b"), dir("c")};
    TFolders_f form(*Main_f, list);
    form.show();
    ASSERT_EQ(nodes(form).size(), 3);
    orvtest::byName<QToolButton>(&form, "btnSelectAll")->click();
    orvtest::byName<QTreeWidget>(&form, "tvFolders")->topLevelItem(2)->setCheckState(0, Qt::Unchecked);
    // Clear takes the checked rows off the tree: a and b go, and the unchecked c stays.
    orvtest::byName<QToolButton>(&form, "btnClearAll")->click();
    EXPECT_EQ(nodes(form), QStringList{shown("c")});
    EXPECT_EQ(list.size(), 3) << "Clear only changes the tree";

    // fill() rebuilds the tree from the unchanged list, so all three rows return.
    form.fill();
    orvtest::byName<QToolButton>(&form, "btnSelectAll")->click();
    sandbox.writeFile("b/arrived.txt", ""); // filled after the window opened
    // Cancel abandons the delete, so even the still-empty "a" survives.
    dialogs->answer(ui::Cancel);
    orvtest::byName<QToolButton>(&form, "btnDelete")->click();
    EXPECT_TRUE(fs::exists(sandbox.work() / "a"));

    dialogs->answer(ui::No); // permanently
    // Delete tests each folder again. "a" and "c" go, while "b", which now holds a file, is kept
    // and stays both in the list and on the tree. A message then names what was not deleted.
    orvtest::byName<QToolButton>(&form, "btnDelete")->click();
    EXPECT_FALSE(fs::exists(sandbox.work() / "a"));
    EXPECT_FALSE(fs::exists(sandbox.work() / "c"));
    EXPECT_TRUE(fs::exists(sandbox.work() / "b/arrived.txt"));
    EXPECT_EQ(list, std::vector<std::string>{dir("b")});
    EXPECT_EQ(nodes(form), QStringList{shown("b")});
    EXPECT_TRUE(dialogs->lastText().startsWith("These folders were not deleted:"));

    // With its file removed, "b" is empty again. Yes sends it to the freedesktop trash under the
    // sandbox home instead of removing it.
    fs::remove(sandbox.work() / "b/arrived.txt");
    form.fill();
    orvtest::byName<QToolButton>(&form, "btnSelectAll")->click();
    dialogs->answer(ui::Yes); // to the Recycle Bin, as one item
    orvtest::byName<QToolButton>(&form, "btnDelete")->click();
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(fs::is_directory(sandbox.home() / ".local/share/Trash/files/b"));
}

// A folder whose name is no UTF-8 is found, shown and deleted by its own bytes.
TEST_F(FoldersFormTest, AFolderWhoseNameIsNoTextIsDeletedByItsBytes) {
    // The only subfolder keeps the folder free of files, so it is listed. It is then deleted for
    // good and dropped from the list.
    std::string odd = "caf\xe9";
    fs::create_directories(sandbox.work() / odd / "sub");
    std::vector<std::string> list{dir(odd)};
    TFolders_f form(*Main_f, list);
    form.show();
    ASSERT_EQ(nodes(form).size(), 1);
    orvtest::byName<QToolButton>(&form, "btnSelectAll")->click();
    dialogs->answer(ui::No);
    orvtest::byName<QToolButton>(&form, "btnDelete")->click();
    EXPECT_FALSE(fs::exists(sandbox.work() / odd));
    EXPECT_TRUE(list.empty());
}

} // namespace
