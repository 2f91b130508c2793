// orv-bench window find DIR MASK [--content TEXT]: the Find files window as a person
// runs it (offscreen): the folder and the mask typed (and the phrase, with --content),
// Find pressed, until the status line says how many files were found ("ours", with
// the window's peak memory), and the engine alone with the same criteria ("engine").
// The two take turns going first. The longest time the window's event loop did not
// run (a 10 ms timer's largest gap) is printed as a detail: the window repaints at
// least that often.
#include "bench.h"
#include "bench_window_support.h"

#include "findfile/find_criteria.h"
#include "findfile/find_file.h"
#include "findui/find_main.h"
#include "findui/found_files_model.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include <cstdio>
#include <optional>
#include <string>

namespace {

std::string seconds(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

int runWindowFind(const bench::Args& args) {
    const char* usage = "usage: orv-bench window find DIR MASK [--content TEXT]\n";
    if (args.size() != 2 && !(args.size() == 4 && args[2] == "--content")) {
        std::fprintf(stderr, "%s", usage);
        return 2;
    }
    const std::string& dir = args[0];
    const std::string& mask = args[1];
    const std::string phrase = args.size() == 4 ? args[3] : std::string();
    bench::windowApplication();
    auto dialogs = std::make_shared<bench::ReadingDialogs>();
    ui::setDialogService(dialogs);

    std::size_t engineMatches = 0;
    double engine = -1;
    auto runEngine = [&](const findfile::TSearchCriteria& criteria) {
        findfile::TFindFile finder;
        finder.Criteria = criteria;
        finder.OnFileMatch = [&](findfile::TFindFile&, const findfile::TFileDetails&) { ++engineMatches; };
        engine = bench::timeIt([&] { finder.Execute(); });
    };

    auto* window = new TFindMain;
    window->resize(900, 600);
    window->show();
    window->findChild<QLineEdit*>("Location")->setText(QString::fromStdString(findfile::quoteLocation(dir)));
    window->findChild<QLineEdit*>("FileName")->setText(QString::fromStdString(mask));
    window->findChild<QLineEdit*>("Phrase")->setText(QString::fromStdString(phrase));
    QApplication::processEvents();
    auto* find = window->findChild<QPushButton*>("FindButton");

    // The engine takes the criteria the window built: the first run learns them from an untimed
    // search in the window (which also warms the cache), or lets the window go first.
    static int run = 0;
    static std::optional<findfile::TSearchCriteria> known;
    const bool engineFirst = run++ % 2 == 1;
    if (!bench::coldRuns() && !known) {
        find->click();
        known = window->engine().Criteria;
        window->results().clear();
    }
    if (engineFirst && known) runEngine(*known);

    bench::RepaintProbe probe;
    bench::resetPeakMemory();
    probe.start();
    const double cpuBefore = bench::threadCpuSeconds();
    const double ours = bench::timeIt([&] {
        find->click(); // returns once the search has ended and the status line says so
        QApplication::processEvents();
    });
    const double gap = probe.stop();
    const double cpu = bench::threadCpuSeconds() - cpuBefore;
    const double mib = bench::peakMemoryMiB();
    const int rows = window->results().rowCount();
    const QString said = window->statusText();
    if (!known) known = window->engine().Criteria;
    delete window;
    ui::setDialogService(nullptr);
    if (engine < 0) runEngine(*known);

    std::fprintf(stderr, "window: %s\n", said.toUtf8().constData());
    bench::printFigure("ours", ours, std::to_string(rows) + " rows in the window", mib);
    bench::printComparison(ours, "engine", engine, std::to_string(engineMatches) + " matches");
    bench::printFigure("longest gap", gap,
                       "between two turns of the window's event loop (repaints), ending " +
                           seconds(probe.longestAt()) + " s in, " + seconds(probe.longestCpu()) +
                           " s of CPU in it");
    bench::printFigure("window thread", cpu, "CPU time of the window's own thread during the search");
    return rows == static_cast<int>(engineMatches) && said.contains(" file(s) found") ? 0 : 1;
}

} // namespace

ORV_BENCH_COMMAND("window find", "DIR MASK [--content TEXT]", runWindowFind);
