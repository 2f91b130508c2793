// What this session will start, as its autostart reader and its service manager
// decide, against what the list shows; and the changes that must leave every
// place as it was when they cannot be completed.
#include "startup_fixture.h"

#include "platform/profile.h"
#include "startup/desktop_file.h"
#include "startup/startup_removed.h"
#include "support/isolation.h"

#include <cstdlib>
#include <optional>

namespace startuptest {
namespace {

using Session = StartupTest;

// "TYPE SHOWNSTATE CAPTION" and whether a reason is given, for every entry.
std::vector<std::string> shown(const std::vector<StartupEntry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries)
        out.push_back(std::to_string(startup::typeDigit(e.type)) + " " +
                      std::to_string(startup::shownState(e)) + " " + e.caption +
                      (e.notStarted.empty() ? "" : " (not started)"));
    return out;
}

TEST_F(Session, AnEntryShowsEnabledOnlyWhenThisDesktopStartsIt) {
    ScopedEnv currentDesktop("XDG_CURRENT_DESKTOP", "ubuntu:GNOME");
    ScopedEnv path("PATH", "/usr/bin:/bin");
    struct Case {
        const char* keys;
        const char* expected; // shown state, and whether a reason is given
    } cases[] = {
        {"", "1"},
        {"OnlyShowIn=GNOME;\n", "1"},
        {"OnlyShowIn=KDE;XFCE;\n", "2 (not started)"},
        {"NotShowIn=GNOME;\n", "2 (not started)"},
        {"NotShowIn=KDE;\n", "1"},
        {"TryExec=/nonexistent/program\n", "2 (not started)"},
        {"TryExec=no-such-program-anywhere\n", "2 (not started)"},
        {"TryExec=sh\n", "1"},
        {"Hidden=true\n", "2"},
        {"X-GNOME-Autostart-enabled=false\n", "2"},
        {"X-systemd-skip=true\n", "2 (not started)"},
    };
    int n = 0;
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        std::string name = std::string("e") + static_cast<char>('a' + n++); // listed in this order
        writeIn(autostart(), name + ".desktop", desktop("prog", c.keys));
        expected.push_back("5 " + std::string(c.expected).insert(1, " " + name));
    }
    writeIn(autostart(), "portal.desktop", "[Desktop Entry]\nType=Application\nDBusActivatable=true\n");
    expected.push_back("5 2 *portal.desktop (not started)");
    auto entries = list();
    EXPECT_EQ(shown(entries), expected);
    for (const auto& e : entries)
        if (!e.notStarted.empty()) {
            EXPECT_NE(e.notStarted.find("Not started"), std::string::npos) << e.caption;
        }
}

// A user file holding only Hidden=true switches the system entry off: it lists
// disabled, Disable leaves it, Enable takes it away so the system entry starts.
TEST_F(Session, AUserFileThatHidesASystemEntryIsItsDisabledState) {
    for (const char* override :
         {"[Desktop Entry]\nHidden=true\n", "[Desktop Entry]\nExec=x\nHidden=true\n"}) {
        SCOPED_TRACE(override);
        fs::remove_all(autostart());
        writeIn(common(), "agent.desktop", desktop("agent --daemon"));
        writeIn(autostart(), "agent.desktop", override);
        auto entries = list();
        EXPECT_EQ(shown(entries), (std::vector<std::string>{"6 2 agent"}));
        StartupEntry& e = entry(entries, "agent", EntryType::CommonFolder);
        EXPECT_FALSE(e.command.empty());
        ASSERT_TRUE(startup::disableEntry(e));
        EXPECT_FALSE(e.pending());
        EXPECT_EQ(apply(entries).failures(), 0);
        EXPECT_EQ(orvtest::readFile(autostart() / "agent.desktop"), override) << "Disable leaves it";

        change(entry(entries, "agent", EntryType::CommonFolder), startup::StateEnabled);
        auto report = apply(entries);
        ASSERT_EQ(report.failures(), 0) << report.results[0].message;
        EXPECT_EQ(shown(list()), (std::vector<std::string>{"6 1 agent"}));
        if (fs::exists(autostart() / "agent.desktop")) {
            EXPECT_FALSE(
                startup::readDesktopFacts(orvtest::readFile(autostart() / "agent.desktop")).disabled);
        }
    }
}

