#include "shell/ui/main_window.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Verlane");
    TMain_f window;
    window.show();
    return app.exec();
}
