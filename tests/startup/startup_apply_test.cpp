/*
 * Exercises applyChanges through the StartupTest fixture: each test seeds registry values, WIN.INI
 * lines or folder files, lists them, sets a wanted state with change, applies, and reads every
 * place back. A disabled registry entry lives in the key named with a "-" suffix and a packed one
 * in the key with an "X" suffix. WIN.INI Run parts move to NoRun, and folder files move to
 * disabledFolder or removals. A summary string reads as type digit, state digit and caption, and
 * these tests show states 1 enabled, 2 disabled, 3 packed and 4 packed after a restart, which must
 * come between packing and removal.
 */
#include "startup_fixture.h"

#include "platform/paths.h"
#include "platform/profile.h"
#include "startup/startup_removed.h"

#include <fstream>

namespace startuptest {
namespace {

using platform::RegistryHive;
using platform::RegistryKey;
using Apply = StartupTest;

// Reads a value from the user Run key or from the sibling key named by adding suffix. A missing
// key gives nullopt, just as a missing value does.
std::optional<std::string> runValue(const std::string& suffix, const std::string& name) {
    auto key = RegistryKey::open(RegistryHive::CurrentUser, std::string(kRun) + suffix);
    return key ? key->readString(name) : std::nullopt;
}

TEST_F(Apply, RegistryEntriesMoveBetweenTheirKeys) {
    setValue(kRun, "Tool", "tool.exe");
    auto entries = list();
    change(entry(entries, "Tool", EntryType::UserRun), startup::StateDisabled);
    EXPECT_EQ(apply(entries).failures(), 0);
    EXPECT_EQ(runValue("", "Tool"), std::nullopt);
    // Disabling moves the value, unchanged, into the "-" sibling of the Run key.
    EXPECT_EQ(runValue("-", "Tool"), "tool.exe");

    entries = list();
    change(entry(entries, "Tool", EntryType::UserRun), startup::StateEnabled);
    EXPECT_EQ(apply(entries).failures(), 0);
    EXPECT_EQ(runValue("", "Tool"), "tool.exe");
    EXPECT_FALSE(RegistryKey::open(RegistryHive::CurrentUser, std::string(kRun) + "-"))
        << "the emptied companion key goes";
}

// A companion place that already holds the name keeps it: the moved entry takes a free name.
TEST_F(Apply, AnEntryOfTheSameNameIsNeverOverwritten) {
    // Both Run and its "-" sibling hold Tool, and both folders hold x.sh, so disabling the enabled
    // copies finds the name taken. The value becomes "Tool (2)" and the file becomes "x (2).sh",
    // with the number placed before the extension.
    setValue(kRun, "Tool", "new.exe");
    setValue(std::string(kRun) + "-", "Tool", "old.exe");
    writeIn(autostart(), "x.sh", "new");
    writeIn(disabledFolder(), "x.sh", "old");
    auto entries = list();
    // The enabled ones come first in the list; their disabled namesakes are flagged duplicates.
    change(entries[startup::findEntries(entries, "Tool")[0]], startup::StateDisabled);
    change(entries[startup::findEntries(entries, "*x.sh")[0]], startup::StateDisabled);
    auto report = apply(entries);
    EXPECT_EQ(report.failures(), 0);
    EXPECT_EQ(runValue("-", "Tool"), "old.exe");
    EXPECT_EQ(runValue("-", "Tool (2)"), "new.exe");
    EXPECT_EQ(orvtest::readFile(disabledFolder() / "x.sh"), "old");
    EXPECT_EQ(orvtest::readFile(disabledFolder() / "x (2).sh"), "new");
    // The first result reports the free name that was taken.
    EXPECT_NE(report.results[0].message.find("Tool (2)"), std::string::npos);
}

// WIN.INI lists are compared part by part: a command that is part of a longer one stays.
TEST_F(Apply, WinIniPartsAreMatchedWhole) {
    // The list mixes a space after a semicolon with none. Disabling a.exe takes out only the part
    // equal to it, keeps aa.exe, and rewrites the rest as "aa.exe;b.exe". Enabling then appends it
    // at the end, giving "aa.exe;b.exe;a.exe".
    platform::writeProfileString("windows", "Run", "aa.exe; a.exe;b.exe");
    auto entries = list();
    change(entry(entries, "a.exe", EntryType::IniRun), startup::StateDisabled);
    EXPECT_EQ(apply(entries).failures(), 0);
    EXPECT_EQ(platform::readProfileString("windows", "Run"), "aa.exe;b.exe");
    EXPECT_EQ(platform::readProfileString("windows", "NoRun"), "a.exe");

    entries = list();
    change(entry(entries, "a.exe", EntryType::IniRun), startup::StateEnabled);
    EXPECT_EQ(apply(entries).failures(), 0);
    EXPECT_EQ(platform::readProfileString("windows", "Run"), "aa.exe;b.exe;a.exe");
    EXPECT_EQ(platform::readProfileString("windows", "NoRun"), std::nullopt) << "an empty companion key goes";
}

// A place changed behind the list's back is reported; the other changes still happen.
TEST_F(Apply, ChangesMadeMeanwhileAreReportedAndTheRestApplied) {
    setValue(kRun, "Gone", "gone.exe");
    setValue(kRun, "Stays", "stays.exe");
    platform::writeProfileString("windows", "Load", "load.exe");
    writeIn(autostart(), "vanish.desktop", desktop("v"));
    auto entries = list();
    for (auto& e : entries)
        change(e, startup::StateDisabled);
    // Three of the four listed places change after listing: the Gone value is deleted, Load gets
    // another command and the desktop file is removed.
    RegistryKey::open(RegistryHive::CurrentUser, kRun)->deleteValue("Gone");
    platform::writeProfileString("windows", "Load", "other.exe");
    fs::remove(autostart() / "vanish.desktop");

    auto report = apply(entries);
    // The results come as WIN.INI Load, Gone, Stays and then the folder file, and only Stays
    // succeeds.
    ASSERT_EQ(report.results.size(), 4u);
    EXPECT_EQ(report.failures(), 3);
    EXPECT_EQ(
        report.results[0].message,
        "The WIN.INI Load= entry does not contain the command \"load.exe\". WIN.INI must have been modified "
        "while Startup Manager was running.");
    EXPECT_EQ(report.results[1].message,
              "The HKEY_CURRENT_USER\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run key does notcontain "
              "a value "
              "named Gone. The Registry must have been modified while Startup Manager was running.");
    EXPECT_TRUE(report.results[2].ok);
    EXPECT_EQ(runValue("-", "Stays"), "stays.exe");
    EXPECT_NE(report.results[3].message.find("does not exist"), std::string::npos);
    // The failed WIN.INI change leaves the other command as it was.
    EXPECT_EQ(platform::readProfileString("windows", "Load"), "other.exe");
}

// A system entry is disabled through a user copy that keeps its lines; enabling takes the copy back.
TEST_F(Apply, SystemEntriesChangeThroughAUserCopy) {
    // The system file gets an extra phase line, so the test can see that the user copy keeps every
    // line of it.
    std::string text = desktop("daemon --quiet", "X-GNOME-Autostart-Phase=Initialization\n");
    writeIn(common(), "daemon.desktop", text);
    auto entries = list();
    change(entry(entries, "daemon", EntryType::CommonFolder), startup::StateDisabled);
    EXPECT_EQ(apply(entries).failures(), 0);
    EXPECT_EQ(orvtest::readFile(common() / "daemon.desktop"), text);
    std::string copy = orvtest::readFile(autostart() / "daemon.desktop");
    // The copy begins with the system text byte for byte and adds Hidden=true after it. The
    // summary shows the entry as type 6, state 2.
    EXPECT_EQ(copy.substr(0, text.size()), text);
    EXPECT_NE(copy.find("Hidden=true"), std::string::npos);
    EXPECT_EQ(summary(list()), (std::vector<std::string>{"6 2 daemon"}));

    entries = list();
    change(entry(entries, "daemon", EntryType::CommonFolder), startup::StateEnabled);
    EXPECT_EQ(apply(entries).failures(), 0);
    // Enabling deletes the user copy, and the entry is back to state 1.
    EXPECT_FALSE(fs::exists(autostart() / "daemon.desktop"));
    EXPECT_EQ(summary(list()), (std::vector<std::string>{"6 1 daemon"}));
}

// A user's own override of a system entry survives disabling and enabling it.
TEST_F(Apply, AUserOverrideIsKeptThroughDisableAndEnable) {
    writeIn(common(), "daemon.desktop", desktop("daemon"));
    // The user file already overrides the system entry with its own command and Hidden=false.
    // Disabling and then enabling must leave those bytes exactly as they were.
    std::string own = desktop("daemon --my-flag", "Hidden=false\n");
    writeIn(autostart(), "daemon.desktop", own);
    auto entries = list();
    change(entry(entries, "daemon", EntryType::CommonFolder), startup::StateDisabled);
    EXPECT_EQ(apply(entries).failures(), 0);
    entries = list();
    change(entry(entries, "daemon", EntryType::CommonFolder), startup::StateEnabled);
    EXPECT_EQ(apply(entries).failures(), 0);
    EXPECT_EQ(orvtest::readFile(autostart() / "daemon.desktop"), own);
}

// Pack, restart, remove and restore: the entry comes back where it was removed from.
TEST_F(Apply, RemovedEntriesCanBeRestored) {
    setValue(kRun, "Reg", "reg.exe");
    writeIn(autostart(), "own.desktop", desktop("own"));
    writeIn(common(), "sys.desktop", desktop("sys"));
    list();
    auto entries = list();
    for (auto& e : entries)
        change(e, startup::StatePacked);
    auto report = apply(entries);
    EXPECT_EQ(report.failures(), 0);
    // newlyPacked counts the three entries packed by this apply.
    EXPECT_EQ(report.newlyPacked, 3);
    // The packed entries show state 3 in this order: Reg as type 4, sys as 6 and own as 5.
    EXPECT_EQ(summary(list()), (std::vector<std::string>{"4 3 Reg", "6 3 sys", "5 3 own"}));
    EXPECT_FALSE(startup::markForRemoval(entries[0])) << "not before a restart";

    restart();
    entries = list();
    // After the restart the same entries show state 4 and can be marked for removal.
    EXPECT_EQ(summary(entries), (std::vector<std::string>{"4 4 Reg", "6 4 sys", "5 4 own"}));
    for (auto& e : entries)
        change(e, startup::StateRemove);
    EXPECT_EQ(startup::countMarkedForRemoval(entries), 3);
    EXPECT_EQ(apply(entries).failures(), 0);
    // The system file cannot go; its user copy keeps it from starting.
    EXPECT_EQ(summary(list()), (std::vector<std::string>{"6 2 sys"}));
    // Each removal leaves a record for restoring, and the user file goes to the Trash under the
    // home folder rather than being deleted.
    EXPECT_EQ(startup::removedRecords().size(), 3u);
    EXPECT_TRUE(fs::exists(sandbox.home() / ".local/share/Trash/files/own.desktop"));

    for (auto* caption : {"Reg", "own", "sys"}) {
        // Passing -1 as the type digit still finds each record by its caption.
        platform::Status restored = startup::restoreRemoved(caption, -1);
        EXPECT_TRUE(restored) << restored.failure().message;
    }
    // Each entry comes back packed, in state 3, and its record is used up, so a second restore of
    // Reg fails.
    EXPECT_EQ(summary(list()), (std::vector<std::string>{"4 3 Reg", "6 3 sys", "5 3 own"}));
    EXPECT_TRUE(startup::removedRecords().empty());
    EXPECT_FALSE(startup::restoreRemoved("Reg", -1));
}

// The RunOnce keys of both hives are listed after their Run keys and are disabled, packed,
// removed and restored as the Run keys are, each in its own companion keys.
TEST_F(Apply, RunOnceEntriesAreShownChangedRemovedAndRestored) {
    const std::string runOnce = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
    auto valueIn = [&](RegistryHive hive, const std::string& suffix, const std::string& name) {
        auto key = RegistryKey::open(hive, runOnce + suffix);
        return key ? key->readString(name) : std::nullopt;
    };
    // Finish sits in the machine RunOnce key, Once in the user's, and Off in the user's "-"
    // sibling. The listing therefore shows Finish as type 9, and Once and Off as type 10 with Off
    // disabled.
    setValue(runOnce, "Finish", "setup.exe /finish", RegistryHive::LocalMachine);
    setValue(kRun, "Tray", "tray.exe");
    setValue(runOnce, "Once", "once.exe");
    setValue(runOnce + "-", "Off", "off.exe");
    auto entries = list();
    EXPECT_EQ(summary(entries),
              (std::vector<std::string>{"9 1 Finish", "4 1 Tray", "10 1 Once", "10 2 Off"}));
    // rfind at position 0 checks that Off's location starts with the path of the user RunOnce "-"
    // key.
    EXPECT_EQ(entry(entries, "Off", EntryType::UserRunOnce)
                  .location.rfind("HKEY_CURRENT_USER\\" + runOnce + "-", 0),
              0u);

    change(entry(entries, "Once", EntryType::UserRunOnce), startup::StateDisabled);
    change(entry(entries, "Off", EntryType::UserRunOnce), startup::StateEnabled);
    change(entry(entries, "Finish", EntryType::MachineRunOnce), startup::StatePacked);
    EXPECT_EQ(apply(entries).failures(), 0);
    // Each change stays within its own hive's RunOnce keys: Once moves to "-", Off goes back to
    // RunOnce, and the packed Finish goes to the machine "X" key.
    EXPECT_EQ(valueIn(RegistryHive::CurrentUser, "-", "Once"), "once.exe");
    EXPECT_EQ(valueIn(RegistryHive::CurrentUser, "", "Off"), "off.exe");
    EXPECT_EQ(valueIn(RegistryHive::LocalMachine, "X", "Finish"), "setup.exe /finish");
    EXPECT_EQ(valueIn(RegistryHive::LocalMachine, "", "Finish"), std::nullopt);
    EXPECT_EQ(runValue("", "Tray"), "tray.exe") << "the Run key is another place";

    restart();
    entries = list();
    change(entry(entries, "Finish", EntryType::MachineRunOnce), startup::StateRemove);
    EXPECT_EQ(apply(entries).failures(), 0);
    // Removing the only packed value deletes the emptied machine "X" key, and Finish is no longer
    // listed.
    EXPECT_FALSE(RegistryKey::open(RegistryHive::LocalMachine, runOnce + "X"));
    EXPECT_TRUE(startup::findEntries(list(), "Finish").empty());

    platform::Status restored =
        startup::restoreRemoved("Finish", startup::typeDigit(EntryType::MachineRunOnce));
    ASSERT_TRUE(restored) << restored.failure().message;
    // Restoring by the MachineRunOnce type digit puts Finish back, packed, in that "X" key.
    EXPECT_EQ(valueIn(RegistryHive::LocalMachine, "X", "Finish"), "setup.exe /finish");
}

#ifdef _WIN32
// Windows shadows nothing: the all-users Startup folder's entries move between that
// folder's own siblings, which takes the rights to change it. A change the system
// refuses is reported with its reason and leaves the entry where it was.
TEST_F(Apply, AllUsersStartupEntriesMoveBetweenTheirOwnFolders) {
    // The disabled and removals siblings sit beside the all-users Startup folder.
    const fs::path commonDisabled = common().parent_path() / startup::kDisabledFolderName;
    const fs::path commonRemovals = common().parent_path() / startup::kRemovalsFolderName;
    writeIn(common(), "tool.bat", "@echo tool");
    auto entries = list();
    EXPECT_EQ(summary(entries), std::vector<std::string>{"6 1 *tool.bat"});
    EXPECT_FALSE(entry(entries, "*tool.bat", EntryType::CommonFolder).readOnly);
    {
        std::ifstream held(common() / "tool.bat"); // open without leave to delete or rename it
        change(entry(entries, "*tool.bat", EntryType::CommonFolder), startup::StateDisabled);
        auto report = apply(entries);
        ASSERT_EQ(report.results.size(), 1u);
        // While the file is held open the move fails, and the message names the file's path.
        EXPECT_FALSE(report.results[0].ok);
        EXPECT_NE(report.results[0].message.find((common() / "tool.bat").string()), std::string::npos)
            << report.results[0].message;
    }
    // The failed change leaves the entry enabled where it was.
    EXPECT_EQ(summary(list()), std::vector<std::string>{"6 1 *tool.bat"});
    EXPECT_FALSE(fs::exists(commonDisabled)) << "the sibling made for the change that failed goes again";

    entries = list();
    change(entry(entries, "*tool.bat", EntryType::CommonFolder), startup::StateDisabled);
    EXPECT_EQ(apply(entries).failures(), 0);
    EXPECT_EQ(orvtest::readFile(commonDisabled / "tool.bat"), "@echo tool");
    EXPECT_FALSE(fs::exists(disabledFolder())) << "the user's folders are another place";
    entries = list();
    EXPECT_EQ(summary(entries), std::vector<std::string>{"6 2 *tool.bat"});

    change(entry(entries, "*tool.bat", EntryType::CommonFolder), startup::StatePacked);
    EXPECT_EQ(apply(entries).failures(), 0);
    // Packing moves the file from the disabled sibling into the removals sibling.
    EXPECT_TRUE(fs::exists(commonRemovals / "tool.bat"));
    EXPECT_FALSE(fs::exists(commonDisabled)) << "an emptied sibling goes";
    restart();
    entries = list();
    change(entry(entries, "*tool.bat", EntryType::CommonFolder), startup::StateRemove);
    EXPECT_EQ(apply(entries).failures(), 0);
    EXPECT_FALSE(fs::exists(commonRemovals / "tool.bat"));

    platform::Status restored =
        startup::restoreRemoved("*tool.bat", startup::typeDigit(EntryType::CommonFolder));
    ASSERT_TRUE(restored) << restored.failure().message;
    // The restored file is back in the removals sibling, packed.
    EXPECT_EQ(orvtest::readFile(commonRemovals / "tool.bat"), "@echo tool");
}
#endif

// A file name beyond one code page and beyond 16 bits stays the entry's own through
// every change: listed, moved, packed, removed with a copy kept, and restored.
TEST_F(Apply, AFolderEntryNamedBeyondOneCodePageKeepsItsName) {
    const std::string name = "caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80.bat";
    const std::string caption = "*" + name;
    // The name is turned into a path with pathFromUtf8, and the listed path is compared through
    // utf8Of, so the check does not depend on the platform's native path encoding.
    const fs::path file = platform::pathFromUtf8(name);
    writeIn(autostart(), name, "@echo tool");
    auto entries = list();
    EXPECT_EQ(entry(entries, caption, EntryType::UserFolder).path, platform::utf8Of(autostart() / file));
    change(entry(entries, caption, EntryType::UserFolder), startup::StateDisabled);
    EXPECT_EQ(apply(entries).failures(), 0);
    EXPECT_EQ(orvtest::readFile(disabledFolder() / file), "@echo tool");

    entries = list();
    change(entry(entries, caption, EntryType::UserFolder), startup::StatePacked);
    EXPECT_EQ(apply(entries).failures(), 0);
    // Each step is checked by reading the file's bytes under the same name in the next folder.
    EXPECT_EQ(orvtest::readFile(removals() / file), "@echo tool");
    restart();
    entries = list();
    change(entry(entries, caption, EntryType::UserFolder), startup::StateRemove);
    EXPECT_EQ(apply(entries).failures(), 0);
    EXPECT_FALSE(fs::exists(removals() / file));

    platform::Status restored = startup::restoreRemoved(caption, startup::typeDigit(EntryType::UserFolder));
    ASSERT_TRUE(restored) << restored.failure().message;
    EXPECT_EQ(orvtest::readFile(removals() / file), "@echo tool");
}

// Re-enabling a tested entry drops its Removals record.
TEST_F(Apply, EnablingATestedEntryPrunesItsRecord) {
    // A value already in the "X" key when the list is made gets a Removals record keyed by type
    // digit 4 and the caption, and the record holds its command.
    setValue(std::string(kRun) + "X", "Old", "old.exe");
    auto entries = list();
    ASSERT_EQ(settings().value(startup::kRemovalsSection, "4Old"), "old.exe");
    change(entry(entries, "Old", EntryType::UserRun), startup::StateEnabled);
    EXPECT_EQ(apply(entries).failures(), 0);
    // Enabling moves the value back to Run, drops the record and deletes the emptied "X" key.
    EXPECT_EQ(settings().value(startup::kRemovalsSection, "4Old"), std::nullopt);
    EXPECT_EQ(runValue("", "Old"), "old.exe");
    EXPECT_FALSE(RegistryKey::open(RegistryHive::CurrentUser, std::string(kRun) + "X"));
}

// Apply merges a flagged copy only when its command is the same as the entry that stays.
TEST_F(Apply, IdenticalDuplicatesAreMergedAfterABackup) {
    // Added in name order: the registry on Windows may list values by name, the emulated one as added.
    setValue(kRun, "Diff", "one.exe");
    setValue(std::string(kRun) + "-", "Diff", "two.exe");
    setValue(kRun, "Same", "same.exe");
    setValue(std::string(kRun) + "-", "Same", "same.exe");
    auto entries = list();
    // Diff's two copies have different commands while Same's are equal, so an apply with no state
    // changes yields one result, the merge of Same.
    auto report = apply(entries);
    ASSERT_EQ(report.results.size(), 1u);
    EXPECT_TRUE(report.results[0].ok);
    // The merged "-" copy of Same is gone, and Diff's stays, listed as "Diff (duplicate)".
    // restoreRemoved with type digit 4 brings the merged copy back, which shows a backup was kept.
    EXPECT_EQ(runValue("-", "Same"), std::nullopt);
    EXPECT_EQ(runValue("-", "Diff"), "two.exe");
    EXPECT_EQ(summary(list()), (std::vector<std::string>{"4 1 Diff", "4 1 Same", "4 2 Diff (duplicate)"}));
    platform::Status restored = startup::restoreRemoved("Same", 4);
    EXPECT_TRUE(restored) << restored.failure().message;
    EXPECT_EQ(runValue("-", "Same"), "same.exe");
}

// Cancelled after the first change: the rest stay where they were, each reported as not made, and no copy is
// merged.
TEST_F(Apply, ACancelledApplyStopsBetweenChangesAndSaysWhatItDidNotDo) {
    setValue(kRun, "One", "one.exe");
    setValue(kRun, "Two", "two.exe");
    setValue(kRun, "Same", "same.exe");
    setValue(std::string(kRun) + "-", "Same", "same.exe");
    auto entries = list();
    change(entry(entries, "One", EntryType::UserRun), startup::StateDisabled);
    change(entry(entries, "Two", EntryType::UserRun), startup::StateDisabled);
    std::atomic<bool> cancel{false};
    int started = 0;
    startup::StartupSettings s = settings();
    // The callback runs before each change and sets cancel on its second call. The first change is
    // therefore made, and the second is reported as cancelled and not made.
    auto report = startup::applyChanges(
        entries, s, [&](const StartupEntry&) { cancel = ++started == 2; }, &cancel);
    ASSERT_EQ(report.results.size(), 2u);
    EXPECT_TRUE(report.results[0].ok);
    EXPECT_FALSE(report.results[1].ok);
    EXPECT_NE(report.results[1].message.find("cancelled"), std::string::npos);
    EXPECT_EQ(report.failures(), 1);
    // The test does not assume which of One and Two goes first; it takes the captions from the
    // report.
    const std::string done = report.results[0].caption, notDone = report.results[1].caption;
    ASSERT_NE(done, notDone);
    EXPECT_TRUE(runValue("-", done));
    EXPECT_FALSE(runValue("", done));
    EXPECT_TRUE(runValue("", notDone));
    EXPECT_FALSE(runValue("-", notDone));
    // No merge happens after a cancel, so the Same duplicate keeps its "-" copy.
    EXPECT_EQ(runValue("-", "Same"), "same.exe");
}

TEST_F(Apply, MessagesCountTheirItems) {
    // Each message chooses singular or plural wording from the count and puts the number in its
    // text.
    EXPECT_EQ(startup::packedInformation(1).rfind(
                  "1 startup item has been \"packed\" for removal.\r\n\r\nAfter", 0),
              0u);
    EXPECT_NE(startup::packedInformation(2).find("2 startup items have been"), std::string::npos);
    EXPECT_NE(startup::permanentRemovalWarning(1).find(
                  "If you remove this item, you will not be able to restore it "),
              std::string::npos);
    EXPECT_NE(startup::permanentRemovalWarning(3).find("3 startup items for permanent removal"),
              std::string::npos);
}

} // namespace
} // namespace startuptest
