/*
 * Shares one offscreen Qt application, created lazily behind a per-process scratch home, plus a
 * dialog service that answers without a person and a probe of event-loop stalls. The first
 * windowApplication call redirects HOME, the XDG folders and the data folders before QApplication
 * exists, so every window reads the scratch settings. RepaintProbe's 10 ms timer ticks on the
 * window thread, and each tick compares the time since the previous tick against the longest gap
 * so far.
 */
#include "bench_window_support.h"

#include <QApplication>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace bench {

namespace fs = std::filesystem;

namespace {

// The pid keeps concurrent bench processes apart, and the same path comes back on every call, so
// the atexit cleanup removes exactly the folder made here.
fs::path scratchHome() {
    return fs::temp_directory_path() / ("orv-bench-windows-" + std::to_string(getpid()));
}

// Settings the windows read and write go to a scratch home, never the caller's.
void useScratchHome() {
    fs::create_directories(scratchHome());
    std::atexit([] {
        std::error_code ec;
        fs::remove_all(scratchHome(), ec);
    });
    const std::string home = scratchHome().string();
    for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        setenv(variable, home.c_str(), 1);
    setenv("ORV_REGISTRY_DIR", (home + "/registry").c_str(), 1);
    setenv("ORV_DATA_ROOT", (home + "/data").c_str(), 1);
    // Overwrite flag 0 keeps a QT_QPA_PLATFORM the caller set; offscreen fills it only when it is
    // unset.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
}

} // namespace

// Left to the process's end: Qt's own statics are gone by the time a static application would go.
QApplication& windowApplication() {
    // The static initialiser runs once per process, so the scratch home and its cleanup are set up
    // once, and before QApplication reads the environment.
    static QApplication* app = [] {
        useScratchHome();
        static int argc = 1;
        static char name[] = "orv-bench";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    return *app;
}

ui::Button ReadingDialogs::ask(QWidget*, const QString&, const QString&, unsigned buttons, ui::Icon) {
    // Yes whenever the question offers Yes, otherwise Ok, whether or not Ok was among the buttons.
    return (buttons & ui::Yes) ? ui::Yes : ui::Ok;
}

void ReadingDialogs::inform(QWidget*, const QString&, const QString& text, ui::Icon) {
    shown << text;
}

RepaintProbe::RepaintProbe() {
    timer_.setInterval(10);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
}

void RepaintProbe::tick() {
    const qint64 now = clock_.nsecsElapsed();
    const double cpu = threadCpuSeconds();
    // Example: ticks at 10, 20 and 65 ms give gaps of 10, 10 and 45 ms; longest_ becomes 45 ms,
    // ending at 65 ms, with the CPU used since the 20 ms tick.
    if (now - last_ > longest_) {
        longest_ = now - last_;
        longestEnd_ = now;
        longestCpu_ = cpu - lastCpu_;
        if (where) longestWhere_ = where();
    }
    last_ = now;
    lastCpu_ = cpu;
}

void RepaintProbe::start() {
    longest_ = 0;
    // With the clock restarted and last_ at zero, the first gap is measured from start().
    last_ = 0;
    longestEnd_ = 0;
    longestCpu_ = 0;
    lastCpu_ = threadCpuSeconds();
    clock_.start();
    timer_.start();
}

double RepaintProbe::stop() {
    timer_.stop();
    // The final tick takes in the time since the last timer tick, so a stall still running when
    // stop is called is counted.
    tick();
    return static_cast<double>(longest_) / 1e9;
}

double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

} // namespace bench
