// ORV: the suite's program entry.
#include "app/app_windows.h"
#include "platform/failure.h"
#include "shell/ui/main_window.h"
#include "shell/ui/resources.h"
#include "shell/ui/splash.h"

#include <QApplication>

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
    Application app(argc, argv);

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
    int code = app.exec();
    ui::destroyApplicationWindows();
    return code;
}
