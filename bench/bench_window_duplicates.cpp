// orv-bench window duplicates DIR... [--content md5|bytes] [--min-size MB] [--depth N]:
// the Duplicates page's scan as a person runs it (offscreen): Analyze pressed, the
// dialog's folder list emptied and each DIR added with Add, the options set in the
// dialog (by default its own: depth 3, 1 MB minimum, contents ignored), Start pressed,
// until the navigator says the list is ready ("ours", with the peak memory of the
// process), and the engine alone with the very settings the dialog wrote ("engine").
// The two take turns going first. The longest time the window's event loop did not run
// (a 10 ms timer's largest gap) is printed as a detail.
#include "bench.h"
#include "bench_window_support.h"

#include "duplicates/scan.h"
#include "duplicates/ui/data_form.h"
#include "duplicates/ui/duplicates_page.h"
#include "duplicates/ui/navigator.h"
#include "shell/ui/main_window.h"
#include "shell/ui/widgets.h"
#include "shell/ui/work_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace {

std::string seconds(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

namespace fs = std::filesystem;

constexpr const char* kUsage = "DIR... [--content md5|bytes] [--min-size MB] [--depth N]";

struct Options {
    std::vector<std::string> folders;
    std::string content;
    int minSize = -1, depth = -1;
};

struct WindowRun {
    double seconds = -1, gap = -1, gapAt = -1, gapCpu = -1, mib = -1, cpu = -1;
    std::size_t rows = 0;
    QString said, gapWhere;
    duplicates::DuplicateScanSettings settings; // as the dialog wrote them
};

// The page in a main window, as src/app makes it; the scan dialog filled as a person does;
// Start pressed, timed until the click returns (the scan runs inside it) and the events
// it left have run.
WindowRun scanInWindow(const Options& o) {
    auto dialogs = std::make_shared<bench::ReadingDialogs>();
    ui::setDialogService(dialogs);
    auto* mainWindow = new TMain_f;
    mainWindow->setBusyWindow(new TWork_f(mainWindow));
    auto* data = new TData_f(mainWindow);
    auto* navigator = new TNavigator_f(mainWindow);
    auto* page = new DuplicatesPage(*mainWindow, data, navigator);
    mainWindow->registerPage(ui::PageId::Duplicates, page);
    data->setSearchSettings(&page->scanSettings);
    mainWindow->startPages();
    mainWindow->resize(1280, 720);
    mainWindow->show();
    if (auto* autoLoad = mainWindow->findChild<QCheckBox*>("cbLoadLists")) autoLoad->setChecked(false);
    mainWindow->showPage(ui::PageId(TMain_f::Duplicates));
    QApplication::processEvents();

    // Analyze opens the dialog; the person empties its list, adds the folders and sets the options.
    page->findChild<QToolButton*>("btnAnalyze")->click();
    QApplication::processEvents();
    data->findChild<QListWidget*>("lbPaths")->clear();
    for (const std::string& f : o.folders) {
        dialogs->folders << QString::fromStdString(f);
        data->findChild<QToolButton*>("btnAdd")->click();
    }
    if (!o.content.empty()) {
        data->findChild<ui::RadioGroup*>("rgFileContent")->setItemIndex(0);
        data->findChild<QComboBox*>("cbCompare")->setCurrentIndex(o.content == "md5" ? 0 : 1);
    }
    if (o.minSize >= 0) {
        data->findChild<QCheckBox*>("cbMinSz")->setChecked(true);
        data->findChild<QSpinBox*>("edMin")->setValue(o.minSize);
    }
    if (o.depth >= 0) data->findChild<QSpinBox*>("jvDepth")->setValue(o.depth);
    QApplication::processEvents();

    WindowRun run;
    bench::RepaintProbe probe;
    probe.where = [navigator] { return navigator->statusText(); };
    bench::resetPeakMemory();
    probe.start();
    const double cpuBefore = bench::threadCpuSeconds();
    run.seconds = bench::timeIt([&] {
        data->findChild<QPushButton*>("btnStart")->click();
        QApplication::processEvents();
    });
    run.gap = probe.stop();
    run.gapAt = probe.longestAt();
    run.gapCpu = probe.longestCpu();
    run.gapWhere = probe.longestWhere();
    run.cpu = bench::threadCpuSeconds() - cpuBefore;
    run.mib = bench::peakMemoryMiB();
    run.rows = page->FIDListB.size();
    run.said = navigator->statusText();
    run.settings = page->scanSettings;
    delete mainWindow;
    ui::setDialogService(nullptr);
    return run;
}

int runWindowDuplicates(const bench::Args& args) {
    Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const bool value = i + 1 < args.size();
        if (args[i] == "--content" && value && (args[i + 1] == "md5" || args[i + 1] == "bytes"))
            o.content = args[++i];
        else if (args[i] == "--min-size" && value)
            o.minSize = std::atoi(args[++i].c_str());
        else if (args[i] == "--depth" && value)
            o.depth = std::atoi(args[++i].c_str());
        else if (args[i].rfind("--", 0) == 0)
            o.folders.clear(), i = args.size();
        else
            o.folders.push_back(fs::absolute(args[i]).lexically_normal().string());
    }
    if (o.folders.empty()) {
        std::fprintf(stderr, "usage: orv-bench window duplicates %s\n", kUsage);
        return 2;
    }
    bench::windowApplication();

    // The engine needs the settings the dialog writes: the first run learns them from an
    // untimed scan in the window (which also warms the cache), or takes the window's turn first.
    static int run = 0;
    static std::optional<duplicates::DuplicateScanSettings> known;
    const bool engineFirst = run++ % 2 == 1;
    if (!known && !bench::coldRuns()) known = scanInWindow(o).settings;
    duplicates::DuplicateScanResult engineResult;
    double engine = -1;
    auto runEngine = [&] {
        duplicates::DuplicateScanObserver quiet;
        engine = bench::timeIt([&] { engineResult = duplicates::scanForDuplicates(*known, quiet); });
    };
    if (engineFirst && known) runEngine();
    WindowRun window = scanInWindow(o);
    if (!known) known = window.settings;
    if (engine < 0) runEngine();

    std::fprintf(stderr, "window: %s\nlongest gap ended at: %s\n", window.said.toUtf8().constData(),
                 window.gapWhere.toUtf8().constData());
    bench::printFigure("ours", window.seconds, std::to_string(window.rows) + " rows in the full list",
                       window.mib);
    bench::printComparison(window.seconds, "engine", engine,
                           std::to_string(engineResult.clones.size()) + " rows");
    bench::printFigure("window thread", window.cpu, "CPU time of the window's own thread during the scan");
    bench::printFigure("longest gap", window.gap,
                       "between two turns of the window's event loop (repaints), ending " +
                           seconds(window.gapAt) + " s in, " + seconds(window.gapCpu) + " s of CPU in it");
    if (!engineResult.status)
        std::fprintf(stderr, "the engine failed: %s\n", engineResult.status.failure().message.c_str());
    return window.rows == engineResult.clones.size() && window.said == duplicates::kStatusDone ? 0 : 1;
}

} // namespace

ORV_BENCH_COMMAND("window duplicates", kUsage, runWindowDuplicates);
