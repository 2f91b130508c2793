#include "shell/ui/main_window.h"

TMain_f::TMain_f(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle("Verlane for Windows 10");
    resize(1024, 700);
}
