// ORV: the suite's program entry.
#include "app/app_windows.h"
#include "platform/failure.h"
#include "shell/ui/main_window.h"
#include "shell/ui/resources.h"
#include "shell/ui/splash.h"

#include "duplicates/ui/duplicates_page.h"

#include <QApplication>
#include <QDir>
#include <QTimer>

#include <cstdio>
#include <cstring>

namespace {
// An error that reaches the event loop is dropped (and written to the debug
// log): the program goes on in the state the interrupted handler left.
class Application : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& e) {
            platform::debugLog("event handler", e.what());
        } catch (...) {
            platform::debugLog("event handler", "unknown failure");
        }
        return false;
    }
};
} // namespace

int main(int argc, char** argv) {
    // Answered before any window or screen is needed.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("Verlane %s\n", ORV_VERSION);
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf(
                "usage: verlane [FOLDER]\n\nStarts Verlane. With a FOLDER, the duplicate finder opens on "
                "it.\nverlane-cli offers the same tools to scripts.\n");
            return 0;
        }
    }
    Application app(argc, argv);
    QApplication::setDesktopFileName("org.verlane.Verlane");
    // Qt has taken its own options out: what is left is the folder to open.
    QString folder;
    const QStringList args = QApplication::arguments();
    for (qsizetype i = 1; i < args.size(); ++i)
        if (!args[i].startsWith('-')) {
            folder = QDir::current().absoluteFilePath(args[i]);
            break;
        }

    Splash_f = new TSplash_f;
    Splash_f->show();
    Splash_f->repaint();
    QApplication::processEvents();

    QApplication::setApplicationName("Verlane for Windows");
    ui::installDataFiles();
    ui::createApplicationWindows();

    delete Splash_f;
    Splash_f = nullptr;
    Main_f->show();
    if (!folder.isEmpty())
        QTimer::singleShot(0, Duplicates_p, [folder] { Duplicates_p->openOnFolder(folder); });
    int code = app.exec();
    ui::destroyApplicationWindows();
    return code;
}
