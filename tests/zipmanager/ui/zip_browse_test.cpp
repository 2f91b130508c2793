// Browse mode as a person uses it: start at the computer's places, walk real
// folders, step into an archive and its folders, preview and extract from there;
// and opening an archive with the desktop's own program.
#include "support/by_name.h"
#include "zip_page_fixture.h"

#include "zipmanager/ui/browse_view.h"
#include "zipmanager/ui/extract_dialog.h"
#include "zipmanager/ui/preview_pane.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QRadioButton>
#include <QTableView>
#include <QTreeView>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

using orvtest::byName;
namespace fs = std::filesystem;
using orvtest::ZipManagerPageTest;
using zipmanager::BrowseLocation;
using zipmanager::ui::BrowseView;

class ZipBrowseTest : public ZipManagerPageTest {
protected:
    BrowseView* view() { return byName<zipmanager::ui::BrowseView>(page, "pgBrowse"); }
    QStringList shown() {
        QStringList out;
        for (const auto& item : view()->items())
            out << QString::fromStdString(item.name);
        return out;
    }
    // Double-clicks the item called name, as a person does.
    void activate(const QString& name) {
        const int row = view()->rowOf(name);
        ASSERT_GE(row, 0) << name.toStdString() << " not in " << shown().join(", ").toStdString();
        QModelIndex index = byName<QTreeView>(view(), "zListView")->model()->index(row, 0);
        byName<QTreeView>(view(), "zListView")->setCurrentIndex(index);
        emit byName<QTreeView>(view(), "zListView")->activated(index);
    }
    void select(const QStringList& names) {
        byName<QTreeView>(view(), "zListView")->clearSelection();
        for (const QString& n : names)
            byName<QTreeView>(view(), "zListView")
                ->selectionModel()
                ->select(byName<QTreeView>(view(), "zListView")->model()->index(view()->rowOf(n), 0),
                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
};

TEST_F(ZipBrowseTest, WalksFromTheComputerIntoAnArchiveAndBackWithoutTakingFolderNamesForArchives) {
    // A real folder whose name looks like an archive stays a folder.
    sandbox.writeFile("tree/fake.zip/inside.txt", "a folder, not an archive");
    byName<QPushButton>(page, "btnFlat")->setChecked(false);
    EXPECT_TRUE(view()->isVisible());
    EXPECT_FALSE(contentsGrid()->isVisible());
    EXPECT_EQ(byName<QComboBox>(view(), "cbPath")->currentText(), "Computer");
    EXPECT_TRUE(shown().contains("/"));
    EXPECT_TRUE(shown().contains(QDir::homePath()));

    ASSERT_TRUE(page->browseTo(BrowseLocation::folder(tree().toStdString())));
    EXPECT_EQ(shown(), (QStringList{"fake.zip", "sub", "one.zip"}));
    activate("fake.zip");
    EXPECT_EQ(view()->location(), BrowseLocation::folder(tree().toStdString() + "/fake.zip"));
    EXPECT_EQ(shown(), QStringList{"inside.txt"});
    EXPECT_TRUE(page->zipArchive().zipFileName().empty());
    byName<QPushButton>(view(), "btnBack")->click();

    // An archive becomes the current archive and is listed folder by folder.
    activate("one.zip");
    EXPECT_EQ(QString::fromStdString(page->zipArchive().zipFileName()), tree() + "/one.zip");
    EXPECT_EQ(byName<QComboBox>(view(), "cbPath")->currentText(), tree() + "/one.zip");
    EXPECT_EQ(shown(), (QStringList{"docs", "a.txt"}));
    EXPECT_FALSE(byName<QPushButton>(view(), "btnBack")->isEnabled()); // the top of the archive
    auto* model = byName<QTreeView>(view(), "zListView")->model();
    EXPECT_EQ(model->index(1, zipmanager::ui::BrowseModel::Size).data().toString(), "3 KB");
    EXPECT_EQ(model->index(0, zipmanager::ui::BrowseModel::Size).data().toString(), "");
    activate("docs");
    EXPECT_EQ(byName<QComboBox>(view(), "cbPath")->currentText(), tree() + "/one.zip/docs/");
    EXPECT_EQ(shown(), QStringList{"b.txt"});
    // What is shown previews from the archive with "View" down.
    byName<QPushButton>(page, "btnView")->setChecked(true);
    activate("b.txt");
    EXPECT_EQ(pnlPreview()->shownText(), "short");
    QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QApplication::sendEvent(byName<QTreeView>(view(), "zListView"), &backspace);
    EXPECT_EQ(shown(), (QStringList{"docs", "a.txt"}));

    // The flat grid and the browse view show the same archive.
    byName<QPushButton>(page, "btnFlat")->setChecked(true);
    EXPECT_TRUE(contentsGrid()->isVisible());
    EXPECT_FALSE(view()->isVisible());

    // A damaged archive is told and the view stays where it was.
    byName<QPushButton>(page, "btnFlat")->setChecked(false);
    ASSERT_TRUE(page->browseTo(BrowseLocation::folder(tree().toStdString() + "/sub")));
    activate("bad.zip");
    EXPECT_FALSE(dialogs->lastText().isEmpty());
    EXPECT_EQ(view()->location(), BrowseLocation::folder(tree().toStdString() + "/sub"));
    // A folder that went away is told too.
    EXPECT_FALSE(page->browseTo(BrowseLocation::folder(tree().toStdString() + "/gone")));
}

TEST_F(ZipBrowseTest, ExtractTakesTheSelectedItemsAndEverythingBelowASelectedFolder) {
    byName<QPushButton>(page, "btnFlat")->setChecked(false);
    ASSERT_TRUE(page->browseTo(BrowseLocation::archive(tree().toStdString() + "/one.zip")));
    // Navigating puts the focus on the first item without selecting it.
    EXPECT_TRUE(page->selectedEntries().empty());
    select({"docs"});
    auto* dialog = page->extractDialog();
    EXPECT_TRUE(byName<QRadioButton>(dialog, "rbSelected")->isChecked());
    EXPECT_EQ(byName<QLabel>(dialog, "lblCount")->text(), "Number of files to be extracted 1");
    fs::path out = sandbox.work() / "out";
    byName<QComboBox>(dialog, "jvcbExtractDir")->setEditText(QString::fromStdString(out.string()));
    dialog->btnExtractClick();
    EXPECT_TRUE(fs::exists(out / "docs/b.txt"));
    EXPECT_FALSE(fs::exists(out / "a.txt"));
}

TEST_F(ZipBrowseTest, OpenExternalHandsTheSelectedArchiveToTheDesktop) {
    page->Openzipfile1Click();
    EXPECT_EQ(dialogs->lastText(), "Please select a Zip file to contnue.");
    EXPECT_TRUE(opened().empty());

    analyze();
    btnFlatList()->setChecked(false);
    QTreeWidgetItem* two = tvCab()->topLevelItem(0)->child(1)->child(1);
    ASSERT_EQ(two->text(0), "two.ZIP");
    tvCab()->setCurrentItem(two);
    page->Openzipfile1Click();
    ASSERT_EQ(opened().size(), 1u);
    EXPECT_EQ(opened()[0].toLocalFile(), tree() + "/sub/two.ZIP");

    // On the flat list the selected row counts.
    btnFlatList()->setChecked(true);
    lvCab()->setCurrentItem(lvCab()->topLevelItem(0));
    page->Openzipfile1Click();
    ASSERT_EQ(opened().size(), 2u);
    EXPECT_EQ(opened()[1].toLocalFile(), tree() + "/one.zip");
}

TEST_F(ZipBrowseTest, HelpOpensTheZipManagersPage) {
    byName<QPushButton>(page, "btnHelp")->click();
    ASSERT_EQ(opened().size(), 1u);
    EXPECT_TRUE(opened()[0].toLocalFile().endsWith("help/zip-manager.html"));
    EXPECT_TRUE(fs::exists(opened()[0].toLocalFile().toStdString()));
}

// Every node of the trees and every row of the lists carries a picture, apart from the welcome
// tree's three closing lines.
TEST_F(ZipBrowseTest, TreesListsAndTheBrowseViewShowIcons) {
    auto iconless = [](QTreeWidget* tree) {
        QStringList out;
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->icon(0).isNull()) out << (*it)->text(0);
        return out;
    };
    EXPECT_EQ(iconless(tvCab()).size(), 3); // the welcome tree's leaves
    analyze();
    EXPECT_EQ(iconless(tvCab()), QStringList{});
    EXPECT_EQ(iconless(lvCab()), QStringList{});

    byName<QPushButton>(page, "btnFlat")->setChecked(false);
    for (const auto& at : {BrowseLocation::computer(), BrowseLocation::folder(tree().toStdString()),
                           BrowseLocation::archive(tree().toStdString() + "/one.zip")}) {
        ASSERT_TRUE(page->browseTo(at));
        QAbstractItemModel* model = byName<QTreeView>(view(), "zListView")->model();
        ASSERT_GT(model->rowCount(), 0);
        for (int r = 0; r < model->rowCount(); ++r)
            EXPECT_FALSE(model->index(r, 0).data(Qt::DecorationRole).value<QIcon>().isNull())
                << model->index(r, 0).data().toString().toStdString();
    }
}

} // namespace
