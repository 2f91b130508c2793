// orv-bench window zip-extract ARCHIVE DIR: the Zip file Manager's Extract as a
// person runs it (offscreen): the archive open on the page, Extract pressed on
// the page, the dialog's Extract pressed, until the window says it is done
// ("ours", into DIR/window); and the engine alone on the same archive with the
// same options ("engine", into DIR/engine). Both folders are emptied first.
// Settings live in a scratch home for the run, never the caller's.
#include "bench.h"
#include "components/zip/zip_master.h"
#include "shell/ui/dialog_service.h"
#include "shell/ui/main_window.h"
#include "shell/ui/work_form.h"
#include "zipmanager/ui/extract_dialog.h"
#include "zipmanager/ui/zip_manager_page.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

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
QApplication& application() {
    static int argc = 1;
    static char name[] = "orv-bench";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// A scratch home for the settings the windows read and write.
void useScratchHome() {
    static bool done = false;
    if (done) return;
    done = true;
    fs::path home = fs::temp_directory_path() / ("orv-bench-window-" + std::to_string(getpid()));
    fs::create_directories(home);
    std::atexit([] {
        std::error_code ec;
        fs::remove_all(fs::temp_directory_path() / ("orv-bench-window-" + std::to_string(getpid())), ec);
    });
    for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        setenv(variable, home.c_str(), 1);
    setenv("ORV_REGISTRY_DIR", (home / "registry").c_str(), 1);
    setenv("ORV_DATA_ROOT", (home / "data").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
}

int windowZipExtract(const std::string& archive, const std::string& dir) {
    useScratchHome();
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
    ui::setDialogService(dialogs);
    auto* mainWindow = new TMain_f;
    mainWindow->setBusyWindow(new TWork_f(mainWindow));
    mainWindow->registerPage(ui::PageId::ZipManager, new zipmanager::ui::ZipManagerPage(*mainWindow));
    mainWindow->startPages();
    mainWindow->show();
    mainWindow->showPage(ui::PageId(TMain_f::ZipManager));
    auto* page = mainWindow->findChild<zipmanager::ui::ZipManagerPage*>("ZipManagerPage");
    if (!page || !page->openArchive(QString::fromStdString(fs::absolute(archive).string()))) {
        std::fprintf(stderr, "orv-bench window zip-extract: the page could not open %s\n", archive.c_str());
        delete mainWindow;
        return 1;
    }
    QApplication::processEvents();
    dialogs->shown.clear();
    // The dialog opens modal; once it is up, its folder is typed and its Extract pressed.
    QTimer::singleShot(0, page, [&] {
        auto* dialog = mainWindow->findChild<zipmanager::ui::TExtract_f*>("TExtract_f");
        if (!dialog) return;
        dialog->jvcbExtractDir->setEditText(QString::fromStdString(ourDir.string()));
        dialog->btnExtract->click();
    });
    const double ours = bench::timeIt([&] { page->btnExtract->click(); });
    const QString said = dialogs->shown.isEmpty() ? QString("nothing") : dialogs->shown.last();
    delete mainWindow;
    ui::setDialogService(nullptr);

    if (!engineFirst) runEngine();
    bench::printFigure("ours", ours, said.section('\n', 0, 0).toStdString());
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
