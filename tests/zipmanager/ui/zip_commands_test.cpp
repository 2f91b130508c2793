// The catalogue's and the grid's menu commands as a person uses them: Places
// Open and Delete from the menu, a stopped Analyze that finds an earlier
// complete list, "Update section..." and the text export of the contents.
#include "support/by_name.h"
#include "zip_page_fixture.h"

#include "shell/closing_steps.h"
#include "shell/data_folders.h"
#include "zipmanager/catalogue.h"
#include "zipmanager/ui/search_dialog.h"

#include <QApplication>
#include <QMenu>
#include <QTimer>
#include <QTreeWidget>

#include <fstream>

namespace {

using orvtest::byName;
namespace fs = std::filesystem;
using orvtest::ZipManagerPageTest;

class ZipCommandsTest : public ZipManagerPageTest {
protected:
    // Opens the context menu of widget and picks the item called text; false when it is missing or disabled.
    bool choose(QWidget* widget, const QString& text, QPoint at = {5, 5}) {
        bool picked = false;
        QTimer::singleShot(0, widget, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            for (QAction* a : menu->actions())
                if (a->text() == text && a->isEnabled()) {
                    picked = true;
                    menu->close();
                    a->trigger();
                    return;
                }
            menu->close();
        });
        emit widget->customContextMenuRequested(at);
        return picked;
    }
    fs::path listFile() {
        return shell::dataFolder(shell::DataFolder::Archives) /
               zipmanager::listFileName(tree().toStdString());
    }
    QStringList sectionTexts() {
        QStringList out;
        QTreeWidgetItem* root = tvCab()->topLevelItem(0);
        for (int i = 0; i < root->childCount(); ++i)
            out << root->child(i)->text(0).mid(tree().size());
        return out;
    }
};

TEST_F(ZipCommandsTest, PlacesMenuOpensAndDeletesTheHighlightedList) {
    analyze();
    const fs::path list = listFile();
    places()->setCurrentRow(0);
    ASSERT_TRUE(choose(places(), "&Open"));
    EXPECT_EQ(tvCab()->topLevelItem(0)->text(0), "Root");
    EXPECT_EQ(lvCab()->topLevelItemCount(), 3);

    dialogs->answer(ui::No); // the question is asked first, and No keeps everything
    ASSERT_TRUE(choose(places(), "&Delete"));
    EXPECT_TRUE(fs::exists(list));
    EXPECT_EQ(places()->count(), 1);
    dialogs->answer(ui::Yes);
    ASSERT_TRUE(choose(places(), "&Delete"));
    EXPECT_FALSE(fs::exists(list));
    EXPECT_EQ(places()->count(), 0);
    // With nothing highlighted the commands are offered disabled.
    EXPECT_FALSE(choose(places(), "&Open"));
}

TEST_F(ZipCommandsTest, AStoppedAnalyzeReplacesACompleteListOnlyWhenTheUserSaysSo) {
    analyze();
    const std::string complete = readText(listFile());
    // Enough folders that the search is still walking when Stop is answered.
    for (int i = 0; i < 40; ++i)
        makeZip("tree/more" + std::to_string(i) + "/m.zip", {{"m.txt", "m"}});
    auto stopSearch = [&] {
        auto* dialog = page->searchDialog();
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, dialog, [&] {
            if (dialog->status().startsWith("Folder: ")) {
                poll.stop();
                dialog->btnStopClick();
            }
        });
        poll.start(0);
        analyze();
    };
    for (auto [answer, replaced] : {std::pair{ui::No, false}, std::pair{ui::Yes, true}}) {
        dialogs->answer(ui::Yes); // "Stop Search?"
        dialogs->answer(answer);  // replace the complete list?
        const std::size_t before = dialogs->calls().size();
        stopSearch();
        ASSERT_TRUE(page->searchDialog()->status().startsWith(
            "Search Result: Search stopped before it was completed."))
            << page->searchDialog()->status().toStdString();
        bool asked = false;
        for (std::size_t i = before; i < dialogs->calls().size(); ++i)
            asked = asked || dialogs->calls()[i].text.startsWith(
                                 "The search was stopped before it was completed. Replace");
        EXPECT_TRUE(asked);
        EXPECT_EQ(readText(listFile()) != complete, replaced);
    }
}

