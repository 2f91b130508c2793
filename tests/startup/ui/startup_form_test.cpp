/*
 * Drives the Startup Manager form through its widgets, found by object name, against fake
 * services, a sandboxed home and a scripted dialog box. Each test plants entries as registry Run
 * values or .desktop files, opens a form, then clicks buttons, triggers actions and sends mouse
 * and key events directly with QApplication::sendEvent. rows() flattens the list into "caption
 * state group" strings so a whole list is compared in one check. Tests that change the style or
 * environment variables put them back, since later tests share the process. The last test calls
 * WrapLabelText on a bare label without any form.
 */
#include "platform/fakes.h"
#include "platform/registry.h"
#include "platform/session.h"
#include "shell/ui/main_window.h"
#include "shell/ui/styles.h"
#include "startup/startup_places.h"
#include "startup/startup_removed.h"
#include "startup/ui/entry_dialog.h"
#include "startup/ui/explain_form.h"
#include "startup/ui/startup_form.h"
#include "support/by_name.h"
#include "support/sandbox.h"
#include "support/scripted_dialogs.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QTreeWidget>

#include <fstream>

namespace {

namespace fs = std::filesystem;

// Keeps the event loop running for about ms milliseconds in 10 ms slices, so timers, animations
// and queued events are handled while waiting.
void wait(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Builds a left-button double click at the widget's centre, with both the local and the global
// position filled in; sendEvent delivers it synchronously, so the handler has run when this
// returns.
void doubleClick(QWidget* w) {
    QPointF at(w->width() / 2.0, w->height() / 2.0);
    QMouseEvent event(QEvent::MouseButtonDblClick, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// A key code of 0 together with text reaches the receiver as a typed character; press and release
// are both sent so the widget sees a complete keystroke.
void typeKey(QWidget* w, int key, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &release);
}

// Characters go in one key event at a time instead of through setText, so any filtering the line
// edit does on typing runs on each one: "My/set#1" ends up as "Myset1" in the profiles test.
void typeText(QWidget* w, const QString& text) {
    for (QChar c : text)
        typeKey(w, 0, QString(c));
}

class StartupFormTest : public orvtest::SandboxTest {
protected:
    void writeIn(const fs::path& folder, const std::string& name, const std::string& text) {
        fs::create_directories(folder);
        std::ofstream(folder / name) << text;
    }
    // The suffix is appended to the Run path, so setRun("X", ...) writes under
    // ...\CurrentVersion\RunX while an empty suffix writes to Run itself.
    void setRun(const std::string& suffix, const std::string& name, const std::string& data) {
        platform::RegistryKey::create(platform::RegistryHive::CurrentUser,
                                      std::string("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run") +
                                          suffix)
            ->writeString(name, data);
    }
    // The tests expect planted entries in the list straight after opening, without a refresh, so
    // entries must be written before this call.
    std::unique_ptr<TfrmMain> open() {
        auto form = std::make_unique<TfrmMain>(host);
        form->show();
        return form;
    }
    // What a person reads in the list: caption, then the state the row's image shows.
    static std::vector<std::string> rows(TfrmMain& form) {
        // Each row's UserRole data is an index into form.entries(); the state comes from that
        // entry and column 2 holds the group, so a row reads like "Tool 1 Current user only".
        std::vector<std::string> out;
        for (int i = 0; i < orvtest::byName<QTreeWidget>(&form, "lvProgs")->topLevelItemCount(); ++i) {
            auto* item = orvtest::byName<QTreeWidget>(&form, "lvProgs")->topLevelItem(i);
            const auto& e = form.entries()[item->data(0, Qt::UserRole).toULongLong()];
            out.push_back(item->text(0).toStdString() + " " + std::to_string(e.state) + " " +
                          item->text(2).toStdString());
        }
        return out;
    }
    static void select(TfrmMain& form, const QString& caption) {
        // An ASSERT in a void helper only returns from the helper; the calling test keeps going,
        // so later checks still run after a missing caption is reported.
        auto items = orvtest::byName<QTreeWidget>(&form, "lvProgs")->findItems(caption, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << caption.toStdString();
        orvtest::byName<QTreeWidget>(&form, "lvProgs")->setCurrentItem(items[0]);
    }
    static void settleLid(TfrmMain& form) {
        // Waits while the lid moves, for at most ten seconds, so a lid that never settles makes
        // the following check fail instead of hanging the test.
        QElapsedTimer t;
        t.start();
        while (form.lidMoving() && t.elapsed() < 10000)
            wait(20);
    }

    // services and dialogs are declared before host, so they are constructed before it and
    // destroyed after it, and the host never runs without its fakes.
    platform::FakeServicesGuard services;
    orvtest::DialogScript dialogs;
    TMain_f host;
};

TEST_F(StartupFormTest, ListsEntriesAndFollowsTheSelection) {
    setRun("", "Tool", "tool.exe");
    writeIn(startup::commonFolders().front(), "daemon.desktop", "[Desktop Entry]\nExec=daemon\n");
    auto form = open();
    EXPECT_EQ(form->windowTitle(), "Startup Manager");
    EXPECT_EQ(rows(*form), (std::vector<std::string>{"Tool 1 Current user only", "daemon 1 All users"}));
    // With no row selected, the actions are off and no radio button is checked; selecting the
    // untouched daemon checks rbEnable, while Delete and Apply stay off because nothing is marked
    // yet.
    EXPECT_FALSE(orvtest::byName<QAction>(&*form, "acPack")->isEnabled()) << "nothing selected";
    EXPECT_FALSE(orvtest::byName<QRadioButton>(&*form, "rbEnable")->isChecked() ||
                 orvtest::byName<QRadioButton>(&*form, "rbDisable")->isChecked() ||
                 orvtest::byName<QRadioButton>(&*form, "rbRemove")->isChecked());

    select(*form, "daemon");
    EXPECT_TRUE(orvtest::byName<QAction>(&*form, "acDisable")->isEnabled());
    EXPECT_TRUE(orvtest::byName<QRadioButton>(&*form, "rbEnable")->isChecked());
    EXPECT_FALSE(orvtest::byName<QPushButton>(&*form, "btnDelete")->isEnabled());
    EXPECT_FALSE(orvtest::byName<QAction>(&*form, "acApply")->isEnabled());
}

// Disabling a system entry through the yellow light and Apply, then enabling it with the radio button.
TEST_F(StartupFormTest, DisableAndEnableASystemEntry) {
    fs::path common = startup::commonFolders().front();
    writeIn(common, "daemon.desktop", "[Desktop Entry]\nExec=daemon\n");
    auto form = open();
    select(*form, "daemon");
    // The double click on the yellow light marks the entry for disabling, which checks rbDisable
    // and turns Apply on.
    doubleClick(orvtest::byName<QLabel>(&*form, "lblYel"));
    EXPECT_TRUE(orvtest::byName<QRadioButton>(&*form, "rbDisable")->isChecked());
    EXPECT_TRUE(orvtest::byName<QAction>(&*form, "acApply")->isEnabled());
    orvtest::byName<QPushButton>(&*form, "btnApply")->click();
    // After Apply the entry shows state 2, and a user copy appears in userFolder(1) instead of a
    // change to the system file.
    EXPECT_EQ(rows(*form), (std::vector<std::string>{"daemon 2 All users"}));
    EXPECT_TRUE(fs::exists(startup::userFolder(1) / "daemon.desktop"));
    EXPECT_TRUE(orvtest::byName<QRadioButton>(&*form, "rbDisable")->isChecked())
        << "the selection is kept by entry";

    // Enabling takes the user copy away again, and the whole round trip shows no dialog.
    orvtest::byName<QRadioButton>(&*form, "rbEnable")->click();
    orvtest::byName<QPushButton>(&*form, "btnApply")->click();
    EXPECT_EQ(rows(*form), (std::vector<std::string>{"daemon 1 All users"}));
    EXPECT_FALSE(fs::exists(startup::userFolder(1) / "daemon.desktop"));
    EXPECT_TRUE(dialogs->calls().empty());
}

// Pack, restart, remove under the lid, and restore from the list's menu.
TEST_F(StartupFormTest, RemoveAndRestore) {
    setRun("", "Tool", "tool.exe");
    auto form = open();
    select(*form, "Tool");
    // Packing shows one information dialog at Apply and leaves the entry in state 3; Delete stays
    // off until a restart.
    orvtest::byName<QAction>(&*form, "acPack")->trigger();
    orvtest::byName<QPushButton>(&*form, "btnApply")->click();
    ASSERT_EQ(dialogs->calls().size(), 1u);
    EXPECT_TRUE(dialogs->calls()[0].text.startsWith("1 startup item has been \"packed\" for removal.\n\n"));
    EXPECT_EQ(rows(*form), (std::vector<std::string>{"Tool 3 Current user only"}));
    EXPECT_FALSE(orvtest::byName<QPushButton>(&*form, "btnDelete")->isEnabled()) << "not before a restart";

    // With the boot marker gone, the next Reset finds the packed entry in state 4, and only then
    // is Delete enabled.
    platform::removeBootMarker("Brastel Technologies Inc");
    orvtest::byName<QPushButton>(&*form, "btnReset")->click();
    EXPECT_EQ(rows(*form), (std::vector<std::string>{"Tool 4 Current user only"}));
    select(*form, "Tool");
    EXPECT_TRUE(orvtest::byName<QPushButton>(&*form, "btnDelete")->isEnabled());
    settleLid(*form);
    // Delete sits under the lid, so the test waits for the lid to open before clicking it.
    EXPECT_TRUE(form->lidOpen());
    orvtest::byName<QPushButton>(&*form, "btnDelete")->click();
    // The Yes is queued before Apply and is taken by the removal warning that Apply raises; once
    // the list is empty the lid closes.
    dialogs->answer(ui::Yes);
    orvtest::byName<QPushButton>(&*form, "btnApply")->click();
    EXPECT_EQ(dialogs->calls().back().caption, "Startup Manager Warning");
    EXPECT_TRUE(
        dialogs->calls().back().text.startsWith("You have marked 1 startup item for permanent removal."));
    EXPECT_EQ(rows(*form), std::vector<std::string>{});
    settleLid(*form);
    EXPECT_FALSE(form->lidOpen());

    // The context menu is popped up before its restore submenu is read; the submenu has one action
    // per removed record, and triggering it brings Tool back packed, in state 3.
    orvtest::byName<QMenu>(&*form, "pmProgs")->popup(QPoint(0, 0));
    ASSERT_EQ(orvtest::byName<QMenu>(&*form, "mnuRestoreRemoved")->actions().size(), 1);
    orvtest::byName<QMenu>(&*form, "mnuRestoreRemoved")->actions()[0]->trigger();
    orvtest::byName<QMenu>(&*form, "pmProgs")->close();
    EXPECT_EQ(rows(*form), (std::vector<std::string>{"Tool 3 Current user only"}));
}

TEST_F(StartupFormTest, ProfilesSaveAndRestore) {
    setRun("", "A", "a.exe");
    setRun("", "B", "b.exe");
    auto form = open();
    // Tab 1 saves profiles; its Save button stays off until a name is typed.
    orvtest::byName<QTabWidget>(&*form, "pgStartup")->setCurrentIndex(1);
    EXPECT_FALSE(orvtest::byName<QPushButton>(&*form, "btnSaveEna")->isEnabled()) << "no name yet";
    typeText(orvtest::byName<QLineEdit>(&*form, "ebSave"), "My/set#1");
    EXPECT_EQ(orvtest::byName<QLineEdit>(&*form, "ebSave")->text(), "Myset1");
    select(*form, "B");
    orvtest::byName<QAction>(&*form, "acDisable")->trigger();
    // With B marked for disabling, the saved profile lists only A under "Items to be enabled".
    orvtest::byName<QPushButton>(&*form, "btnSaveEna")->click();
    ASSERT_EQ(orvtest::byName<QListWidget>(&*form, "lbProfs")->count(), 1);
    EXPECT_EQ(orvtest::byName<QLabel>(&*form, "lblItems")->text(), "Items to be enabled");
    EXPECT_EQ(orvtest::byName<QListWidget>(&*form, "lbItems")->count(), 1);
    EXPECT_EQ(orvtest::byName<QListWidget>(&*form, "lbItems")->item(0)->text(), "A");

    orvtest::byName<QAction>(&*form, "acReset")->trigger();
    // "MYSET1" differs from the stored "Myset1" only in case and still asks to overwrite;
    // answering No leaves the profile as it was.
    orvtest::byName<QLineEdit>(&*form, "ebSave")->setText("MYSET1");
    dialogs->answer(ui::No);
    orvtest::byName<QPushButton>(&*form, "btnSaveEna")->click();
    EXPECT_EQ(dialogs->lastText(), "The profile MYSET1 already exists. Do you want to overwrite it?");

    orvtest::byName<QTabWidget>(&*form, "pgStartup")->setCurrentIndex(2);
    orvtest::byName<QListWidget>(&*form, "lbProfs")->setCurrentRow(0);
    // Restoring from tab 2 switches back to tab 0 and marks the list as the profile says (A
    // enabled, B disabled), with Apply on because the marks are still pending.
    orvtest::byName<QPushButton>(&*form, "btnRestore")->click();
    EXPECT_EQ(orvtest::byName<QTabWidget>(&*form, "pgStartup")->currentIndex(), 0);
    EXPECT_EQ(rows(*form), (std::vector<std::string>{"A 1 Current user only", "B 2 Current user only"}));
    EXPECT_TRUE(orvtest::byName<QAction>(&*form, "acApply")->isEnabled());

    orvtest::byName<QTabWidget>(&*form, "pgStartup")->setCurrentIndex(2);
    orvtest::byName<QListWidget>(&*form, "lbProfs")->setCurrentRow(0);
    // Log off restores the same marks and calls the fake session's log-off once and its restart
    // never.
    orvtest::byName<QPushButton>(&*form, "btnLogoff")->click();
    EXPECT_EQ(services.session().logOffCalls, 1);
    EXPECT_EQ(services.session().restartCalls, 0);
    EXPECT_EQ(rows(*form), (std::vector<std::string>{"A 1 Current user only", "B 2 Current user only"}));
}

TEST_F(StartupFormTest, DetailsShowTheEntryAndClose) {
    setRun("", "Long",
           "C:\\Program Files\\A very long folder name\\and another one\\tool.exe /with /arguments");
    auto form = open();
    select(*form, "Long");
    orvtest::byName<QAction>(&*form, "acDisable")->trigger();
    // After disabling, the details show the current state "Enabled" and the pending action "To be
    // disabled".
    orvtest::byName<QAction>(&*form, "acExplain")->trigger();
    TExpForm* pop = form->explainForm();
    ASSERT_TRUE(pop->isVisible());
    EXPECT_EQ(orvtest::byName<QLabel>(&*pop, "lblName")->text(), "Long");
    EXPECT_EQ(orvtest::byName<QLabel>(&*pop, "lblState")->text(), "Enabled");
    EXPECT_EQ(orvtest::byName<QLabel>(&*pop, "lblAction")->text(), "To be disabled");
    EXPECT_EQ(orvtest::byName<QLabel>(&*pop, "lblFrom")->text(), "Registry (Per-User Run)");
    EXPECT_TRUE(orvtest::byName<QLabel>(&*pop, "lblLocation")->text().contains("HKEY_CURRENT_USER"));
    EXPECT_EQ(orvtest::byName<QLabel>(&*pop, "lblCmd")->textFormat(), Qt::PlainText);
    // The command is shown as plain text with zero-width spaces (U+200B) as break points; they are
    // removed before the comparison.
    EXPECT_EQ(
        QString(orvtest::byName<QLabel>(&*pop, "lblCmd")->text()).remove(QChar(0x200B)),
        QString("C:\\Program Files\\A very long folder name\\and another one\\tool.exe /with /arguments"));
    // Escape closes the pop-up.
    typeKey(pop, Qt::Key_Escape);
    EXPECT_FALSE(pop->isVisible());

    // A row near the bottom of the screen gets its pop-up above it, inside the work area.
    QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The anchor is 10 pixels above the bottom and 20 left of the right edge with a row height of
    // 18, so there is no room below: the pop-up must open above and keep 4 pixels inside the work
    // area, with an odd width-plus-height sum for the shadow pattern.
    pop->SetItem(*form->selectedEntry(), QPoint(area.right() - 20, area.bottom() - 10), 18);
    EXPECT_LT(pop->geometry().bottom(), area.bottom() - 10);
    EXPECT_LE(pop->geometry().right(), area.right() - 4);
    EXPECT_GE(pop->x(), area.left() + 4);
    EXPECT_EQ((pop->width() + pop->height()) % 2, 1) << "the shadow's checkerboard lines up";
}

// Every label of the details shows all of its lines: none is cut at the bottom
// or right, none overlaps another, all lie on the body, in every style.
TEST_F(StartupFormTest, DetailsLinesAreNeitherClippedNorOverlapping) {
    // OnlyShowIn names a desktop that is not running, so Syncthing's details carry a note, while
    // the registry entry Short has none.
    writeIn(startup::userFolder(1), "syncthing.desktop",
            "[Desktop Entry]\nName=Syncthing\nComment=File synchronization\nExec=/usr/bin/syncthing serve "
            "--no-browser --logfile=default\nOnlyShowIn=NoSuchDesktop;\n");
    setRun("", "Short", "tool.exe --tray");
    auto form = open();
    for (const QString& style : ui::styleNames()) {
        ui::applyStyle(style);
        for (const char* caption : {"Syncthing", "Short"}) {
            SCOPED_TRACE(style.toStdString() + " / " + caption);
            select(*form, caption);
            orvtest::byName<QAction>(&*form, "acExplain")->trigger();
            TExpForm* pop = form->explainForm();
            std::vector<QLabel*> shown;
            for (QLabel* value :
                 {orvtest::byName<QLabel>(&*pop, "lblName"), orvtest::byName<QLabel>(&*pop, "lblComment"),
                  orvtest::byName<QLabel>(&*pop, "lblCmd"), orvtest::byName<QLabel>(&*pop, "lblState"),
                  orvtest::byName<QLabel>(&*pop, "lblAction"), orvtest::byName<QLabel>(&*pop, "lblFrom"),
                  orvtest::byName<QLabel>(&*pop, "lblLocation"), orvtest::byName<QLabel>(&*pop, "lblNote")}) {
                // Hidden labels are skipped; each shown value is checked together with its caption
                // label from captionOf.
                if (value->isHidden()) continue;
                shown.push_back(value);
                shown.push_back(pop->captionOf(value));
            }
            for (QLabel* l : shown) {
                std::string what = l->objectName().toStdString() + " \"" + l->text().toStdString() + "\"";
                // A wrapping label needs heightForWidth at its current width; any other needs its
                // size hint in both directions.
                int needed = l->wordWrap() ? l->heightForWidth(l->width()) : l->sizeHint().height();
                EXPECT_GE(l->height(), needed) << what << " is cut at the bottom";
                if (!l->wordWrap()) {
                    EXPECT_GE(l->width(), l->sizeHint().width()) << what << " is cut at the right";
                }
                EXPECT_TRUE(pop->body().contains(l->geometry())) << what << " leaves the body";
                // Every pair is compared in both orders, so one overlap is reported twice.
                for (QLabel* other : shown)
                    if (other != l && other->geometry().intersects(l->geometry()))
                        ADD_FAILURE() << what << " overlaps " << other->objectName().toStdString();
            }
            EXPECT_EQ(orvtest::byName<QLabel>(&*pop, "lblNote")->isHidden(), std::string(caption) == "Short");
            pop->close();
        }
    }
    // The first style is put back for later tests.
    ui::applyStyle(ui::styleNames().first());
}

// The list shows the entry's Name in the reader's language and why it will not start;
// a name that is no UTF-8 shows its bytes escaped.
TEST_F(StartupFormTest, RowsShowTheEntrysOwnNameAndWhyItDoesNotStart) {
    // LC_ALL would override LC_MESSAGES, so it is saved and unset; the locale and desktop are set
    // only while the form opens and reads the entries, then put back.
    QByteArray lcAll = qgetenv("LC_ALL");
    qunsetenv("LC_ALL");
    qputenv("LC_MESSAGES", "de_DE.UTF-8");
    qputenv("XDG_CURRENT_DESKTOP", "GNOME");
    writeIn(startup::userFolder(1), "tray.desktop",
            "[Desktop Entry]\nName=Tray\nName[de]=Leiste\nExec=tray\nOnlyShowIn=KDE;\n");
    // The file name holds byte 0xE9 and a newline, which is not valid UTF-8; the row shows it as
    // *caf\xe9\n.sh with those bytes escaped.
    writeIn(startup::userFolder(1), "caf\xE9\n.sh", "#!/bin/sh\n");
    auto form = open();
    qunsetenv("LC_MESSAGES");
    qunsetenv("XDG_CURRENT_DESKTOP");
    if (!lcAll.isEmpty()) qputenv("LC_ALL", lcAll);
    EXPECT_EQ(rows(*form), (std::vector<std::string>{"*caf\\xe9\\n.sh 1 Current user only",
                                                     "Leiste 1 Current user only"}));
    select(*form, "Leiste");
    // OnlyShowIn=KDE under GNOME shows the entry as disabled without any change by the user, so
    // Apply stays off and the tooltip names OnlyShowIn.
    EXPECT_TRUE(orvtest::byName<QRadioButton>(&*form, "rbDisable")->isChecked()) << "not started here";
    EXPECT_FALSE(orvtest::byName<QAction>(&*form, "acApply")->isEnabled());
    EXPECT_TRUE(
        orvtest::byName<QTreeWidget>(&*form, "lvProgs")->currentItem()->toolTip(0).contains("OnlyShowIn"));
    orvtest::byName<QAction>(&*form, "acExplain")->trigger();
    // The details show the German Name followed by the file name, and the note names the desktop
    // the entry is limited to.
    EXPECT_EQ(orvtest::byName<QLabel>(form->explainForm(), "lblName")->text().remove(QChar(0x200B)),
              "Leiste (tray.desktop)");
    EXPECT_TRUE(orvtest::byName<QLabel>(form->explainForm(), "lblNote")->text().contains("KDE"));
}

// Restoring one of two removed records of one caption brings back that one, and
// a change marked on another row stays marked.
TEST_F(StartupFormTest, RestoreTakesTheChosenRecordAndKeepsOtherMarks) {
    setRun("", "Other", "other.exe");
    auto form = open();
    // Each pass puts a Tool value under RunX, resets after removing the boot marker, and deletes
    // it with Yes at Apply, leaving two removed records with the caption Tool.
    for (const char* command : {"first.exe", "second.exe"}) {
        setRun("X", "Tool", command);
        platform::removeBootMarker("Brastel Technologies Inc");
        orvtest::byName<QPushButton>(&*form, "btnReset")->click();
        select(*form, "Tool");
        orvtest::byName<QPushButton>(&*form, "btnDelete")->click();
        dialogs->answer(ui::Yes);
        orvtest::byName<QPushButton>(&*form, "btnApply")->click();
    }
    select(*form, "Other");
    // Other is marked before the restore, to check the mark survives the list being rebuilt.
    orvtest::byName<QAction>(&*form, "acDisable")->trigger();
    orvtest::byName<QMenu>(&*form, "pmProgs")->popup(QPoint(0, 0));
    auto actions = orvtest::byName<QMenu>(&*form, "mnuRestoreRemoved")->actions();
    ASSERT_EQ(actions.size(), 2);
    // The menu lists the newest first, so actions[1] is the record for first.exe.
    actions[1]->trigger(); // the older record: the menu lists the newest first
    orvtest::byName<QMenu>(&*form, "pmProgs")->close();
    const auto& entries = form->entries();
    auto tool = startup::findEntries(entries, "Tool");
    ASSERT_EQ(tool.size(), 1u);
    EXPECT_EQ(entries[tool[0]].command, "first.exe");
    auto other = startup::findEntries(entries, "Other");
    ASSERT_EQ(other.size(), 1u);
    EXPECT_EQ(entries[other[0]].state, startup::StateDisabled) << "the mark on Other is kept";
    EXPECT_TRUE(orvtest::byName<QAction>(&*form, "acApply")->isEnabled());
}

// Add takes a program of the applications menu as the menu starts it; Edit
// renames an entry and Undo edit gives its name back.
TEST_F(StartupFormTest, AddFromTheMenuThenEditAndUndo) {
    // A program in the user's applications menu, with a %U field code in Exec and an Icon line.
    writeIn(sandbox.home() / ".local/share/applications", "org.example.Notes.desktop",
            "[Desktop Entry]\nType=Application\nName=Example Notes\nComment=Take notes\nExec=notes %U\n"
            "Icon=notes\n");
    auto form = open();
    orvtest::byName<QPushButton>(&*form, "btnAdd")->click();
    TEntryDialog* dialog = form->entryDialog();
    ASSERT_TRUE(dialog);
    // The test needs an index above 0, so the menu program is not the combo box's first item.
    int index = orvtest::byName<QComboBox>(&*dialog, "cbMenu")->findText("Example Notes");
    ASSERT_GT(index, 0);
    orvtest::byName<QComboBox>(&*dialog, "cbMenu")->setCurrentIndex(index);
    EXPECT_EQ(orvtest::byName<QLineEdit>(&*dialog, "ebCommand")->text(), "notes %U");
    dialog->accept();
    // Accepting writes example-notes.desktop into userFolder(1), with Exec and Icon copied
    // unchanged, and selects the new row.
    EXPECT_EQ(rows(*form), (std::vector<std::string>{"Example Notes 1 Current user only"}));
    fs::path file = startup::userFolder(1) / "example-notes.desktop";
    std::string text = orvtest::readFile(file);
    EXPECT_NE(text.find("\nExec=notes %U\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nIcon=notes\n"), std::string::npos) << text;
    EXPECT_EQ(form->selectedEntry()->path, file.string()) << "the new entry is selected";

    // Edit opens on the current name; after renaming, Undo edit gives the old name back and leaves
    // the file byte for byte as Add wrote it.
    orvtest::byName<QAction>(&*form, "acEdit")->trigger();
    dialog = form->entryDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(orvtest::byName<QLineEdit>(&*dialog, "ebName")->text(), "Example Notes");
    orvtest::byName<QLineEdit>(&*dialog, "ebName")->setText("Notes");
    dialog->accept();
    EXPECT_EQ(rows(*form), (std::vector<std::string>{"Notes 1 Current user only"}));
    EXPECT_TRUE(orvtest::byName<QAction>(&*form, "acUndoEdit")->isEnabled());
    orvtest::byName<QAction>(&*form, "acUndoEdit")->trigger();
    EXPECT_EQ(rows(*form), (std::vector<std::string>{"Example Notes 1 Current user only"}));
    EXPECT_EQ(orvtest::readFile(file), text);
    EXPECT_TRUE(dialogs->calls().empty());
}

// Wrapping never loops or divides by zero, and cut text keeps the whole in its tooltip.
TEST(WrapLabelText, OddWidthsAndLongTexts) {
    // Widths of 0, 1 and 5 pixels and texts that are empty, one character, 500 letters without a
    // break point, or 60 repeated paths; the label's height must never pass the 64 limit.
    QLabel label;
    QFontMetrics metrics(label.font());
    const QString texts[] = {"", "x", QString(500, 'a'), QString("C:\\dir\\").repeated(60)};
    for (int width : {0, 1, 5, 320}) {
        for (const QString& text : texts) {
            QString shown = WrapLabelText(text, width, 64, &label, metrics, 8);
            EXPECT_LE(label.height(), 64);
            // Whenever the shown text, without its zero-width spaces, differs from the input, the
            // tooltip must hold the whole input as plainToolTip makes it.
            if (shown.remove(QChar(0x200B)) != text) {
                EXPECT_EQ(label.toolTip(), plainToolTip(text));
            }
        }
    }
    // Markup stays plain text on the label, and in the tooltip the angle brackets come back
    // escaped as &lt; and &gt;.
    WrapLabelText("<b>not bold</b>" + QString(300, 'x'), 100, 20, &label, metrics, 8);
    EXPECT_EQ(label.textFormat(), Qt::PlainText);
    EXPECT_TRUE(label.toolTip().contains("&lt;b&gt;not bold&lt;/b&gt;"));
    // At 60 pixels the path has to wrap, and a zero-width space follows a backslash so the break
    // falls after a separator.
    WrapLabelText("C:\\Program Files\\Tool\\tool.exe", 60, 200, &label, metrics, 8);
    EXPECT_TRUE(label.text().contains(QString("\\") + QChar(0x200B)))
        << "breaks after a separator: " << label.text().toStdString();
}

} // namespace
