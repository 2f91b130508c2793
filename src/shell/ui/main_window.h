#pragma once
// The suite's main window. The application shell fills it in; for now it is
// an empty frame with the suite's title.
#include <QMainWindow>

class TMain_f : public QMainWindow {
    Q_OBJECT
public:
    explicit TMain_f(QWidget* parent = nullptr);
};
