/*
 * Runs the busy window, a frameless tool box kept above the main window with an activity
 * indicator, a message and a hidden progress bar. Showing it centres it on the main window, tells
 * the main window, locks its busy locks, starts the indicator and sets the wait cursor once. A
 * hide made by the program undoes each of these and resets the text and width. setMessage widens
 * the window for its text up to three fifths of the main window's width and elides the middle
 * beyond that.
 */
#include "shell/ui/work_form.h"

#include "shell/ui/main_window.h"
#include "shell/ui/widgets.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {
const char* kWorking = "Working on it...";
const int kNarrowest = 158;
} // namespace

TWork_f::TWork_f(TMain_f* main)
    : QWidget(main, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), main_(main) {
    setObjectName("Work_f");
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(kNarrowest, 53);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* box = new QFrame(this);
    box->setObjectName("workBox");
    box->setFrameShape(QFrame::Box);
    box->setAutoFillBackground(true);
    QPalette pal = box->palette();
    pal.setColor(QPalette::Window, QColor(0x2f, 0x4f, 0x7f));
    pal.setColor(QPalette::WindowText, Qt::white);
    box->setPalette(pal);
    outer->addWidget(box);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(8, 4, 8, 4);
    v->setSpacing(2);
    auto* row = new QHBoxLayout;
    iActive = new ui::ActivityIndicator(Qt::white, 24, box);
    messageLabel = new QLabel(kWorking, box);
    messageLabel->setObjectName("Label1");
    row->addWidget(iActive);
    row->addWidget(messageLabel, 1);
    v->addLayout(row);
    progressBar = new QProgressBar(box);
    progressBar->setFixedHeight(6);
    progressBar->setTextVisible(false);
    progressBar->hide();
    v->addWidget(progressBar);
}

void TWork_f::showWith(const QString& text) {
    setMessage(text);
    show();
    raise();
    repaint();
    // Handles pending events except user input, so the window is painted even while the caller
    // keeps the event loop busy, and no click reaches the controls meanwhile.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TWork_f::setMessage(const QString& text) {
    // 24 for the indicator, 6 spacing, 8 margin on each side and 4 for the frame: 50 pixels not
    // available to the text.
    const int chrome = 24 + 6 + 2 * 8 + 4; // indicator, spacing, margins, frame
    // Without a main window the limit is 480, and it is never below 158.
    const int widest = std::max(kNarrowest, main_ ? main_->width() * 3 / 5 : 480);
    const int wanted = messageLabel->fontMetrics().horizontalAdvance(text) + chrome + 4;
    // The current width is the lower bound, so the window only grows while shown: from 158, a text
    // needing 300 within the limit gives 300, and a shorter text after it keeps 300.
    const int w = std::clamp(wanted, width(), widest);
    if (w != width()) {
        const QPoint centre = geometry().center();
        setFixedSize(w, height());
        // Widening keeps the horizontal centre, so the box grows to both sides.
        if (isVisible()) move(centre.x() - w / 2, y());
    }
    const int room = w - chrome;
    const QString shown = messageLabel->fontMetrics().horizontalAdvance(text) > room
                              ? messageLabel->fontMetrics().elidedText(text, Qt::ElideMiddle, room)
                              : text;
    messageLabel->setText(shown);
    // The full text goes in the tooltip only when the label shows it elided.
    messageLabel->setToolTip(shown == text ? QString() : text);
}

void TWork_f::centreOnMain() {
    if (!main_) return;
    QRect m = main_->geometry();
    move(m.center() - QPoint(width() / 2, height() / 2));
}

void TWork_f::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    centreOnMain();
    if (main_) {
        main_->busyWindowShown(true);
        main_->busyLocks().lock();
    }
    iActive->start();
    progressBar->setValue(0);
    // cursorSet_ keeps the override cursor stack balanced: at most one set per show and one
    // restore per hide.
    if (!cursorSet_) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        cursorSet_ = true;
    }
}

void TWork_f::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    // A spontaneous hide, one from the window system, leaves the locks, indicator and cursor as
    // they are; only a hide by the program undoes them.
    if (e->spontaneous()) return;
    messageLabel->setText(kWorking);
    messageLabel->setToolTip(QString());
    setFixedSize(kNarrowest, height());
    progressBar->hide();
    iActive->stop();
    if (main_) {
        main_->busyWindowShown(false);
        main_->busyLocks().unlock();
    }
    if (cursorSet_) {
        QApplication::restoreOverrideCursor();
        cursorSet_ = false;
    }
}
