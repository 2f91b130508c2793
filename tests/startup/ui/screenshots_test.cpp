// Pictures of the Startup Manager for the README and for looking at a change:
// set ORV_SCREENSHOT_DIR to write them; without it the test is skipped.
#include "platform/fakes.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "shell/ui/embedded_form_page.h"
#include "shell/ui/main_window.h"
#include "shell/ui/styles.h"
#include "startup/startup_places.h"
#include "startup/ui/explain_form.h"
#include "startup/ui/startup_form.h"
#include "support/by_name.h"
#include "support/sandbox.h"
#include "support/scripted_dialogs.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QTreeWidget>

#include <fstream>

namespace {

namespace fs = std::filesystem;

// Runs the Qt event loop for about ms milliseconds, in slices of at most 10 ms, so timers and
// animations such as the lid keep moving while the test waits; a plain sleep would freeze them and
// the grab would catch them mid-way.
void pump(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// std::ofstream does not create missing folders, so the folder is made first; the stream is a
// temporary, so the file is closed and flushed before the next statement.
void writeIn(const fs::path& folder, const std::string& name, const std::string& text) {
    fs::create_directories(folder);
    std::ofstream(folder / name) << text;
}

// The fakes guard and the dialog script are members, so they are in place before the test body
// builds the form and stay until it ends.
class StartupScreenshots : public orvtest::SandboxTest {
protected:
    platform::FakeServicesGuard services;
    orvtest::DialogScript dialogs;
};

TEST_F(StartupScreenshots, ListAndDetailsInEveryStyle) {
    QString dir = qEnvironmentVariable("ORV_SCREENSHOT_DIR");
    // The test is skipped, not failed, without the variable, so ordinary runs write no files.
    if (dir.isEmpty()) GTEST_SKIP() << "set ORV_SCREENSHOT_DIR to write screenshots";
    QDir().mkpath(dir);
    const std::string run = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
    platform::RegistryKey::create(platform::RegistryHive::CurrentUser, run)
        ->writeString("OneDrive",
                      "\"C:\\Users\\Ann\\AppData\\Local\\Microsoft\\OneDrive\\OneDrive.exe\" /background");
    platform::RegistryKey::create(platform::RegistryHive::LocalMachine, run + "-")
        ->writeString("Updater", "C:\\Program Files\\Vendor\\updater.exe /silent");
    platform::writeProfileString("windows", "Load", "C:\\WINDOWS\\oldtsr.exe");
    // The entries sit in several places and states (registry values, a profile string, system and
    // user folders, one with OnlyShowIn and Hidden=true) so that the pictures show varied rows.
    fs::path common = startup::commonFolders().front();
    writeIn(common, "at-spi-dbus-bus.desktop",
            "[Desktop Entry]\nExec=/usr/libexec/at-spi-bus-launcher --launch-immediately\n");
    writeIn(common, "xdg-user-dirs.desktop", "[Desktop Entry]\nExec=xdg-user-dirs-update\n");
    writeIn(common, "geoclue-demo-agent.desktop",
            "[Desktop Entry]\nExec=/usr/libexec/geoclue-2.0/demos/agent\nOnlyShowIn=GNOME;\nHidden=true\n");
    writeIn(startup::userFolder(1), "syncthing.desktop",
            "[Desktop Entry]\nExec=/usr/bin/syncthing serve --no-browser --logfile=default\n");
    writeIn(startup::userFolder(3), "old-tray.desktop", "[Desktop Entry]\nExec=/opt/old/tray\n");

    // The main window with the Startup Manager on its page, as the program builds it.
    TMain_f main;
    auto* form = new TfrmMain(main, &main);
    form->hide();
    main.registerPage(ui::PageId::StartUP,
                      new ui::EmbeddedFormPage(main, "pnlStartForm", [form] { return form; }));
    main.startPages();
    // A fixed size gives every picture the same dimensions whatever the style.
    main.resize(1193, 735);
    main.show();
    TMain_f* Main_f = &main;
    for (const QString& style : ui::styleNames()) {
        ui::applyStyle(style);
        // The last word of the style name, lowercased, names the files: a style "Foo Bar" gives
        // startup-list-bar.png and startup-details-bar.png.
        QString suffix = style.section(' ', -1).toLower();
        Main_f->showPage(ui::PageId(TMain_f::StartUP));
        auto items =
            orvtest::byName<QTreeWidget>(&*form, "lvProgs")->findItems("syncthing", Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1);
        orvtest::byName<QTreeWidget>(&*form, "lvProgs")->setCurrentItem(items[0]);
        // Marking syncthing for disabling leaves a pending change in the picture; the pump lets
        // the lid animation finish before the grab.
        orvtest::byName<QAction>(&*form, "acDisable")->trigger();
        pump(1500); // the lid settles
        QPixmap shot = Main_f->grab();
        ASSERT_TRUE(shot.save(QString("%1/startup-list-%2.png").arg(dir, suffix)));

        orvtest::byName<QAction>(&*form, "acExplain")->trigger();
        pump(100);
        // The details pop-up is its own window, so grabbing the main window leaves it out; it is
        // grabbed separately and painted onto the shot at its position mapped into the main
        // window, clipped to its mask so only its shaped area covers the list.
        TExpForm* pop = form->explainForm();
        QPainter painter(&shot);
        QPoint at = Main_f->mapFromGlobal(pop->pos());
        painter.setClipRegion(pop->mask().translated(at));
        painter.drawPixmap(at, pop->grab());
        painter.end();
        ASSERT_TRUE(shot.save(QString("%1/startup-details-%2.png").arg(dir, suffix)));
        // Closing the pop-up and resetting the marks gives the next style the same starting state.
        pop->close();
        orvtest::byName<QAction>(&*form, "acReset")->trigger();
    }
    // The first style is put back so later tests in the same process do not run under the last
    // one.
    ui::applyStyle(ui::styleNames().first());
}

} // namespace
