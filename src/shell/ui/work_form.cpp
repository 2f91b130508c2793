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

namespace {
const char* kWorking = "Working on it...";
}

TWork_f::TWork_f(TMain_f* main)
    : QWidget(main, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), main_(main) {
    setObjectName("Work_f");
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(158, 53);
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
    messageLabel->setText(text);
    show();
    raise();
    repaint();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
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
    if (!cursorSet_) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        cursorSet_ = true;
    }
}

void TWork_f::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    if (e->spontaneous()) return;
    messageLabel->setText(kWorking);
    progressBar->hide();
    iActive->stop();
    if (main_) {
        main_->busyWindowShown(false);
        main_->busyLocks().unlock();
    }
    for (auto& f : onClosed)
        if (f) f();
    if (cursorSet_) {
        QApplication::restoreOverrideCursor();
        cursorSet_ = false;
    }
}
