/*
 * Tests what a listing shows for each source: Run keys and their suffixed variants, WIN.INI Load
 * and NoRun, the autostart and removals folders, and user units. Each entry is compared as a "TYPE
 * STATE CAPTION" line in group order. The tests also check that listing writes nothing, and that
 * folder files are read by their kind. SysTray under the machine key is checked to be refused any
 * change, and a packed entry is checked to turn tested after a restart.
 */
#include "startup_fixture.h"

#include "platform/paths.h"
#include "platform/profile.h"

#include <fstream>

namespace startuptest {
namespace {

using platform::RegistryHive;
using Listing = StartupTest;

TEST_F(Listing, EverySourceInGroupOrderWithItsState) {
    // The "X" suffix lists under its group as state 3 (packed), and the "-" suffix as state 2
    // (disabled), as the expected lines show.
    setValue(std::string(kRun) + "X", "Packed", "packed.exe", RegistryHive::LocalMachine);
    setValue(kRun, "Machine", "C:\\machine.exe", RegistryHive::LocalMachine);
    setValue("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunServices", "Svc", "svc.exe",
             RegistryHive::LocalMachine);
    setValue(std::string(kRun) + "-", "Off", "off.exe");
    // Load splits on ';' and trims blanks, and empty parts are dropped. "C:\a\one.exe; two.exe ;;"
    // gives one.exe and two.exe, each captioned by its file name.
    platform::writeProfileString("windows", "Load", "C:\\a\\one.exe; two.exe ;;");
    platform::writeProfileString("windows", "NoRun", "D:three.exe");
    // Desktop files lose their extension in the caption, and Hidden=true lists as state 2. A
    // non-desktop file is starred and shown by its full name, with its path as its command.
    writeIn(common(), "sys.desktop", desktop("sys-daemon"));
    writeIn(autostart(), "mine.desktop", desktop("mine --tray", "Hidden=true\n"));
    writeIn(disabledFolder(), "old.sh", "#!/bin/sh\n");
    writeIn(removals(), "gone.desktop", desktop("gone"));

    // Passing false keeps the removals file at state 3 instead of marking it tested.
    auto entries = list(false);
    EXPECT_EQ(summary(entries),
              (std::vector<std::string>{"2 1 Svc", "0 1 one.exe", "0 1 two.exe", "1 2 three.exe",
                                        "3 1 Machine", "3 3 Packed", "4 2 Off", "6 1 sys", "5 2 mine",
                                        "5 2 *old.sh", "5 3 gone"}));
    EXPECT_EQ(entry(entries, "one.exe", EntryType::IniLoad).command, "C:\\a\\one.exe");
    EXPECT_EQ(entry(entries, "mine", EntryType::UserFolder).command, "mine --tray");
    EXPECT_TRUE(entry(entries, "mine", EntryType::UserFolder).hiddenInPlace);
    EXPECT_EQ(entry(entries, "*old.sh", EntryType::UserFolder).command,
              (disabledFolder() / "old.sh").string());
    // The real key on Windows; here the emulated one, which says nothing runs it.
    const std::string& location = entry(entries, "Machine", EntryType::MachineRun).location;
    // rfind at position 0 tests that location starts with the machine Run key.
    EXPECT_EQ(location.rfind("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", 0), 0u);
    EXPECT_EQ(location.find("nothing on this system runs it") != std::string::npos,
              platform::separator() == '/');
}

// Listing reads only: a name met twice in a group is flagged, and every place keeps what it had.
TEST_F(Listing, DuplicatesAreFlaggedNeverDeleted) {
    // "Tool" and "tool" in the user Run and Run- keys are one name in group 4, so the second is
    // flagged.
    setValue(kRun, "Tool", "tool.exe");
    setValue(std::string(kRun) + "-", "tool", "other.exe");
    platform::writeProfileString("windows", "Load", "C:\\x\\same.exe;D:\\y\\same.exe");
    // Byte snapshots taken before listing, compared afterwards to prove nothing was written.
    std::string store = orvtest::readFile(platform::registryStorePath());
    std::string winIni = orvtest::readFile(platform::winIniPath());

    auto entries = list();
    EXPECT_EQ(summary(entries), (std::vector<std::string>{"0 1 same.exe", "0 1 same.exe (duplicate)",
                                                          "4 1 Tool", "4 2 tool (duplicate)"}));
    EXPECT_EQ(orvtest::readFile(platform::registryStorePath()), store);
    EXPECT_EQ(orvtest::readFile(platform::winIniPath()), winIni);
}

// The expected lines follow the file names' byte order: ".hidden-file", "empty.url", "gnome-off",
// "noexec", "site", "sub".
TEST_F(Listing, FolderEntriesFollowTheirFileKinds) {
    writeIn(autostart(), "site.url", "[InternetShortcut]\nURL=https://example.org/\n");
    writeIn(autostart(), "empty.url", "[InternetShortcut]\n");
    writeIn(autostart(), "noexec.desktop", "[Desktop Entry]\nName=x\n");
    writeIn(autostart(), ".hidden-file", "x");
    fs::create_directories(autostart() / "sub");
    writeIn(autostart(), "gnome-off.desktop",
            desktop("g", "X-GNOME-Autostart-enabled=false\nOnlyShowIn=GNOME;\n"));

    // A .url with a URL is captioned without its extension and runs the URL. A .url without one, a
    // desktop file without Exec, a dot file and a subfolder are starred.
    // X-GNOME-Autostart-enabled=false lists as state 2.
    auto entries = list();
    EXPECT_EQ(summary(entries),
              (std::vector<std::string>{"5 1 *.hidden-file", "5 1 *empty.url", "5 2 gnome-off",
                                        "5 1 *noexec.desktop", "5 1 site", "5 1 *sub"}));
    EXPECT_EQ(entry(entries, "site", EntryType::UserFolder).command, "https://example.org/");
    EXPECT_EQ(entry(entries, "site", EntryType::UserFolder).extension, ".url");
    EXPECT_EQ(entry(entries, "*empty.url", EntryType::UserFolder).command,
              (autostart() / "empty.url").string());
    EXPECT_EQ(entry(entries, "gnome-off", EntryType::UserFolder).conditions, "OnlyShowIn=GNOME;");
}

// A user file of the same name shadows the system file: one entry, with the user file's state.
TEST_F(Listing, UserCopiesShadowSystemFiles) {
    writeIn(common(), "a.desktop", desktop("a"));
    writeIn(common(), "b.desktop", desktop("b", "Hidden=true\n"));
    // The user's a.desktop decides state and command, but the entry keeps type 6 and points
    // systemPath at the common file.
    writeIn(autostart(), "a.desktop", desktop("a-user", "Hidden=true\n"));
    auto entries = list();
    EXPECT_EQ(summary(entries), (std::vector<std::string>{"6 2 a", "6 2 b"}));
    EXPECT_EQ(entry(entries, "a", EntryType::CommonFolder).command, "a-user");
    EXPECT_EQ(entry(entries, "a", EntryType::CommonFolder).systemPath, (common() / "a.desktop").string());
}

TEST_F(Listing, EmptyAndNonTextValuesAreShownOrReported) {
    setValue(kRun, "Blank", "");
    fs::path store = platform::registryStorePath();
    std::string text = orvtest::readFile(store);
    // Appends a dword line straight into the store file, bypassing RegistryKey, to produce a value
    // that is not a string.
    std::ofstream(store, std::ios::app) << "\"Number\"=dword:00000001\n";
    std::vector<std::string> warnings;
    auto s = settings();
    auto entries = startup::listStartupItems(s, {}, &warnings);
    // The empty string value still lists, starred, while the dword becomes a single warning naming
    // it instead of an entry.
    EXPECT_EQ(summary(entries), (std::vector<std::string>{"4 1 *Blank"}));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("Number"), std::string::npos);
}

TEST_F(Listing, UserUnitsAreListedReadOnly) {
    fs::path units = startup::userUnitFolder();
    writeIn(units, "sync.service",
            "[Service]\nExecStart=/usr/bin/sync-daemon\n[Install]\nWantedBy=default.target\n");
    writeIn(units, "idle.service",
            "[Service]\nExecStart=/usr/bin/idle\n[Install]\nWantedBy=default.target\n");
    // Without an [Install] section this unit is not listed at all.
    writeIn(units, "helper.service", "[Service]\nExecStart=/usr/bin/helper\n");
    fs::create_directories(units / "default.target.wants");
    // Only the unit linked into default.target.wants lists as enabled. idle.service has WantedBy
    // but no link, so it lists as state 2.
    fs::create_symlink(units / "sync.service", units / "default.target.wants" / "sync.service");

    auto entries = list();
    EXPECT_EQ(summary(entries), (std::vector<std::string>{"7 1 sync.service", "7 2 idle.service"}));
    EXPECT_EQ(entry(entries, "sync.service", EntryType::UserUnit).command, "/usr/bin/sync-daemon");
    // Units are read-only here, so disable is refused.
    EXPECT_FALSE(startup::disableEntry(entry(entries, "sync.service", EntryType::UserUnit)));
}

TEST_F(Listing, SystrayUnderTheMachineRunKeyIsProtected) {
    setValue(kRun, "SysTray", "C:\\WINDOWS\\SYSTEM\\SysTray.Exe", RegistryHive::LocalMachine);
    // Protection ignores the case, the folder and the quotes and arguments around the program.
    // Only the machine Run group is protected, as UserTray shows.
    setValue(kRun, "Other", "\"C:\\Program Files\\systray.exe\" /s", RegistryHive::LocalMachine);
    setValue(kRun, "UserTray", "systray.exe");
    auto entries = list();
    for (auto* caption : {"SysTray", "Other"}) {
        StartupEntry& e = entry(entries, caption, EntryType::MachineRun);
        EXPECT_TRUE(startup::isProtected(e)) << caption;
        EXPECT_FALSE(startup::packEntry(e));
        // A refused pack leaves the state at enabled.
        EXPECT_EQ(e.state, startup::StateEnabled);
    }
    EXPECT_FALSE(startup::isProtected(entry(entries, "UserTray", EntryType::UserRun)));
}

// A packed entry lists as packed until the system restarts; the first listing after it marks it tested.
TEST_F(Listing, PackedEntriesAreTestedByARestart) {
    list(); // this session's first listing
    // Written after the session's first listing, so that listing could not mark it tested.
    setValue(std::string(kRun) + "X", "Old", "old.exe");
    EXPECT_EQ(summary(list()), (std::vector<std::string>{"4 3 Old"}));
    restart();
    EXPECT_EQ(summary(list()), (std::vector<std::string>{"4 4 Old"}));
    EXPECT_EQ(summary(list()), (std::vector<std::string>{"4 4 Old"})) << "the record keeps it tested";
    // The record key is the type digit followed by the caption, and it holds the command that was
    // tested.
    EXPECT_EQ(settings().value(startup::kRemovalsSection, "4Old"), "old.exe");
    // A command changed behind our back is no longer the tested one.
    setValue(std::string(kRun) + "X", "Old", "changed.exe");
    EXPECT_EQ(summary(list()), (std::vector<std::string>{"4 3 Old"}));
}

} // namespace
} // namespace startuptest
