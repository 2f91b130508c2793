// The Messages and Information windows.
#include "shell/ui/msg_form.h"
#include "shell/ui/resources.h"
#include "shell/ui/small_msg_form.h"

#include "platform/desktop.h"
#include "platform/fakes.h"
#include "shell/ui/session_end.h"
#include "support/scripted_dialogs.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// What a person reads in a tooltip or label: Qt renders text that looks like markup.
QString shown(const QString& text, Qt::TextFormat format = Qt::AutoText) {
    // Follows Qt's AutoText rule: text is treated as rich when mightBeRichText says so, and its
    // HTML is then turned into the plain text a person would see.
    bool rich = format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text));
    return rich ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
}

TEST(Msgform, OutsideTextIsShownAsItIs) {
    // The names contain bold tags, an image tag, an ampersand and angle brackets. Each must appear
    // unchanged, which fails if a label renders it as rich text.
    const QString names[] = {"<b>bold</b>.txt", "a <img src=x> & b.zip", "1 < 2 > 0"};
    TMsgform form;
    for (const QString& name : names) {
        // Each summary line is appended as plain text, so the joined plain text must match
        // exactly, with a newline between lines.
        form.addSummaryLine("Extracting " + name);
        form.FileBeingZipped->setText(name);
        EXPECT_EQ(shown(form.FileBeingZipped->text(), form.FileBeingZipped->textFormat()), name);
        form.infoLabel->setText(name);
        EXPECT_EQ(shown(form.infoLabel->text(), form.infoLabel->textFormat()), name);
    }
    EXPECT_EQ(form.summaryText->toPlainText(),
              "Extracting " + names[0] + "\nExtracting " + names[1] + "\nExtracting " + names[2]);

    TsmMsg_f small;
    small.zipProgress(10, names[0]);
    EXPECT_EQ(shown(small.lblInfo->toolTip()), names[0]);
    // The label itself must use plain text format, not only show the right tooltip.
    EXPECT_EQ(small.lblInfo->textFormat(), Qt::PlainText);
}

TEST(Msgform, EveryCloseClearsItForTheNextUse) {
    TMsgform form;
    int renamesDropped = 0, cancels = 0;
    // The hooks are counted to check when the form calls them.
    form.dropPendingRenames = [&] { ++renamesDropped; };
    form.cancelRequested = [&] { ++cancels; };
    EXPECT_EQ(form.windowTitle(), "Messages");
    EXPECT_EQ(form.size(), QSize(728, 420));
    EXPECT_TRUE(form.infoLabel->text().isEmpty());
    QStringList columns;
    for (int i = 0; i < form.detailsList->columnCount(); ++i)
        columns << form.detailsList->headerItem()->text(i);
    EXPECT_EQ(columns, QStringList({"File name", "Action Taken", "File #", "Size (Bytes)", "Completed (%)"}));

    form.show();
    // A failed restoration report: details page, no top panel, no second bar.
    form.progressPanel->hide();
    form.cbCloseAuto->hide();
    form.pages->setCurrentWidget(form.tsDetails);
    form.summaryText->setPlainText("Errors occurs restoring files...");
    new QTreeWidgetItem(form.detailsList, {"a.txt", "Restore", "#1", "10", "Failed"});
    // Cancel reports the request through cancelRequested but does not close the form.
    form.cancelButton->click();
    EXPECT_EQ(cancels, 1);
    // Closing hides the form and undoes everything changed above: the list and summary are
    // emptied, the first page is shown and the hidden panels come back.
    form.closeButton->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.detailsList->topLevelItemCount(), 0);
    EXPECT_TRUE(form.summaryText->toPlainText().isEmpty());
    EXPECT_EQ(form.pages->currentWidget(), form.tsSummary);
    EXPECT_FALSE(form.progressPanel->isHidden());
    EXPECT_FALSE(form.cbCloseAuto->isHidden());
    EXPECT_EQ(renamesDropped, 2); // at show and at close
}

