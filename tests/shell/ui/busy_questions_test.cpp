// A question asked while a job runs (replace this file? the password?) must come
// above the busy window, which stays on top of the suite: it covered the file's
// name and the OK button.
#include "main_window_fixture.h"

#include "shell/ui/busy_job.h"
#include "shell/ui/dialog_service.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

using orvtest::MainWindowTest;

// The window a desktop draws over `box` at `point`, if any: one kept on top while the box is not
// (whatever came first, the desktop puts those above every other window). Offscreen there is no
// desktop to ask, so its rule is applied here.
QWidget* windowAbove(QWidget* box, QPoint point) {
    const bool boxOnTop = box->windowFlags() & Qt::WindowStaysOnTopHint;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != box && w->isVisible() && w->frameGeometry().contains(point) &&
            (w->windowFlags() & Qt::WindowStaysOnTopHint) && !boxOnTop)
            return w;
    return nullptr;
}

TEST_F(MainWindowTest, AQuestionDuringAJobIsAboveTheBusyWindowAndTakesClicks) {
    start();
    Main_f->setGeometry(100, 100, 700, 500);
    ui::BusyJob job(*Main_f, "Extracting...");
    ASSERT_TRUE(Work_f->isVisible());
    ui::QtDialogService real;
    struct Case {
        const char* name;
        std::function<void()> ask;
    } cases[] = {
        {"replace question",
         [&] {
             real.ask(Main_f, "Confirm", "Replace the existing file /tmp/a.txt?", ui::Yes | ui::No,
                      ui::Icon::Question);
         }},
        {"password", [&] { real.askPassword(Main_f, "Password", "Password for a.txt:"); }},
        {"message", [&] { real.inform(Main_f, "Information", "3 extracted", ui::Icon::Information); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool checked = false;
        QTimer::singleShot(50, Main_f, [&] {
            auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            const auto buttons = box->findChildren<QAbstractButton*>();
            ASSERT_FALSE(buttons.isEmpty());
            QAbstractButton* last = nullptr;
            for (QAbstractButton* b : buttons) {
                if (!b->isVisible()) continue;
                const QPoint centre = b->mapToGlobal(b->rect().center());
                // The busy window right over the button, as it sits over a question centred on the same
                // place.
                Work_f->move(centre - QPoint(Work_f->width() / 2, Work_f->height() / 2));
                QApplication::processEvents();
                EXPECT_EQ(windowAbove(box, centre), nullptr) << b->text().toStdString();
                EXPECT_EQ(QApplication::widgetAt(centre), b) << b->text().toStdString();
                last = b;
            }
            checked = true;
            ASSERT_NE(last, nullptr);
            QTest::mouseClick(QApplication::widgetAt(last->mapToGlobal(last->rect().center())),
                              Qt::LeftButton);
            // A question that did not take the click fails and is closed all the same.
            QTimer::singleShot(200, box, [box] {
                if (!box->isVisible()) return;
                ADD_FAILURE() << "the click did not reach the button";
                box->reject();
            });
        });
        c.ask();
        EXPECT_TRUE(checked);
    }
}

} // namespace
