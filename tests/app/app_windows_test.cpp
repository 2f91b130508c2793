// The started suite as a person meets it: the real tool windows sit in their pages.
#include "app_fixture.h"
#include "findui/find_main.h"
#include "findui/found_files_model.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAction>
#include <QLineEdit>
#include <QPushButton>

using SuiteTest = orvtest::AppTest;

TEST_F(SuiteTest, FindFilesPageHoldsTheFindWindowThatSearches) {
    TMain_f* w = start();
    sandbox.writeFile("docs/letter.txt", "hello");
    w->showPage(ui::PageId(TMain_f::FindFiles));
    w->showPage(ui::PageId(TMain_f::About));
    w->showPage(ui::PageId(TMain_f::FindFiles));
    auto finders = w->findChildren<TFindMain*>();
    ASSERT_EQ(finders.size(), 1);
    TFindMain* find = finders.front();
    EXPECT_EQ(find->parentWidget()->objectName(), "pnlFindFiles");
    EXPECT_TRUE(find->isVisible());

    find->findChild<QLineEdit*>("FileName")->setText("*.txt");
    find->findChild<QLineEdit*>("Location")->setText(QString::fromStdString(sandbox.work().string()));
    find->findChild<QPushButton*>("FindButton")->click();
    EXPECT_TRUE(waitFor([&] { return find->findChild<QPushButton*>("FindButton")->isEnabled(); }));
    EXPECT_EQ(find->results().rowCount(), 1);
}

// On a laptop screen every page fits: the window can be made 1280x720 on any
// page, and every button of the page shown is inside the window.
TEST_F(SuiteTest, EveryPageFitsALaptopScreen) {
    TMain_f* w = start();
    for (int page = 0; page < TMain_f::PageCount; ++page) {
        if (!w->pageAction(page)) continue;
        w->showPage(ui::PageId(page));
        w->resize(1280, 720);
        pump(30);
        const QString name = w->pageAction(page)->text();
        EXPECT_LE(w->minimumSizeHint().width(), 1280) << name.toStdString();
        EXPECT_LE(w->minimumSizeHint().height(), 720) << name.toStdString();
        EXPECT_LE(w->width(), 1280) << name.toStdString();
        EXPECT_LE(w->height(), 720) << name.toStdString();
        const QRect inside = w->rect();
        auto scrolled = [](QWidget* b) { // reached by scrolling its area, which must fit itself
            for (QWidget* p = b->parentWidget(); p; p = p->parentWidget())
                if (qobject_cast<QAbstractScrollArea*>(p)) return true;
            return false;
        };
        for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) {
            if (!b->isVisible() || b->window() != w || scrolled(b)) continue;
            const QRect at(b->mapTo(w, QPoint(0, 0)), b->size());
            EXPECT_TRUE(inside.contains(at.center()))
                << name.toStdString() << ": " << b->objectName().toStdString() << " \""
                << b->text().toStdString() << "\" at " << at.x() << "," << at.y();
        }
    }
}
