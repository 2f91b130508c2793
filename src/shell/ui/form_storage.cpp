/*
 * Watches a form's events: it runs the restore callback on the first show and the save callback
 * when an allowed close hides the form. The destructor saves if that did not happen since the last
 * show. capturePlacement and applyPlacement convert between a window and a stored WindowPlacement.
 */
#include "shell/ui/form_storage.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace ui {

FormStorage::FormStorage(QWidget* form, std::function<void()> restore, std::function<void()> save)
    : QObject(form), form_(form), restore_(std::move(restore)), save_(std::move(save)) {
    form_->installEventFilter(this);
}

FormStorage::~FormStorage() {
    // The form is being destroyed (we are its child): save if its close never did.
    if (restored_ && !savedSinceShow_ && save_) save_();
}

void FormStorage::restoreNow() {
    if (restored_) return;
    restored_ = true;
    if (restore_) restore_();
}

void FormStorage::saveNow() {
    savedSinceShow_ = true;
    if (save_) save_();
}

bool FormStorage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == form_) {
        switch (event->type()) {
        case QEvent::Show:
            restoreNow();
            // Each show starts a new save cycle, so a later allowed close saves again.
            savedSinceShow_ = false;
            closing_ = false;
            break;
        case QEvent::Close:
            closing_ = true;
            break;
        case QEvent::Hide:
            // A hide that follows a close means the close was allowed.
            if (closing_ && !form_->isVisible()) saveNow();
            closing_ = false;
            break;
        default:
            break;
        }
    }
    // Events are passed on and never consumed.
    return QObject::eventFilter(watched, event);
}

shell::WindowPlacement capturePlacement(const QWidget* window) {
    shell::WindowPlacement p;
    p.stored = true;
    p.state = window->isMaximized() ? 2 : window->isMinimized() ? 1 : 0;
    // normalGeometry keeps a maximized window's restored size, so the window reopens at that size
    // when it is un-maximized.
    QRect g = window->normalGeometry().isValid() ? window->normalGeometry() : window->geometry();
    p.left = g.x();
    p.top = g.y();
    p.width = g.width();
    p.height = g.height();
    return p;
}

void applyPlacement(QWidget* window, const shell::WindowPlacement& placement) {
    if (!placement.stored) return;
    QRect g(placement.left, placement.top, placement.width, placement.height);
    // Keep the window reachable when the screen it was on is gone.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect area = screen->availableVirtualGeometry();
        // A rect outside the area keeps its size and moves to the area's top-left corner. Only the
        // maximized state is applied, so a stored minimized window opens normal.
        if (!area.intersects(g)) g.moveTopLeft(area.topLeft());
    }
    window->setGeometry(g);
    if (placement.state == 2) window->setWindowState(window->windowState() | Qt::WindowMaximized);
}

} // namespace ui
