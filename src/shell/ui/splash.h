#pragma once
// The window shown while the suite starts.
#include <QWidget>

class QLabel;

class TSplash_f : public QWidget {
    Q_OBJECT
public:
    TSplash_f();
    QLabel* lblStatus;

protected:
    void paintEvent(QPaintEvent*) override;
};

// The splash window while it exists; null once the program runs (saved-list
// loading checks it before writing its status).
extern TSplash_f* Splash_f;
