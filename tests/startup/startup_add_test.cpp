// New entries and edits: valid .desktop files, never over or in front of another
// entry, and every edit can be taken back to the bytes there were.
#include "startup_fixture.h"

#include "startup/desktop_file.h"
#include "startup/startup_add.h"

#include <sys/stat.h>

namespace startuptest {
namespace {

using AddEdit = StartupTest;

// A system tool.desktop already exists, so the new user file takes tool-2.desktop. The typed % is
// doubled by escapeDesktopExec, and readDesktopFacts gives back the Exec value as it is stored, so
// it reads as 100%%.
TEST_F(AddEdit, ANewEntryIsAValidFileUnderAFreeName) {
    writeIn(common(), "tool.desktop", desktop("system-tool"));
    startup::NewEntry e{"Tool", startup::escapeDesktopExec("tool --rate 100%").value(), " spaced comment",
                        ""};
    auto made = startup::addEntry(e);
    ASSERT_TRUE(made) << made.failure().message;
    const std::string& path = *made;
    EXPECT_EQ(path, (autostart() / "tool-2.desktop").string()) << "tool.desktop would hide the system entry";
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // Only the owner may read or write the new file.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    auto facts = startup::readDesktopFacts(orvtest::readFile(path));
    EXPECT_EQ(facts.name, "Tool");
    EXPECT_EQ(facts.comment, " spaced comment");
    EXPECT_EQ(facts.command, "tool --rate 100%%");

    // Listing again shows the new file as an enabled user-folder entry whose caption is its Name
    // value.
    auto entries = list();
    StartupEntry& added = entry(entries, "tool-2", EntryType::UserFolder);
    EXPECT_EQ(startup::shownState(added), startup::StateEnabled);
    EXPECT_EQ(startup::shownCaption(added), "Tool");
    EXPECT_TRUE(fs::exists(common() / "tool.desktop"));
}

// A new account may have no configuration folder at all: it is made, private.
TEST_F(AddEdit, AnAccountWithoutAConfigFolderGetsOne) {
    // Removes the folder that holds autostart, so addEntry must create the whole chain before it
    // writes.
    fs::remove_all(autostart().parent_path());
    startup::NewEntry e{"Tool", "tool", "", ""};
    auto made = startup::addEntry(e);
    ASSERT_TRUE(made) << made.failure().message;
    const std::string& path = *made;
    EXPECT_EQ(path, (autostart() / "tool.desktop").string());
    struct stat st {};
    ASSERT_EQ(::stat(autostart().parent_path().c_str(), &st), 0);
    // The created folder is private to its owner.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// A typed command line becomes the Exec value that runs the same words.
TEST(ExecFromCommandLine, QuotesWhatTheExecRulesReserve) {
    struct Case {
        const char* typed;
        const char* exec;
    } cases[] = {
        {"prog --tray", "prog --tray"},
        {"  prog   a  ", "prog a"},
        {"syncd --dir '/my files' --quiet", "syncd --dir \"/my files\" --quiet"},
        {"sh -c \"echo $HOME > /tmp/x\"", "sh -c \"echo \\\\$HOME > /tmp/x\""},
        {"echo 100%", "echo 100%%"},
        {"prog C:\\\\dir", "prog \"C:\\\\\\\\dir\""},
        {"prog ''", "prog \"\""},
        {"it\\'s", "\"it's\""},
    };
    // Traced rules: runs of blanks collapse to one space and single-quoted words are rewritten in
    // double quotes. A $ inside double quotes gets two backslashes before it, and % doubles to %%.
    // An escaped backslash, typed as two characters, comes out as four inside double quotes. ''
    // becomes "", and a backslash-escaped quote is kept as a plain character in a double-quoted
    // word.
    for (const Case& c : cases)
        EXPECT_EQ(startup::escapeDesktopExec(c.typed), c.exec) << c.typed;
    // An unclosed single or double quote, or a trailing backslash, gives nullopt rather than a
    // guessed value.
    for (const char* open : {"prog 'a", "prog \"a", "prog a\\"})
        EXPECT_EQ(startup::escapeDesktopExec(open), std::nullopt) << open;
}

TEST_F(AddEdit, BadInputWritesNothing) {
    struct Case {
        const char* name;
        const char* exec;
        const char* comment;
    } cases[] = {{"", "x", ""},     {"  ", "x", ""},   {"a", "", ""},
                 {"a\nb", "x", ""}, {"a", "x\ny", ""}, {"a", "x", "c\r"}};
    // Each case breaks one rule: a blank name, an empty command, or a line break in the name,
    // command or comment. Every failure carries a message.
    for (const Case& c : cases) {
        auto added = startup::addEntry({c.name, c.exec, c.comment, ""});
        ASSERT_FALSE(added) << c.name;
        EXPECT_FALSE(added.failure().message.empty());
    }
    // Nothing may be left behind, so autostart is either absent or empty.
    EXPECT_FALSE(fs::exists(autostart()) && !fs::is_empty(autostart()));
}

TEST_F(AddEdit, EditingAUserEntryCanBeTakenBack) {
    const std::string text =
        "[Desktop Entry]\nType=Application\nName=Sync\nName[de]=Abgleich\nExec=sync --old\nIcon=sync\n";
    writeIn(autostart(), "sync.desktop", text);
    // LC_ALL is cleared because it would outrank LC_MESSAGES, which selects the Name[de]
    // translation.
    ScopedEnv all("LC_ALL", nullptr);
    ScopedEnv messages("LC_MESSAGES", "de_DE.UTF-8");
    auto entries = list();
    StartupEntry& e = entry(entries, "sync", EntryType::UserFolder);
    EXPECT_EQ(e.displayName, "Abgleich");
    // Under the German locale the listing afterwards shows Neu, so the edit takes effect over
    // Name[de] as well.
    platform::Status changed = startup::editEntry(e, "Neu", "sync --new", "Hält Ordner gleich");
    ASSERT_TRUE(changed) << changed.failure().message;
    entries = list();
    StartupEntry& edited = entry(entries, "sync", EntryType::UserFolder);
    EXPECT_EQ(edited.displayName, "Neu");
    EXPECT_EQ(edited.command, "sync --new");
    EXPECT_EQ(edited.comment, "Hält Ordner gleich");
    EXPECT_NE(orvtest::readFile(autostart() / "sync.desktop").find("\nName=Sync\n"), std::string::npos)
        << "the untranslated name stays";
    ASSERT_TRUE(startup::isEdited(edited));
    platform::Status reverted = startup::revertEdit(edited);
    ASSERT_TRUE(reverted) << reverted.failure().message;
    // Reverting restores the file byte for byte, translations included.
    EXPECT_EQ(orvtest::readFile(autostart() / "sync.desktop"), text);
}

// A system entry is edited through a user file; taking the edit back removes that file.
TEST_F(AddEdit, EditingASystemEntryLeavesTheSystemFile) {
    const std::string text = desktop("daemon");
    writeIn(common(), "daemon.desktop", text);
    auto entries = list();
    platform::Status changed =
        startup::editEntry(entry(entries, "daemon", EntryType::CommonFolder), "Daemon", "daemon -v", "");
    ASSERT_TRUE(changed) << changed.failure().message;
    EXPECT_EQ(orvtest::readFile(common() / "daemon.desktop"), text);
    entries = list();
    // The edited entry stays typed CommonFolder, but its path now points to a user file of the
    // same name in autostart. That file carries the edit while the system file keeps its bytes.
    StartupEntry& e = entry(entries, "daemon", EntryType::CommonFolder);
    EXPECT_EQ(e.command, "daemon -v");
    EXPECT_EQ(e.path, (autostart() / "daemon.desktop").string());
    platform::Status reverted = startup::revertEdit(e);
    ASSERT_TRUE(reverted) << reverted.failure().message;
    // Reverting deletes that user file, and the listing falls back to the system command.
    EXPECT_FALSE(fs::exists(autostart() / "daemon.desktop"));
    entries = list();
    EXPECT_EQ(entry(entries, "daemon", EntryType::CommonFolder).command, "daemon");
}

TEST_F(AddEdit, OnlyAutostartEntriesAreEditable) {
    setValue(kRun, "Tool", "tool.exe");
    writeIn(autostart(), "script.sh", "#!/bin/sh\n");
    auto entries = list();
    // A Run value and a script that is not a .desktop file are both listed, and neither may be
    // edited.
    for (auto& e : entries) {
        EXPECT_FALSE(startup::isEditable(e)) << e.caption;
        EXPECT_FALSE(startup::editEntry(e, "x", "y", "")) << e.caption;
    }
}

} // namespace
} // namespace startuptest
