// Pictures of the main window for the README and for looking at a change:
// set ORV_SCREENSHOT_DIR to write them; without it the test is skipped.
#include "app_fixture.h"

#include "shell/ui/styles.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QPixmap>
#include <QTabWidget>

namespace {
using ScreenshotTest = orvtest::AppTest;

TEST_F(ScreenshotTest, ScreenshotsOfEveryPageAndStyle) {
    QString dir = qEnvironmentVariable("ORV_SCREENSHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "set ORV_SCREENSHOT_DIR to write screenshots";
    QDir().mkpath(dir);
    ui::installDataFiles();
    TMain_f* w = start();
    const char* names[] = {"about",      "shredder",  "zip-manager", "options",
                           "duplicates", "junkfiles", "startup",     "find-files"};
    for (const QString& style : ui::styleNames()) {
        ui::applyStyle(style);
        QString suffix = style.section(' ', -1).toLower();
        for (int page = 0; page < TMain_f::PageCount; ++page) {
            if (style != ui::styleNames().first() && page != TMain_f::Options && page != TMain_f::About)
                continue;
            w->showPage(ui::PageId(page));
            pump(50);
            ASSERT_TRUE(w->grab().save(QString("%1/%2-%3.png").arg(dir, names[page], suffix)));
        }
    }
    ui::applyStyle(ui::styleNames().first());
}
} // namespace
