// The Messages and Information windows.
#include "shell/ui/msg_form.h"
#include "shell/ui/small_msg_form.h"

#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

TEST(Msgform, EveryCloseClearsItForTheNextUse) {
    TMsgform form;
    int renamesDropped = 0, cancels = 0;
    form.dropPendingRenames = [&] { ++renamesDropped; };
    form.cancelRequested = [&] { ++cancels; };
    EXPECT_EQ(form.windowTitle(), "Messages");
    EXPECT_EQ(form.size(), QSize(728, 420));
    EXPECT_TRUE(form.Label1->text().isEmpty());
    QStringList columns;
    for (int i = 0; i < form.ListView1->columnCount(); ++i)
        columns << form.ListView1->headerItem()->text(i);
    EXPECT_EQ(columns, QStringList({"File name", "Action Taken", "File #", "Size (Bytes)", "Completed (%)"}));

    form.show();
    // A failed restoration report: details page, no top panel, no second bar.
    form.Panel1->hide();
    form.cbCloseAuto->hide();
    form.PageControl1->setCurrentWidget(form.tsDetails);
    form.RichEdit1->setPlainText("Errors occurs restoring files...");
    new QTreeWidgetItem(form.ListView1, {"a.txt", "Restore", "#1", "10", "Failed"});
    form.Button2->click();
    EXPECT_EQ(cancels, 1);
    form.Button1->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.ListView1->topLevelItemCount(), 0);
    EXPECT_TRUE(form.RichEdit1->toPlainText().isEmpty());
    EXPECT_EQ(form.PageControl1->currentWidget(), form.tsSummary);
    EXPECT_FALSE(form.Panel1->isHidden());
    EXPECT_FALSE(form.cbCloseAuto->isHidden());
    EXPECT_EQ(renamesDropped, 2); // at show and at close
}

TEST(SmMsgForm, ProgressTurnsCancelIntoCloseAndPassesOnACancelRequest) {
    TsmMsg_f form;
    int stops = 0;
    form.stopRequested = [&] { ++stops; };
    form.show();
    EXPECT_EQ(form.windowTitle(), "Information");
    EXPECT_EQ(form.Button1->text(), "Cancel");
    form.zipProgress(40, "docs/report.txt");
    EXPECT_EQ(form.ProgressBar1->value(), 40);
    EXPECT_EQ(form.lblInfo->toolTip(), "docs/report.txt");
    form.fCancel = true;
    form.zipProgress(50, "b");
    EXPECT_EQ(stops, 1);
    EXPECT_FALSE(form.fCancel);
    form.zipProgress(100, "c");
    EXPECT_EQ(form.Button1->text(), "Close");
    form.Button1->click();
    EXPECT_TRUE(form.fCancel);
    EXPECT_FALSE(form.isVisible());
    form.show(); // the next use starts afresh
    EXPECT_EQ(form.Button1->text(), "Cancel");
    EXPECT_TRUE(form.lblInfo->toolTip().isEmpty());
}
} // namespace