TEST_F(ZipCommandsTest, UpdateSectionSearchesThatFolderAloneAndReachesTheListAtClosing) {
    analyze();
    btnFlatList()->setChecked(false);
    fs::remove(sandbox.work() / "tree/sub/two.ZIP");
    makeZip("tree/sub/three.zip", {{"t.txt", "t"}});
    makeZip("tree/sub/deeper/four.zip", {{"f.txt", "f"}}); // below the section: not its business
    QTreeWidgetItem* sub = tvCab()->topLevelItem(0)->child(1);
    tvCab()->expandAll();
    ASSERT_TRUE(choose(tvCab(), "Update section...", tvCab()->visualItemRect(sub->child(0)).center()));
    EXPECT_EQ(sectionTexts(), (QStringList{"/ - ( 1 zip files)", "/sub/ - ( 2 zip files)"}));
    sub = tvCab()->topLevelItem(0)->child(1);
    EXPECT_EQ(sub->child(0)->text(0), "bad.zip");
    EXPECT_EQ(sub->child(1)->text(0), "three.zip");
    EXPECT_TRUE(sub->isExpanded());

    // A folder that is gone takes its section with it.
    fs::remove_all(sandbox.work() / "tree/sub");
    tvCab()->setCurrentItem(tvCab()->topLevelItem(0)->child(1));
    page->UpdateArchiveSection();
    EXPECT_EQ(sectionTexts(), QStringList{"/ - ( 1 zip files)"});
    // The root is not a section.
    tvCab()->setCurrentItem(tvCab()->topLevelItem(0));
    EXPECT_FALSE(choose(tvCab(), "Update section..."));

    Main_f->closingSteps().run(shell::ClosingStep::WriteBackArchiveList);
    EXPECT_EQ(fs::file_size(listFile()), zipmanager::kRecordSize);
}

TEST_F(ZipCommandsTest, TextExportWritesTheGridInItsOrderAndNeverReplacesWithoutAsking) {
    ASSERT_TRUE(page->openArchive(tree() + "/one.zip"));
    const fs::path out = sandbox.work() / "reports";
    fs::create_directories(out);
    const fs::path file = out / "one.txt";
    const QString folder = QString::fromStdString(out.string());

    dialogs->answerCancel(); // no folder chosen: nothing written
    page->exportTextFile();
    EXPECT_FALSE(fs::exists(file));

    dialogs->answerPath(folder);
    page->exportTextFile();
    EXPECT_EQ(dialogs->lastText(), QString::fromStdString(file.string()) + " exported successfully.");
    const std::string text = readText(file);
    EXPECT_EQ(text.rfind("Zip file name: one.zip\n  Report date: ", 0), 0u) << text;
    EXPECT_NE(text.find("Zipfile Contents:--------------------\n \nFileName: a.txt\n    Date: "),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Filetype: .txt\nCompress: "), std::string::npos);
    EXPECT_NE(text.find("    Path:  docs/\n"), std::string::npos);
    EXPECT_LT(text.find("FileName: a.txt"), text.find("FileName: b.txt")); // sorted by name
    EXPECT_EQ(text.find("Zip Summary"), std::string::npos);

    struct Case {
        const char* name;
        ui::Button answer;
        bool replaced;
    } cases[] = {{"kept", ui::No, false}, {"replaced", ui::Yes, true}};
    for (const Case& c : cases) {
        std::ofstream(file) << "mine";
        dialogs->answerPath(folder);
        dialogs->answer(c.answer);
        page->exportTextFile();
        EXPECT_EQ(readText(file) != "mine", c.replaced) << c.name;
    }

    // A folder that cannot be written: told, never the success message.
    dialogs->answerPath(folder + "/missing");
    page->exportTextFile();
    EXPECT_TRUE(dialogs->lastText().startsWith("The file list could not be written"))
        << dialogs->lastText().toStdString();
}

} // namespace
