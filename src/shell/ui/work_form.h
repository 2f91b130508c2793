#pragma once
// The busy window: a small box that says what is going on while a long
// operation runs. Showing it locks the controls registered in the main window's
// busy locks; closing it puts them back exactly as they were. It never blocks
// its caller.
#include "shell/ui/busy_job.h" // ui::lockWhileBusy

#include <QWidget>

class QLabel;
class QProgressBar;
class TMain_f;

namespace ui {
class ActivityIndicator;
}

class TWork_f : public QWidget {
    Q_OBJECT
public:
    explicit TWork_f(TMain_f* main);

    // Shows the window with a text and paints it at once.
    void showWith(const QString& text);
    // Changes the text: the window widens to show it whole (up to a limit, beyond
    // which the middle is elided and the whole text is the tooltip) and does not
    // narrow again while shown, so a text that changes fast does not make it jump.
    void setMessage(const QString& text);

protected:
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    QLabel* messageLabel;
    ui::ActivityIndicator* iActive;
    QProgressBar* progressBar;

    void centreOnMain();
    TMain_f* main_;
    bool cursorSet_ = false;
};
