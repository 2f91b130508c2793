#pragma once
// A tool window docked at the left of a page-local main window (the dock site).
// It can be dragged off to float above the main window and docked again; it
// never closes; floating, it goes and comes back with its page; docked again,
// it takes the width it had while floating (the width it was given otherwise).
#include <QDockWidget>

class QMainWindow;

namespace ui {

class ToolDock : public QDockWidget {
public:
    // Takes content into the dock and docks it at the site's left edge.
    ToolDock(QWidget* content, QMainWindow* site, int dockedWidth);
    ~ToolDock() override;

    // Gives the docked window its remembered width.
    void fit();
    int dockedWidth() const { return dockedWidth_; }
    void setDockedWidth(int width) { dockedWidth_ = width; }

protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QMainWindow* site_;
    int dockedWidth_;
    int floatingWidth_ = 0;
    bool hiddenWithSite_ = false;
};

} // namespace ui