TEST_F(Session, MaskedAndSystemWideUnitsAreListedAsTheServiceManagerSeesThem) {
    fs::path user = startup::userUnitFolder();
    fs::path system = startup::systemUnitFolders().front();
    auto unitText = [&](const std::string& program) {
        return "[Service]\nExecStart=/usr/bin/" + program + "\n[Install]\nWantedBy=default.target\n";
    };
    writeIn(user, "mine.service", unitText("mine"));
    writeIn(system, "audio.service", unitText("audio"));
    writeIn(system, "indexer.service", unitText("indexer"));
    for (const auto& [folder, name] : {std::pair{user, "mine.service"}, std::pair{system, "audio.service"},
                                       std::pair{system, "indexer.service"}}) {
        fs::create_directories(folder / "default.target.wants");
        fs::create_symlink(folder / name, folder / "default.target.wants" / name);
    }
    // The user masks one of the system's units and one of his own.
    fs::create_symlink("/dev/null", user / "indexer.service");
    fs::create_directories(user / "default.target.wants");
    fs::remove(user / "default.target.wants" / "mine.service");
    fs::create_symlink("/dev/null", user / "default.target.wants" / "mine.service");

    auto entries = list();
    EXPECT_EQ(shown(entries), (std::vector<std::string>{"7 2 mine.service (not started)", "8 1 audio.service",
                                                        "8 2 indexer.service (not started)"}));
    StartupEntry& audio = entry(entries, "audio.service", EntryType::SystemUnit);
    EXPECT_EQ(audio.command, "/usr/bin/audio");
    EXPECT_FALSE(startup::packEntry(audio)) << "a unit is never moved or removed";
}

// A unit enabled for every user is switched off for this user by a mask, and on again by
// removing that mask; a unit file of the user's own in its place leaves it read-only.
TEST_F(Session, AUnitForEveryUserIsMaskedAndUnmasked) {
    fs::path user = startup::userUnitFolder();
    fs::path system = startup::systemUnitFolders().front();
    for (const char* name : {"audio.service", "own.service"}) {
        writeIn(system, name, "[Service]\nExecStart=/usr/bin/x\n[Install]\nWantedBy=default.target\n");
        fs::create_directories(system / "default.target.wants");
        fs::create_symlink(system / name, system / "default.target.wants" / name);
    }
    auto entries = list();
    change(entry(entries, "own.service", EntryType::SystemUnit), startup::StateDisabled);
    fs::remove_all(user.parent_path()); // masking makes the folders it needs
    auto made = apply(entries);
    ASSERT_EQ(made.failures(), 0) << made.results[0].message;
    fs::remove(user / "own.service");
    writeIn(user, "own.service", "[Service]\nExecStart=/usr/bin/mine\n");

    entries = list();
    EXPECT_TRUE(entry(entries, "own.service", EntryType::SystemUnit).readOnly);
    change(entry(entries, "audio.service", EntryType::SystemUnit), startup::StateDisabled);
    auto report = apply(entries);
    ASSERT_EQ(report.failures(), 0) << report.results[0].message;
    EXPECT_EQ(fs::read_symlink(user / "audio.service"), "/dev/null");
    EXPECT_TRUE(fs::exists(system / "audio.service")) << "the system's unit stays";
    entries = list();
    EXPECT_EQ(shown(entries),
              (std::vector<std::string>{"8 2 audio.service (not started)", "8 1 own.service"}));

    change(entry(entries, "audio.service", EntryType::SystemUnit), startup::StateEnabled);
    report = apply(entries);
    ASSERT_EQ(report.failures(), 0) << report.results[0].message;
    EXPECT_FALSE(fs::exists(fs::symlink_status(user / "audio.service")));
    EXPECT_EQ(shown(list()), (std::vector<std::string>{"8 1 audio.service", "8 1 own.service"}));
}

// Foo.desktop and foo.desktop are two entries: neither is flagged nor merged away.
TEST_F(Session, NamesThatDifferInCaseAreTwoEntries) {
    writeIn(autostart(), "Foo.desktop", desktop("foo"));
    writeIn(autostart(), "foo.desktop", desktop("foo"));
    writeIn(autostart(), "bar.desktop", desktop("bar"));
    auto entries = list();
    EXPECT_EQ(summary(entries), (std::vector<std::string>{"5 1 Foo", "5 1 bar", "5 1 foo"}));
    change(entries[2], startup::StateDisabled); // bar: Apply runs with a change pending
    EXPECT_EQ(apply(entries).failures(), 0);
    EXPECT_TRUE(fs::exists(autostart() / "Foo.desktop"));
    EXPECT_TRUE(fs::exists(autostart() / "foo.desktop"));
    EXPECT_TRUE(startup::removedRecords().empty());
}

// Two removed records of one caption: the one chosen comes back, the other stays.
TEST_F(Session, RestoreBringsBackTheChosenRecord) {
    list();
    for (const char* command : {"first.exe", "second.exe"}) {
        setValue(std::string(kRun) + "X", "Tool", command);
        restart();
        auto entries = list();
        change(entry(entries, "Tool", EntryType::UserRun), startup::StateRemove);
        ASSERT_EQ(apply(entries).failures(), 0);
    }
    auto records = startup::removedRecords();
    ASSERT_EQ(records.size(), 2u);
    ASSERT_EQ(records[0].command, "first.exe");
    platform::Status restored = startup::restoreRemovedRecord(records[0].section);
    ASSERT_TRUE(restored) << restored.failure().message;
    auto key = platform::RegistryKey::open(platform::RegistryHive::CurrentUser, std::string(kRun) + "X");
    ASSERT_TRUE(key);
    EXPECT_EQ(key->readString("Tool"), "first.exe");
    records = startup::removedRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].command, "second.exe");
}

