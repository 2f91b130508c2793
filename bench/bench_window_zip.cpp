// orv-bench window zip-extract ARCHIVE DIR: the Zip file Manager's Extract as a
// person runs it (offscreen): the archive open on the page, Extract pressed on
// the page, the dialog's Extract pressed, until the window says it is done
// ("ours", into DIR/window); and the engine alone on the same archive with the
// same options ("engine", into DIR/engine). Both folders are emptied first.
// Settings live in a scratch home for the run, never the caller's.
#include "bench.h"
#include "components/zip/zip_master.h"
#include "window_zip_support.h"
#include "zipmanager/ui/extract_dialog.h"

#include <QComboBox>
#include <QPushButton>
#include <QTimer>

namespace {

namespace fs = std::filesystem;
using namespace benchwindow;

int windowZipExtract(const std::string& archive, const std::string& dir) {
    application();
    const fs::path ourDir = fs::absolute(dir) / "window";
    const fs::path engineDir = fs::absolute(dir) / "engine";
    std::error_code ec;
    fs::remove_all(ourDir, ec);
    fs::remove_all(engineDir, ec);
    fs::create_directories(ourDir);
    fs::create_directories(engineDir);

    // Ours and the engine take turns going first: the removal of the last run's files slows
    // whatever writes next.
    static int run = 0;
    const bool engineFirst = run++ % 2 == 1;
    zip::ZipMaster z;
    zip::Error error;
    double engine = -1;
    auto runEngine = [&] {
        z.unattended = true;
        z.extrBaseDir = engineDir.string();
        z.extrOptions = zip::ExtrDirNames | zip::ExtrForceDirs;
        error = z.setZipFileName(archive);
        engine = bench::timeIt([&] {
            if (!error) error = z.Extract();
        });
    };
    if (engineFirst) runEngine();

    auto dialogs = std::make_shared<BenchDialogs>();
    auto window = std::make_unique<ZipWindow>(dialogs);
    TMain_f* mainWindow = window->main();
    zipmanager::ui::ZipManagerPage* page = window->page();
    if (!page || !page->openArchive(QString::fromStdString(fs::absolute(archive).string()))) {
        std::fprintf(stderr, "orv-bench window zip-extract: the page could not open %s\n", archive.c_str());
        return 1;
    }
    QApplication::processEvents();
    dialogs->shown.clear();
    // The dialog opens modal; once it is up, its folder is typed and its Extract pressed.
    QTimer::singleShot(0, page, [&] {
        auto* dialog = mainWindow->findChild<zipmanager::ui::TExtract_f*>("TExtract_f");
        if (!dialog) return;
        dialog->findChild<QComboBox*>("jvcbExtractDir")->setEditText(QString::fromStdString(ourDir.string()));
        dialog->findChild<QPushButton*>("btnExtract")->click();
    });
    auto* extract = page->findChild<QPushButton*>("btnExtract");
    std::string paused;
    const double ours = bench::timeIt([&] {
        PauseWatch pauses;
        extract->click();
        paused = pauses.text();
    });
    const QString said = dialogs->shown.isEmpty() ? QString("nothing") : dialogs->shown.last();
    window.reset();

    if (!engineFirst) runEngine();
    bench::printFigure("ours", ours, said.section('\n', 0, 0).toStdString() + ", " + paused);
    bench::printComparison(ours, "engine", error ? -1 : engine,
                           std::to_string(z.successCount()) + " entries");
    if (error)
        std::fprintf(stderr, "orv-bench window zip-extract: the engine failed: %s\n", error.message.c_str());
    return error || !said.contains(" extracted") ? 1 : 0;
}

int runWindow(const bench::Args& args) {
    if (args.size() == 2) return windowZipExtract(args[0], args[1]);
    std::fprintf(stderr, "usage: orv-bench window zip-extract ARCHIVE DIR\n");
    return 2;
}

} // namespace

ORV_BENCH_COMMAND("window zip-extract", "ARCHIVE DIR", runWindow);
