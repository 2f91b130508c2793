#include "shell/ui/tool_dock.h"

#include <QCloseEvent>
#include <QMainWindow>

namespace ui {

ToolDock::ToolDock(QWidget* content, QMainWindow* site, int dockedWidth)
    : QDockWidget(site), site_(site), dockedWidth_(dockedWidth) {
    setWindowTitle(content->windowTitle());
    // No close button: the page decides when the window is hidden.
    setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    setAllowedAreas(Qt::LeftDockWidgetArea);
    content->setParent(this, Qt::Widget);
    setWidget(content);
    content->show();
    site->addDockWidget(Qt::LeftDockWidgetArea, this);
    site->resizeDocks({this}, {dockedWidth_}, Qt::Horizontal);
    site->installEventFilter(this);
    connect(this, &QDockWidget::topLevelChanged, this, [this](bool floating) {
        if (floating) {
            // Above the main window, yet still a tool window of it.
            setWindowFlag(Qt::WindowStaysOnTopHint, true);
            show();
        } else {
            if (floatingWidth_ > 0) dockedWidth_ = floatingWidth_;
            fit();
        }
    });
}

// The site outlives its children only briefly, but may still send events while they go.
ToolDock::~ToolDock() {
    site_->removeEventFilter(this);
}

void ToolDock::fit() {
    site_->resizeDocks({this}, {dockedWidth_}, Qt::Horizontal);
}

void ToolDock::closeEvent(QCloseEvent* e) {
    e->ignore();
}

void ToolDock::resizeEvent(QResizeEvent* e) {
    QDockWidget::resizeEvent(e);
    if (isFloating())
        floatingWidth_ = width();
    else if (site_->centralWidget() && site_->centralWidget()->isVisible())
        dockedWidth_ = width(); // the splitter moved by the user
}

bool ToolDock::eventFilter(QObject* watched, QEvent* e) {
    // A floating window is no child widget, so it would outlive its page's visit.
    if (watched == site_ && e->type() == QEvent::Hide && isFloating() && !isHidden()) {
        hide();
        hiddenWithSite_ = true;
    } else if (watched == site_ && e->type() == QEvent::Show && hiddenWithSite_) {
        hiddenWithSite_ = false;
        show();
    }
    return QDockWidget::eventFilter(watched, e);
}

} // namespace ui
