// A folder named on the program's command line (or by a file manager's "Open
// with") opens the duplicate finder on it.
#include "app_fixture.h"
#include "duplicates/ui/data_form.h"
#include "duplicates/ui/duplicates_page.h"

#include <QComboBox>
#include <QListWidget>

using FolderArgumentTest = orvtest::AppTest;

TEST_F(FolderArgumentTest, OpensTheScanDialogOnThatFolderAlone) {
    TMain_f* w = start();
    sandbox.writeFile("Music/song.mp3", "x");
    sandbox.writeFile("Pictures/cat.jpg", "x");
    const QString music = QString::fromStdString((sandbox.work() / "Music").string());
    const QString pictures = QString::fromStdString((sandbox.work() / "Pictures").string());
    TData_f* data = w->findChild<TData_f*>();
    ASSERT_NE(data, nullptr);
    // A folder chosen before stays in the dialog's history, but is not searched.
    data->findChild<QComboBox*>("cbPath")->addItem(music);

    Duplicates_p->openOnFolder(pictures);
    EXPECT_EQ(w->currentPage(), ui::PageId::Duplicates);
    ASSERT_TRUE(data->isVisible());
    auto* paths = data->findChild<QListWidget*>("lbPaths");
    auto* history = data->findChild<QComboBox*>("cbPath");
    ASSERT_EQ(paths->count(), 1);
    EXPECT_EQ(paths->item(0)->text(), pictures);
    EXPECT_EQ(history->currentText(), pictures);
    EXPECT_NE(history->findText(music), -1);
}

TEST_F(FolderArgumentTest, AFileOrAMissingNameIsNoFolder) {
    TMain_f* w = start();
    sandbox.writeFile("Pictures/cat.jpg", "x");
    TData_f* data = w->findChild<TData_f*>();
    const ui::PageId shown = w->currentPage();
    for (const auto& name : {"Pictures/cat.jpg", "Nothing"}) {
        Duplicates_p->openOnFolder(QString::fromStdString((sandbox.work() / name).string()));
        EXPECT_FALSE(data->isVisible()) << name;
        EXPECT_EQ(w->currentPage(), shown) << name;
        EXPECT_TRUE(dialogs.dialogs->lastText().contains("is no folder")) << name;
    }
}