// A file name with a line break keeps its bytes in the record and comes back under them.
TEST_F(Session, ARemovedFileWithALineBreakInItsNameComesBack) {
    list();
    const std::string name = "two\nlines.sh";
    writeIn(removals(), name, "#!/bin/sh\n");
    restart();
    auto entries = list();
    change(entry(entries, "*" + name, EntryType::UserFolder), startup::StateRemove);
    auto report = apply(entries);
    ASSERT_EQ(report.failures(), 0) << report.results[0].message;
    EXPECT_FALSE(fs::exists(removals() / name));
    auto records = startup::removedRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].caption, "*" + name);
    platform::Status restored = startup::restoreRemovedRecord(records[0].section);
    ASSERT_TRUE(restored) << restored.failure().message;
    EXPECT_EQ(orvtest::readFile(removals() / name), "#!/bin/sh\n");
}

// Moving a part between WIN.INI lines keeps how each line separates its parts.
TEST_F(Session, WinIniLinesKeepTheirSeparators) {
    struct Case {
        const char* line;
        const char* command;
        const char* without;
    } cases[] = {
        {"a; b; c", "b", "a; c"}, {"a; b; c", "a", "b; c"}, {"a; b; c", "c", "a; b"},
        {"a;b", "B", "a"},        {"a", "a", ""},           {"a;;b", "b", "a;"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(startup::iniLineWithout(c.line, c.command), c.without) << c.line << " - " << c.command;
    EXPECT_EQ(startup::iniLineWithout("a; b", "z"), std::nullopt);
    EXPECT_EQ(startup::iniLineWith("x; y", "z"), "x; y; z");
    EXPECT_EQ(startup::iniLineWith("x;y", "z"), "x;y;z");
    EXPECT_EQ(startup::iniLineWith("", "z"), "z");

    platform::writeProfileString("windows", "Load", "a.exe; b.exe; c.exe");
    auto entries = list();
    change(entry(entries, "b.exe", EntryType::IniLoad), startup::StateDisabled);
    ASSERT_EQ(apply(entries).failures(), 0);
    platform::flushProfile();
    EXPECT_EQ(platform::readProfileString("windows", "Load"), "a.exe; c.exe");
    EXPECT_EQ(platform::readProfileString("windows", "NoLoad"), "b.exe");
}

// Packing a system entry writes a copy into the removals folder and then hides the
// entry in the user's folder; when that folder cannot be written, the copy goes
// again and the entry is listed once, as before.
TEST_F(Session, AFailedChangeLeavesEveryPlaceAsItWas) {
    writeIn(common(), "sys.desktop", desktop("sys-daemon"));
    fs::create_directories(autostart());
    fs::create_directories(removals());
    auto run = [&]() -> int {
        fs::permissions(autostart(), fs::perms::owner_read | fs::perms::owner_exec);
        auto entries = list(false);
        if (!startup::packEntry(entry(entries, "sys", EntryType::CommonFolder))) return 1;
        auto report = apply(entries);
        fs::permissions(autostart(), fs::perms::owner_all);
        int faults = 0;
        if (report.failures() != 1) {
            std::fprintf(stderr, "the change did not fail\n");
            ++faults;
        }
        if (!fs::is_empty(removals())) {
            std::fprintf(stderr, "a copy was left in the removals folder\n");
            ++faults;
        }
        auto again = list(false);
        if (summary(again) != std::vector<std::string>{"6 1 sys"}) {
            std::fprintf(stderr, "the entry is not listed once, enabled\n");
            ++faults;
        }
        return faults;
    };
    orvtest::Isolation how;
    how.asUser = true;
    how.asUserOwning = {sandbox.root()};
    ORV_RUN_ISOLATED(how, nullptr, run);
}

TEST(ShownBytes, EscapesWhatWouldBreakALineOrIsNoUtf8) {
    struct Case {
        std::string bytes, shown, shownKeepingBytes;
    } cases[] = {
        {"plain", "plain", "plain"},
        {"caf\xC3\xA9", "caf\xC3\xA9", "caf\xC3\xA9"},
        {"caf\xE9", "caf\\xe9", "caf\xE9"},
        {"a\nb\tc\r", "a\\nb\\tc\\r", "a\\nb\\tc\\r"},
        {std::string("x\0y", 3), "x\\x00y", "x\\x00y"},
        {"\xE2\x82", "\\xe2\\x82", "\xE2\x82"}, // a cut-off sequence
    };
    for (const Case& c : cases) {
        EXPECT_EQ(startup::shownBytes(c.bytes), c.shown);
        EXPECT_EQ(startup::shownBytes(c.bytes, false), c.shownKeepingBytes);
    }
}

} // namespace
} // namespace startuptest
