#pragma once
// The window shown while the suite starts.
#include <QWidget>

class QLabel;

class TSplash_f : public QWidget {
    Q_OBJECT
public:
    TSplash_f();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QLabel* lblStatus;
};
