/*
 * Tests that FormStorage calls its restore callback once, just before a window is first shown, and
 * its save callback once, either on an accepted close or, failing that, when the window is
 * destroyed. Also tests that a DialogScript feeds queued answers to ui::dialogs() in order and
 * records each call. The test frees only the windows, never the FormStorage objects it creates
 * with new.
 */
#include "shell/ui/dialog_service.h"
#include "shell/ui/form_storage.h"

#include "support/scripted_dialogs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QWidget>
#include <gtest/gtest.h>

namespace {
// A window that notes what its own show handler saw.
class Probe : public QWidget {
public:
    // Set by the restore callback. showEvent copies it, which shows whether restoring ran before
    // the first show.
    int storedValue = 0;
    // Stays -1 until a show event arrives, so a value of 0 or 7 proves the window was shown.
    int seenAtShow = -1;

protected:
    void showEvent(QShowEvent*) override { seenAtShow = storedValue; }
};
} // namespace

TEST(FormStorage, RestoresBeforeTheFirstShowAndSavesOnClose) {
    int restores = 0, saves = 0;
    auto* window = new Probe;
    new ui::FormStorage(
        window,
        [&] {
            ++restores;
            window->storedValue = 7;
        },
        [&] { ++saves; });
    // Building the storage must not restore yet, because restoring waits for the first show.
    EXPECT_EQ(restores, 0);
    window->show();
    EXPECT_EQ(window->seenAtShow, 7);
    window->hide();
    // Showing again after a hide must not restore a second time, which the count of 1 checks.
    window->show();
    EXPECT_EQ(restores, 1);
    EXPECT_EQ(saves, 0); // hiding is not closing
    window->close();
    EXPECT_EQ(saves, 1);
    // Deleting the window after an accepted close must not save again.
    delete window; // already saved at close
    EXPECT_EQ(saves, 1);
}

TEST(FormStorage, SavesOnDestructionWhenNeverClosedAndNotWhenCloseRefused) {
    int saves = 0;
    struct Refusing : QWidget {
        // Ignoring the close event keeps the window open, so the test expects no save at close.
        void closeEvent(QCloseEvent* e) override { e->ignore(); }
    };
    auto* window = new Refusing;
    new ui::FormStorage(
        window, [] {}, [&] { ++saves; });
    window->show();
    window->close();
    EXPECT_EQ(saves, 0);
    // The save happens at destruction because no close was ever accepted.
    delete window;
    EXPECT_EQ(saves, 1);
}

TEST(ScriptedDialogs, AnswersInOrderAndRecordsWhatWasShown) {
    orvtest::DialogScript script;
    script->answer(ui::Yes);
    script->answerPath("/tmp/x");
    // ask takes the first queued answer, Yes. inform takes no answer, and chooseFolder takes the
    // queued path.
    EXPECT_EQ(ui::dialogs().ask(nullptr, "Confirm", "Sure?", ui::Yes | ui::No), ui::Yes);
    ui::dialogs().inform(nullptr, "Information", "Done");
    EXPECT_EQ(ui::dialogs().chooseFolder(nullptr, "Folder", "/"), QString("/tmp/x"));
    ASSERT_EQ(script->calls().size(), 3u);
    EXPECT_EQ(script->calls()[0].caption, "Confirm");
    // lastText holds the last text argument passed, here the start folder given to chooseFolder.
    EXPECT_EQ(script->lastText(), "/");
    // Both queued answers were taken, so none is left over.
    EXPECT_TRUE(script->allAnswersUsed());
}
