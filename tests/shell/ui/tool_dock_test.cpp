// The dock a page keeps a tool window in: docked at the left of the page's
// site, dragged off to float above the main window, never closed, hidden and
// shown with its site, and docked back at the width it floated with.
#include "shell/ui/styles.h"
#include "shell/ui/tool_dock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace {

void pump(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

struct Site {
    QWidget page;
    QMainWindow* site = new QMainWindow(&page);
    QLabel* tool = new QLabel("tool");
    ui::ToolDock* dock;
    Site() {
        site->setWindowFlags(Qt::Widget);
        site->setCentralWidget(new QLabel("centre"));
        tool->setWindowTitle("Tool window");
        dock = new ui::ToolDock(tool, site, 250);
        page.resize(900, 600);
        site->resize(900, 600);
        page.show();
        pump(50);
    }
    // A double click on the floating window's title, which docks it back.
    void doubleClickTitle() {
        QPoint title(30, -6);
        QMouseEvent e(QEvent::NonClientAreaMouseButtonDblClick, title, dock->mapToGlobal(title),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(dock, &e);
        pump(50);
    }
};

TEST(ToolDockTest, DocksAtTheLeftWithTheGivenWidthAndNoCloseButton) {
    Site s;
    EXPECT_EQ(s.dock->widget(), s.tool);
    EXPECT_EQ(s.dock->windowTitle(), "Tool window");
    EXPECT_EQ(s.site->dockWidgetArea(s.dock), Qt::LeftDockWidgetArea);
    EXPECT_EQ(s.dock->width(), 250);
    EXPECT_FALSE(s.dock->features() & QDockWidget::DockWidgetClosable);
    EXPECT_FALSE(s.dock->isAreaAllowed(Qt::RightDockWidgetArea));
}

TEST(ToolDockTest, FloatsOnTopNeverClosesAndFollowsItsSite) {
    Site s;
    s.dock->setFloating(true);
    pump(50);
    EXPECT_TRUE(s.dock->isWindow());
    EXPECT_TRUE(s.dock->isVisible());
    EXPECT_TRUE(s.dock->windowFlags() & Qt::WindowStaysOnTopHint);
    s.dock->close();
    EXPECT_TRUE(s.dock->isVisible());

    s.page.hide();
    EXPECT_FALSE(s.dock->isVisible()) << "a floating window leaves with its page";
    s.page.show();
    EXPECT_TRUE(s.dock->isVisible());

    // Hidden on purpose, it stays hidden when the page comes back.
    s.dock->hide();
    s.page.hide();
    s.page.show();
    EXPECT_FALSE(s.dock->isVisible());
}

TEST(ToolDockTest, DocksBackWithTheWidthItFloatedWith) {
    Site s;
    s.dock->setFloating(true);
    pump(50);
    s.dock->resize(340, 500);
    pump(50);
    s.doubleClickTitle();
    EXPECT_FALSE(s.dock->isFloating());
    EXPECT_EQ(s.dock->width(), 340);

    // Floated and docked again without a resize: the same width.
    s.dock->setFloating(true);
    pump(50);
    s.doubleClickTitle();
    EXPECT_EQ(s.dock->width(), 340);
}

TEST(ToolDockTest, TakesThePlainLookBackWhenTheStyleSheetGoes) {
    Site s;
    for (const QString style : {"Verlane Light", "Verlane Dark", "System"}) {
        ui::applyStyle(style);
        pump(50);
        EXPECT_EQ(s.tool->palette().color(QPalette::Window).name().toStdString(),
                  s.site->centralWidget()->palette().color(QPalette::Window).name().toStdString())
            << style.toStdString();
    }
}

} // namespace
