// orv-bench window zip-search LIST.zal PATTERN: the Zip file Manager's "Search"
// window as a person runs it (offscreen): the list loaded on the page, the
// window opened, the pattern typed, Search pressed, until the window's status
// line says it is done ("ours"); and the engine alone searching the same
// archives for the same text, counting its hits ("engine"). The two take turns
// going first. Make an input with bench/make_zip_fixtures.py search.
#include "bench.h"
#include "shell/data_folders.h"
#include "window_zip_support.h"
#include "zipmanager/archive_search.h"
#include "zipmanager/catalogue.h"
#include "zipmanager/ui/zip_search_window.h"

#include <QAbstractItemModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

namespace fs = std::filesystem;
using namespace benchwindow;

// The engine alone: the hits are counted (by the engine) and not kept.
class CountHits : public zipmanager::ArchiveSearchObserver {
public:
    void found(const zipmanager::SearchHit&) override {}
};

int windowZipSearch(const std::string& list, const std::string& pattern) {
    application();
    auto records = zipmanager::readCatalogue(list);
    if (!records) {
        std::fprintf(stderr, "orv-bench window zip-search: %s\n", records.failure().text().c_str());
        return 1;
    }
    // The page loads lists from the Archives folder, as Places does.
    const fs::path archives = shell::dataFolder(shell::DataFolder::Archives);
    const std::string name = fs::path(list).filename().string();
    std::error_code ec;
    fs::create_directories(archives, ec);
    fs::copy_file(list, archives / name, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        std::fprintf(stderr, "orv-bench window zip-search: cannot copy %s: %s\n", list.c_str(),
                     ec.message().c_str());
        return 1;
    }

    static int run = 0;
    const bool engineFirst = run++ % 2 == 1;
    zipmanager::SearchOutcome outcome;
    double engine = -1, engineCpu = 0, oursCpu = 0;
    auto runEngine = [&] {
        std::vector<std::string> paths;
        for (const auto& record : records->records)
            paths.push_back(record.Name);
        CountHits count;
        engineCpu = cpuSecondsOf([&] {
            engine = bench::timeIt([&] {
                outcome = zipmanager::searchArchives(paths, zipmanager::SearchOptions{pattern}, count);
            });
        });
    };
    if (engineFirst) runEngine();

    auto dialogs = std::make_shared<BenchDialogs>();
    auto window = std::make_unique<ZipWindow>(dialogs);
    zipmanager::ui::ZipManagerPage* page = window->page();
    if (!page || !page->OpenZipLists(QString::fromStdString(name))) {
        std::fprintf(stderr, "orv-bench window zip-search: the page could not load %s\n", list.c_str());
        return 1;
    }
    page->findChild<QPushButton*>("btnSearchArchives")->click();
    auto* search = window->main()->findChild<zipmanager::ui::TZipSearch_f*>("TZipSearch_f");
    if (!search || !search->isVisible()) {
        std::fprintf(stderr, "orv-bench window zip-search: the Search window did not open: %s\n",
                     dialogs->shown.join(' ').toUtf8().constData());
        return 1;
    }
    QApplication::processEvents();
    auto* status = search->findChild<QLabel*>("StatusBar1");
    search->findChild<QLineEdit*>("cbSearch")->setText(QString::fromStdString(pattern));
    auto* start = search->findChild<QPushButton*>("btnSearch");
    PauseWatch pauses;
    double ours = -1;
    oursCpu = cpuSecondsOf([&] {
        ours = bench::timeIt([&] {
            start->click();
            while (search->searching() || status->text().isEmpty())
                QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        });
    });
    const QString said = status->text();
    const std::string paused = pauses.text();
    const int rows = search->results()->rowCount();
    window.reset();
    fs::remove(archives / name, ec);

    if (!engineFirst) runEngine();
    bench::printFigure("ours", ours,
                       said.toStdString() + " " + std::to_string(rows) + " rows, " + paused + ", " +
                           cpuText(oursCpu));
    bench::printComparison(ours, "engine", engine,
                           std::to_string(outcome.matches) + " matches in " +
                               std::to_string(outcome.searched) + " archives, " + cpuText(engineCpu));
    return static_cast<std::size_t>(rows) == outcome.matches ? 0 : 1;
}

int runWindowSearch(const bench::Args& args) {
    if (args.size() == 2 && !args[1].empty()) return windowZipSearch(args[0], args[1]);
    std::fprintf(stderr, "usage: orv-bench window zip-search LIST.zal PATTERN\n");
    return 2;
}

} // namespace

ORV_BENCH_COMMAND("window zip-search", "LIST.zal PATTERN", runWindowSearch);
