#pragma once
// What the Zip file Manager's window benches share: an application made once,
// a scratch home for the settings the windows read and write (never the
// caller's), scripted answers, and the main window with the page shown.
#include "shell/ui/dialog_service.h"
#include "shell/ui/main_window.h"
#include "shell/ui/work_form.h"
#include "zipmanager/ui/zip_manager_page.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>

namespace benchwindow {

// Answers as a person who replaces files and reads the final message.
class BenchDialogs : public ui::DialogService {
public:
    QStringList shown;
    ui::Button ask(QWidget*, const QString&, const QString&, unsigned buttons, ui::Icon) override {
        return (buttons & ui::Yes) ? ui::Yes : ui::Ok;
    }
    void inform(QWidget*, const QString&, const QString& text, ui::Icon) override { shown << text; }
    std::optional<QString> chooseFolder(QWidget*, const QString&, const QString&) override { return {}; }
    std::optional<QString> openFile(QWidget*, const QString&, const QString&, const QString&) override {
        return {};
    }
    std::optional<QStringList> openFiles(QWidget*, const QString&, const QString&, const QString&) override {
        return {};
    }
    std::optional<QString> saveFile(QWidget*, const QString&, const QString&, const QString&, const QString&,
                                    bool) override {
        return {};
    }
    std::optional<QString> askText(QWidget*, const QString&, const QString&, const QString&) override {
        return {};
    }
};

// One application for every run of --repeat; left to the process's end, since Qt's own statics are
// gone by the time a static application would be destroyed.
inline QApplication& application() {
    static int argc = 1;
    static char name[] = "orv-bench";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

inline std::filesystem::path scratchHome() {
    return std::filesystem::temp_directory_path() / ("orv-bench-window-" + std::to_string(getpid()));
}

// A scratch home for the settings the windows read and write, removed at exit.
inline void useScratchHome() {
    static bool done = false;
    if (done) return;
    done = true;
    const std::filesystem::path home = scratchHome();
    std::filesystem::create_directories(home);
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(scratchHome(), ec);
    });
    for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        setenv(variable, home.c_str(), 1);
    setenv("ORV_REGISTRY_DIR", (home / "registry").c_str(), 1);
    setenv("ORV_DATA_ROOT", (home / "data").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
}

// The main window as the program makes it, with the Zip file Manager page shown; the dialogs answer
// through `dialogs` until the window is gone.
class ZipWindow {
public:
    explicit ZipWindow(std::shared_ptr<BenchDialogs> dialogs) : dialogs_(std::move(dialogs)) {
        ui::setDialogService(dialogs_);
        main_ = new TMain_f;
        main_->setBusyWindow(new TWork_f(main_));
        main_->registerPage(ui::PageId::ZipManager, new zipmanager::ui::ZipManagerPage(*main_));
        main_->startPages();
        main_->show();
        main_->showPage(ui::PageId(TMain_f::ZipManager));
        page_ = main_->findChild<zipmanager::ui::ZipManagerPage*>("ZipManagerPage");
    }
    ~ZipWindow() {
        delete main_;
        ui::setDialogService(nullptr);
    }
    ZipWindow(const ZipWindow&) = delete;
    ZipWindow& operator=(const ZipWindow&) = delete;

    TMain_f* main() const { return main_; }
    zipmanager::ui::ZipManagerPage* page() const { return page_; }

private:
    std::shared_ptr<BenchDialogs> dialogs_;
    TMain_f* main_ = nullptr;
    zipmanager::ui::ZipManagerPage* page_ = nullptr;
};

// Processor time of the process (all threads) while fn runs, in seconds: on a machine shared with
// other work, wall time follows the scheduler as much as the program.
inline double cpuSecondsOf(const std::function<void()>& fn) {
    const std::clock_t start = std::clock();
    fn();
    return static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
}

inline std::string cpuText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "cpu %.3f s", seconds);
    return text;
}

// The longest time the window let no event run (so painted nothing) while it lives: a timer due
// every 10 ms notes how long it waited between two of its turns.
class PauseWatch {
public:
    PauseWatch() {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (since_.isValid()) longest_ = std::max(longest_, since_.elapsed());
            since_.start();
        });
        timer_.start(10);
    }
    // In milliseconds.
    qint64 longest() const { return longest_; }
    std::string text() const { return "longest pause " + std::to_string(longest_) + " ms"; }

private:
    QTimer timer_;
    QElapsedTimer since_;
    qint64 longest_ = 0;
};

} // namespace benchwindow
