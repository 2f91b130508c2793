/*
 * Builds the main window with only the Junkfiles page registered, on a sandbox home whose folders
 * stand in for the system's temporary, crash and log locations through three environment
 * variables. Each test gets the page and its cleaner form. SetUp runs the base setup, makes the
 * home, sets the variables and only then calls start, so whatever start builds sees them. The row
 * helpers read and write through the cleaner's model, naming a top-level row by number and a child
 * by its position under that row's first column.
 */
#pragma once
// The Junkfiles page on a sandbox home, with the helpers its tests read rows by.
#include "../../shell/ui/main_window_fixture.h"
#include "../junk_home.h"
#include "support/by_name.h"

#include "junk/ui/junk_model.h"
#include "junk/ui/junk_page.h"
#include "junk/ui/virtual_form.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

#include <cstdlib>
#include <functional>
#include <memory>

namespace orvtest {

class JunkPageTest : public orvtest::MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // Needs the sandbox that the base SetUp made, so it comes after that call.
        home = std::make_unique<JunkHome>(sandbox);
        // Keep every step inside the sandbox: the system's temporary and crash folders too.
        setenv("ORV_SYSTEM_TEMP", home->varTmp.c_str(), 1);
        setenv("ORV_CRASH_DIR", home->varCrash.c_str(), 1);
        setenv("ORV_SYSTEM_LOG", home->varLog.c_str(), 1);
        start();
        // The cast holds because createWindows registered a JunkPage under this id.
        page = static_cast<JunkPage*>(Main_f->page(ui::PageId::Junkfiles));
        w = page->cleaner();
    }
    void createWindows() override {
        createShell();
        Main_f->registerPage(ui::PageId::Junkfiles, new JunkPage(*Main_f));
        Main_f->startPages();
    }
    void TearDown() override {
        // Cleared before the base teardown so no later test inherits the sandbox paths.
        unsetenv("ORV_SYSTEM_TEMP");
        unsetenv("ORV_CRASH_DIR");
        unsetenv("ORV_SYSTEM_LOG");
        MainWindowTest::TearDown();
    }
    // With child -1 this reads the top-level cell; otherwise it reads the child row under column 0
    // of row. An index past the end is invalid and reads as an empty string, so cell(0, 0) on an
    // empty tree gives "".
    QString cell(int row, int column, int child = -1) const {
        QModelIndex i = w->model()->index(row, column);
        if (child >= 0) i = w->model()->index(child, column, w->model()->index(row, 0));
        return i.data().toString();
    }
    // Returns the first top-level row whose type column matches, or -1.
    int rowOf(const QString& description) const {
        for (int r = 0; r < w->model()->rowCount(); ++r)
            if (cell(r, JunkTreeModel::TypeColumn) == description) return r;
        return -1;
    }
    void check(int row, int child, bool on) {
        QModelIndex i = w->model()->index(row, 0);
        if (child >= 0) i = w->model()->index(child, 0, i);
        // Sets the state through the model's setData, so the model's own check handling runs.
        w->model()->setData(i, on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    }
    Qt::CheckState state(int row) const {
        return Qt::CheckState(w->model()->index(row, 0).data(Qt::CheckStateRole).toInt());
    }

    // The summary tile's caption as shown.
    static QString tileText(const TVirtual_f& form, std::size_t tile) {
        return orvtest::byName<QLabel>(&form, QString("tile%1").arg(tile))->text();
    }

    QModelIndex at(int row, int child = -1) const {
        QModelIndex i = w->model()->index(row, 0);
        return child >= 0 ? w->model()->index(child, 0, i) : i;
    }
    // A left click on a row of the tree, as the mouse gives it.
    void clickRow(const QModelIndex& index) {
        // Scrolling first gives the row an on-screen rectangle to aim at.
        QTreeView* v = orvtest::byName<QTreeView>(&*w, "vtJunkFiles");
        v->scrollTo(index);
        QPoint p = v->visualRect(index).center();
        QMouseEvent press(QEvent::MouseButtonPress, p, v->viewport()->mapToGlobal(p), Qt::LeftButton,
                          Qt::LeftButton, {});
        // The release carries no held buttons, since the left one has just been let go.
        QMouseEvent release(QEvent::MouseButtonRelease, p, v->viewport()->mapToGlobal(p), Qt::LeftButton, {},
                            {});
        // Sent to the viewport, where a tree view takes its mouse events.
        QCoreApplication::sendEvent(v->viewport(), &press);
        QCoreApplication::sendEvent(v->viewport(), &release);
    }
    // Presses a button from inside a running job, once it is enabled and the condition holds.
    void pressDuring(QAbstractButton* button, std::function<bool()> condition) {
        auto* timer = new QTimer(w);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, button, condition] {
            // Each tick waits until the button is enabled and the condition holds. The timer is
            // stopped before the click, so a click that runs the event loop cannot fire it again.
            if (!button->isEnabled() || !condition()) return;
            timer->stop();
            timer->deleteLater();
            button->click();
        });
        // Interval 0 fires on every pass of the event loop, so it runs while the job pumps events.
        timer->start(0);
    }

    std::unique_ptr<JunkHome> home;
    JunkPage* page = nullptr;
    TVirtual_f* w = nullptr;
};

} // namespace orvtest
