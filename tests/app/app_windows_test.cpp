// The started suite as a person meets it: the real tool windows sit in their pages.
#include "app_fixture.h"
#include "findui/find_main.h"
#include "findui/found_files_model.h"

#include <QLineEdit>
#include <QPushButton>

using SuiteTest = orvtest::AppTest;

TEST_F(SuiteTest, FindFilesPageHoldsTheFindWindowThatSearches) {
    TMain_f* w = start();
    sandbox.writeFile("docs/letter.txt", "hello");
    w->pageActions[TMain_f::FindFiles]->trigger();
    w->pageActions[TMain_f::About]->trigger();
    w->pageActions[TMain_f::FindFiles]->trigger();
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
