#pragma once
// The shell with the Zip file Manager page, and (ZipManagerPageTest) a small
// tree of archives: tree/one.zip (a.txt, docs/b.txt), tree/sub/two.ZIP and a
// file tree/sub/bad.zip that is no archive.
#include "../../shell/ui/main_window_fixture.h"

#include "components/zip/zip_master.h"
#include "zipmanager/ui/preview_pane.h"
#include "zipmanager/ui/search_dialog.h"
#include "zipmanager/ui/zip_manager_page.h"

#include <QAction>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>

namespace orvtest {

// The shell and the Zip file Manager page, as src/app creates them.
class ZipPageShellTest : public MainWindowTest {
protected:
    void createWindows() override {
        createShell();
        Main_f->registerPage(ui::PageId::ZipManager, new zipmanager::ui::ZipManagerPage(*Main_f));
        Main_f->startPages();
    }
    // Starts the windows and shows the page (callers wrap it in ASSERT_NO_FATAL_FAILURE).
    void showPage() {
        start();
        Main_f->showPage(ui::PageId(TMain_f::ZipManager));
        page = Main_f->findChild<zipmanager::ui::ZipManagerPage*>("ZipManagerPage");
        ASSERT_NE(page, nullptr);
    }

    // The page's widgets the tests drive most, by their object names.
    QTreeWidget* tvCab() const { return byName<QTreeWidget>(page, "tvCab"); }
    QTreeWidget* lvCab() const { return byName<QTreeWidget>(page, "lvCab"); }
    QPushButton* btnFlatList() const { return byName<QPushButton>(page, "btnFlatList"); }
    QTableView* contentsGrid() const { return byName<QTableView>(page, "SortGrid1"); }
    zipmanager::ui::PreviewPane* pnlPreview() const {
        return byName<zipmanager::ui::PreviewPane>(page, "pnlPreview");
    }

    zipmanager::ui::ZipManagerPage* page = nullptr;
};

class ZipManagerPageTest : public ZipPageShellTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        makeZip("tree/one.zip", {{"a.txt", std::string(3000, 'a')}, {"docs/b.txt", "short"}});
        makeZip("tree/sub/two.ZIP", {{"c.txt", "c"}});
        sandbox.writeFile("tree/sub/bad.zip", "no archive here");
        ASSERT_NO_FATAL_FAILURE(showPage());
    }

    void makeZip(const std::string& relative, const std::vector<std::pair<std::string, std::string>>& files,
                 int level = 6) {
        std::filesystem::path src = sandbox.work() / "src";
        zip::ZipMaster z;
        std::filesystem::path archive = sandbox.work() / relative;
        std::filesystem::create_directories(archive.parent_path());
        z.setZipFileName(archive.string());
        z.rootDir = src.string();
        z.addOptions = zip::AddDirNames;
        z.compressionLevel = level;
        for (const auto& [name, content] : files)
            z.fSpecArgs.push_back(sandbox.writeFile("src/" + name, content).string());
        ASSERT_FALSE(z.Add());
        std::filesystem::remove_all(src);
    }

    static std::string readText(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    QString tree() const { return QString::fromStdString((sandbox.work() / "tree").string()); }

    void analyze() {
        auto* dialog = page->searchDialog();
        dialog->setFolder(tree());
        byName<QPushButton>(dialog, "btnSearch")->click();
    }

    // The catalogue of tree() in the tree view, fully open, at the screenshots' size.
    void showCatalogueTree() {
        Main_f->resize(1280, 760);
        analyze();
        btnFlatList()->setChecked(false);
        tvCab()->expandAll();
    }

    QListWidget* places() { return byName<QListWidget>(Main_f, "jvArchiveLists"); }
};

} // namespace orvtest
