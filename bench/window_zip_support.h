#pragma once
// What the Zip file Manager's window benches add to the shared window support:
// the main window with the page shown.
#include "bench_window_support.h"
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
using BenchDialogs = bench::ReadingDialogs;

// The application, made once, with the settings in a scratch home (never the caller's).
inline QApplication& application() {
    return bench::windowApplication();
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
