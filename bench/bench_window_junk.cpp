// orv-bench junk-window: the Cleaner window's Analyze as a person runs it
// (offscreen), on the home HOME and the XDG variables give, with the default
// categories: Analyze pressed until the busy window goes ("ours"), then how long
// the window takes from there until the tree is painted, a category of the
// most files unfolded and painted, and the rows sorted by type. The engine alone on the same steps comes
// beside it. Settings go to a scratch folder, never the caller's.
#include "bench.h"
#include "junk/categories.h"
#include "junk/rules.h"
#include "junk/scan.h"
#include "junk/ui/junk_model.h"
#include "junk/ui/junk_page.h"
#include "junk/ui/virtual_form.h"
#include "shell/ui/main_window.h"
#include "shell/ui/work_form.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTreeView>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Notes when the busy window goes: the scan has ended there.
class HideWatch : public QObject {
public:
    QElapsedTimer clock;
    qint64 hiddenAt = -1;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Hide && hiddenAt < 0) hiddenAt = clock.nsecsElapsed();
        return QObject::eventFilter(watched, event);
    }
};

void scratchSettings() {
    static bool done = false;
    if (done) return;
    done = true;
    fs::path scratch = fs::temp_directory_path() / ("orv-bench-junk-window-" + std::to_string(getpid()));
    fs::create_directories(scratch);
    std::atexit([] {
        std::error_code ec;
        fs::remove_all(fs::temp_directory_path() / ("orv-bench-junk-window-" + std::to_string(getpid())), ec);
    });
    setenv("ORV_REGISTRY_DIR", (scratch / "registry").c_str(), 1);
    setenv("ORV_DATA_ROOT", (scratch / "data").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
}

// Paints the tree's visible rows now.
void paintTree(QTreeView* tree) {
    QApplication::processEvents();
    tree->viewport()->repaint();
}

int runJunkWindow(const bench::Args& args) {
    if (!args.empty()) {
        std::fprintf(stderr, "usage: orv-bench junk-window\n");
        return 2;
    }
    scratchSettings();
    // Analyze asks nothing: the shell's own dialogs stay. Left to the process's end, as Qt's statics are
    // gone by the time a static application would be destroyed.
    static int argc = 1;
    static char name[] = "orv-bench";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
    auto* mainWindow = new TMain_f;
    auto* busy = new TWork_f(mainWindow);
    mainWindow->setBusyWindow(busy);
    mainWindow->registerPage(ui::PageId::Junkfiles, new JunkPage(*mainWindow));
    mainWindow->startPages();
    mainWindow->resize(1280, 720);
    mainWindow->show();
    mainWindow->pageAction(TMain_f::Junkfiles)->trigger();
    QApplication::processEvents();
    auto* page = static_cast<JunkPage*>(mainWindow->page(ui::PageId::Junkfiles));
    TVirtual_f* w = page ? page->cleaner() : nullptr;
    if (!w) {
        std::fprintf(stderr, "orv-bench junk-window: the Cleaner window did not open\n");
        delete mainWindow;
        return 1;
    }
    HideWatch watch;
    busy->installEventFilter(&watch);
    watch.clock.start();
    const double ours = bench::timeIt([&] {
        w->findChild<QPushButton*>("btnSearch")->click();
        paintTree(w->findChild<QTreeView*>("vtJunkFiles"));
    });
    const double afterScan = watch.hiddenAt < 0 ? -1 : ours - watch.hiddenAt / 1e9;

    // The category of the most files, unfolded as a click on its arrow does.
    int largest = -1;
    for (int i = 0; i < int(w->scanResult().FIDLIST.size()); ++i)
        if (largest < 0 ||
            w->scanResult().FIDLIST[i].Details.size() > w->scanResult().FIDLIST[largest].Details.size())
            largest = i;
    double unfold = 0;
    if (largest >= 0)
        unfold = bench::timeIt([&] {
            w->findChild<QTreeView*>("vtJunkFiles")->expand(w->model()->index(largest, 0));
            paintTree(w->findChild<QTreeView*>("vtJunkFiles"));
        });
    // Sorting by type makes every row's type name.
    const double byType = bench::timeIt([&] {
        w->vtJunkFilesHeaderClick(JunkTreeModel::TypeColumn);
        paintTree(w->findChild<QTreeView*>("vtJunkFiles"));
    });
    const std::size_t items = std::size_t(w->scanResult().GrandCnt);
    delete mainWindow;

    // The engine alone on the same steps, with the boxes the window had.
    junk::JunkResult result;
    junk::ScanObserver quiet;
    const double engine = bench::timeIt([&] {
        junk::runJunkScan(
            junk::junkSteps(junk::JunkPlaces::fromEnvironment()),
            [](const std::string& box) {
                const junk::CategoryBox* b = junk::findBox(box);
                return b && b->checkedByDefault;
            },
            result, quiet);
    });

    bench::printFigure("ours", ours, std::to_string(items) + " items: Analyze until the tree is painted");
    bench::printFigure("after scan", afterScan, "from the busy window's going until the tree is painted");
    bench::printFigure("unfold", unfold, "the largest category unfolded and painted");
    bench::printFigure("by type", byType, "the rows sorted by their type and painted");
    bench::printComparison(ours, "engine", engine, std::to_string(result.GrandCnt) + " items, no window");
    return 0;
}

} // namespace

ORV_BENCH_COMMAND("junk-window", "", runJunkWindow);
