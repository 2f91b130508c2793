// The view menu's short cuts (Ctrl+C, Ctrl+L, Ctrl+E) act over the top panel
// and the info bar only: over a list Ctrl+C copies, in an edit box Ctrl+E edits.
#include "main_window_fixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTest>
#include <QTreeWidget>

namespace {
using orvtest::byName;
using orvtest::MainWindowTest;

TEST_F(MainWindowTest, ViewShortCutsActOnlyOverTheTopPanelAndTheInfoBar) {
    TMain_f* w = start();
    QApplication::setActiveWindow(w);
    auto* list = new QTreeWidget(byName<QTabWidget>(w, "pgMain")->currentWidget());
    auto* edit = new QLineEdit(byName<QTabWidget>(w, "pgMain")->currentWidget());
    list->show();
    edit->show();
    ASSERT_TRUE(w->splitViewOpen());
    for (QWidget* target : {static_cast<QWidget*>(list), static_cast<QWidget*>(edit)}) {
        target->setFocus();
        for (Qt::Key key : {Qt::Key_C, Qt::Key_L, Qt::Key_E}) {
            QTest::keyClick(target, key, Qt::ControlModifier);
            EXPECT_TRUE(w->splitViewOpen()) << target->metaObject()->className() << " " << key;
            EXPECT_TRUE(byName<QWidget>(w, "pnlTop")->isVisible())
                << target->metaObject()->className() << " " << key;
        }
    }
    // Over the info bar they still work.
    auto* infoBar = w->findChild<QWidget*>("pnlInfo");
    ASSERT_NE(infoBar, nullptr);
    infoBar->setFocusPolicy(Qt::StrongFocus);
    infoBar->setFocus();
    QTest::keyClick(infoBar, Qt::Key_E, Qt::ControlModifier);
    EXPECT_FALSE(byName<QWidget>(w, "pnlTop")->isVisible());
    EXPECT_FALSE(w->splitViewOpen());
}

} // namespace