TEST(SmMsgForm, ProgressTurnsCancelIntoCloseAndPassesOnACancelRequest) {
    TsmMsg_f form;
    int stops = 0;
    form.stopRequested = [&] { ++stops; };
    form.show();
    EXPECT_EQ(form.windowTitle(), "Information");
    EXPECT_EQ(form.stopButton->text(), "Cancel");
    form.zipProgress(40, "docs/report.txt");
    EXPECT_EQ(form.progressBar->value(), 40);
    EXPECT_EQ(shown(form.lblInfo->toolTip()), "docs/report.txt");
    // A cancel flagged from outside is passed on once, at the next progress call, and the flag is
    // then cleared.
    form.fCancel = true;
    form.zipProgress(50, "b");
    EXPECT_EQ(stops, 1);
    EXPECT_FALSE(form.fCancel);
    // At 100 percent the stop button turns from Cancel into Close.
    form.zipProgress(100, "c");
    EXPECT_EQ(form.stopButton->text(), "Close");
    form.stopButton->click();
    // Clicking Close sets fCancel and hides the form.
    EXPECT_TRUE(form.fCancel);
    EXPECT_FALSE(form.isVisible());
    form.show(); // the next use starts afresh
    EXPECT_EQ(form.stopButton->text(), "Cancel");
    EXPECT_TRUE(form.lblInfo->toolTip().isEmpty());
}
// Help with no browser to open it: the person is told, and where the page is.
class NoBrowser : public platform::Desktop {
public:
    bool openPath(const std::string&) override { return true; }
    // Records the path and calls the failure callback at once, which makes showHelp take its
    // no-browser path.
    bool openPathWatched(const std::string& path, std::function<void()> failed) override {
        opened = path;
        failed(); // as xdg-open does when it finds no browser
        return true;
    }
    bool openUrl(const std::string&) override { return true; }
    bool revealInFileManager(const std::string&) override { return true; }
    bool playSound(const std::string&) override { return true; }
    std::string opened;
};

TEST(Help, WithoutABrowserSaysWhereThePageIs) {
    // Installed as the process-wide desktop for this test only, and reset to null afterwards so no
    // later test inherits it.
    auto desktop = std::make_shared<NoBrowser>();
    platform::setDesktop(desktop);
    orvtest::DialogScript dialogs;
    EXPECT_TRUE(ui::showHelp(10));
    // Lets any queued report run before the recorded calls are checked.
    QCoreApplication::processEvents();
    platform::setDesktop(nullptr);
    ASSERT_EQ(dialogs->calls().size(), 1u);
    EXPECT_EQ(dialogs->calls()[0].kind, "inform");
    EXPECT_TRUE(dialogs->lastText().startsWith("No web browser could open the help page."));
    // Help context 10 opens the duplicates page.
    EXPECT_TRUE(desktop->opened.ends_with("help/duplicates.html"));
    // The message ends with the page's path so the person can open it by hand.
    EXPECT_TRUE(dialogs->lastText().endsWith(QString::fromStdString(desktop->opened)));
}

TEST(SessionEnd, AsksThePersonFirstAndShowsARefusal) {
    platform::FakeServicesGuard fakes;
    orvtest::DialogScript dialogs;
    // A No answer leaves the session untouched, so endSession returns false and nothing is logged
    // off.
    dialogs->answer(ui::No);
    EXPECT_FALSE(ui::endSession(nullptr, ui::SessionEnd::LogOff));
    EXPECT_EQ(fakes.session().logOffCalls, 0);

    dialogs->answer(ui::Yes);
    EXPECT_TRUE(ui::endSession(nullptr, ui::SessionEnd::Restart));
    EXPECT_EQ(fakes.session().restartCalls, 1);
    // The person is asked before the session is ended.
    EXPECT_EQ(dialogs->calls().back().kind, "ask");

    // This fakes a refused request: the call is still made, and its refusal text is then shown in
    // an inform dialog after a fixed prefix.
    fakes.session().result = false;
    fakes.session().refusal = "org.gnome.SessionManager refused: inhibited by Writer";
    dialogs->answer(ui::Yes);
    EXPECT_FALSE(ui::endSession(nullptr, ui::SessionEnd::LogOff));
    EXPECT_EQ(fakes.session().logOffCalls, 1);
    EXPECT_EQ(dialogs->calls().back().kind, "inform");
    EXPECT_EQ(dialogs->lastText(),
              "The session was not ended: org.gnome.SessionManager refused: inhibited by Writer");
    // All three queued answers were taken, one for each endSession call.
    EXPECT_TRUE(dialogs->allAnswersUsed());
}

} // namespace
