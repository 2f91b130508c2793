// Pictures of the Rescue Center and the empty-folder window in every style, for
// the README and for looking at a change: set ORV_SCREENSHOT_DIR to write them.
#include "../../shell/ui/main_window_fixture.h"
#include "support/by_name.h"

#include "disposal/ui/folders_form.h"
#include "rescue/new_archive.h"
#include "rescue/rescue_folder.h"
#include "rescue/ui/rescue_form.h"
#include "shell/ui/styles.h"

#include <QCheckBox>
#include <QDir>
#include <QPixmap>
#include <QToolButton>
#include <QTreeWidget>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

using orvtest::byName;
using orvtest::MainWindowTest;

// Skipped unless the variable names an output folder. The test writes three rescue archives and a
// list of folders, then saves two window pictures for every style.
TEST_F(MainWindowTest, ScreenshotsOfTheRescueCenterAndEmptyFolders) {
    QString dir = qEnvironmentVariable("ORV_SCREENSHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "set ORV_SCREENSHOT_DIR to write screenshots";
    QDir().mkpath(dir);
    ui::installDataFiles();
    start(false);
    fs::path folder = rescue::rescueFolder().valueOr({});
    const char* names[] = {"12-11-2026 (9-14-02 AM).rsc", "12-13-2026 (4-51-37 PM).rsc",
                           "12-15-2026 (8-02-10 AM).rsc"};
    // hours drops by 30 before each use, so the archives are dated 70, 40 and 10 hours ago, in the
    // same order as their names.
    int hours = 100;
    for (const char* name : names) {
        std::vector<std::string> files;
        for (const char* f : {"Photos/2019/beach.jpg", "Photos/2019/sunset.jpg", "Documents/report.docx"})
            files.push_back(
                sandbox.writeFile(std::string(name).substr(0, 5) + "/" + f, std::string(40000, 'p')));
        auto made = rescue::writeNewArchive(files, (folder / name).string(), rescue::TargetMode::NewOnly);
        ASSERT_TRUE(made.ok) << made.failure.message;
        fs::last_write_time(made.archivePath,
                            fs::file_time_type::clock::now() - std::chrono::hours(hours -= 30));
    }
    fs::create_directories(sandbox.work() / "Photos/2019/old");
    fs::create_directories(sandbox.work() / "Downloads/setup");
    // The third folder holds __init__.py, so it appears only once "cbShowNotEmpty" is checked.
    std::vector<std::string> empties{
        (sandbox.work() / "Downloads/setup").string() + "/",
        (sandbox.work() / "Photos/2019/old").string() + "/",
        fs::path(sandbox.writeFile("Projects/tool/__init__.py", "")).parent_path().string() + "/"};
    for (const QString& style : ui::styleNames()) {
        ui::applyStyle(style);
        // The suffix is the style name's last space-separated word in lower case. A style named
        // "Classic Dark" would give "dark".
        QString suffix = style.section(' ', -1).toLower();
        TRescue_f rescueForm(*Main_f);
        rescueForm.show();
        byName<QTreeWidget>(&rescueForm, "lvBackup")
            ->setCurrentItem(byName<QTreeWidget>(&rescueForm, "lvBackup")->topLevelItem(2));
        byName<QToolButton>(&rescueForm, "btnExplore")->click();
        pump(100);
        ASSERT_TRUE(rescueForm.grab().save(QString("%1/rescue-center-%2.png").arg(dir, suffix)));
        TFolders_f foldersForm(*Main_f, empties);
        foldersForm.show();
        orvtest::byName<QCheckBox>(&foldersForm, "cbShowNotEmpty")->setChecked(true);
        pump(100);
        ASSERT_TRUE(foldersForm.grab().save(QString("%1/empty-folders-%2.png").arg(dir, suffix)));
    }
    // Puts back the first style so later tests do not run under the last one applied.
    ui::applyStyle(ui::styleNames().first());
}

} // namespace
