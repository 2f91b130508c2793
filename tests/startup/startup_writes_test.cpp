// What the Startup Manager writes: only the entry file it listed, never through
// a link, never a system file, with the entry's mode kept and its own records private.
#include "startup_fixture.h"

#include "shell/data_folders.h"
#include "startup/startup_removed.h"
#include "startup/startup_settings.h"
#include "support/isolation.h"

#include <sys/stat.h>

#include <cstdio>

namespace startuptest {
namespace {

unsigned modeOf(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

bool isPlainFile(const fs::path& path) {
    return fs::is_regular_file(fs::symlink_status(path));
}

class Writes : public StartupTest {
protected:
    // An autostart entry that is a link to the application menu's entry: disabling
    // it replaces the link by a hidden copy; the menu entry is not touched, even
    // when it cannot be written. Returns the number of faults (for a forked child).
    int disableLinkedEntry(bool readOnlyTarget) {
        fs::path menu = sandbox.home() / ".local/share/applications";
        fs::path target = menu / "x.desktop";
        fs::path link = autostart() / "x.desktop";
        const std::string text = desktop("x --start");
        writeIn(menu, "x.desktop", text);
        fs::create_directories(autostart());
        fs::create_symlink(target, link);
        if (readOnlyTarget && (::chmod(target.c_str(), 0444) != 0 || ::chmod(menu.c_str(), 0555) != 0))
            return 100;

        auto entries = list();
        auto found = startup::findEntries(entries, "x", startup::typeDigit(EntryType::UserFolder));
        if (found.size() != 1 || !startup::disableEntry(entries[found.front()])) return 101;
        int faults = 0;
        for (const auto& r : apply(entries).results)
            if (!r.ok) {
                std::fprintf(stderr, "failed: %s\n", r.message.c_str());
                ++faults;
            }
        if (orvtest::readFile(target) != text) {
            std::fprintf(stderr, "the menu entry was written:\n%s", orvtest::readFile(target).c_str());
            ++faults;
        }
        if (!isPlainFile(link) || orvtest::readFile(link).find("Hidden=true") == std::string::npos) {
            std::fprintf(stderr, "the autostart entry is not a hidden plain file\n");
            ++faults;
        }
        return faults;
    }

    // Packs, restarts and removes the 0600 entry "secret" (record "removed 1").
    void removeSecretEntry() {
        writeIn(autostart(), "secret.desktop", desktop("sync --token=s3cr3t"));
        fs::permissions(autostart() / "secret.desktop", fs::perms::owner_read | fs::perms::owner_write);
        auto entries = list();
        change(entry(entries, "secret", EntryType::UserFolder), startup::StatePacked);
        ASSERT_EQ(apply(entries).failures(), 0);
        restart();
        entries = list();
        change(entry(entries, "secret", EntryType::UserFolder), startup::StateRemove);
        ASSERT_EQ(apply(entries).failures(), 0);
    }
};

TEST_F(Writes, DisablingALinkedEntryReplacesTheLinkAndLeavesItsTarget) {
    EXPECT_EQ(disableLinkedEntry(false), 0);
}

// A read-only menu entry (root would write it anyway, so as a normal user).
TEST_F(Writes, ALinkedEntryWithAReadOnlyTargetCanBeDisabled) {
    orvtest::Isolation how;
    how.asUser = true;
    how.asUserOwning = {sandbox.root()};
    ORV_RUN_ISOLATED(how, nullptr, [&] { return disableLinkedEntry(true); });
}

// A move the system refuses (the entry's folder cannot be written) leaves the entry
// where it was and takes away the folder made for it (as a normal user: root could move it).
TEST_F(Writes, AFailedMoveTakesAwayTheFolderMadeForIt) {
    orvtest::Isolation how;
    how.asUser = true;
    how.asUserOwning = {sandbox.root()};
    ORV_RUN_ISOLATED(how, nullptr, [&] {
        writeIn(autostart(), "x.sh", "run x");
        if (::chmod(autostart().c_str(), 0555) != 0) return 100;
        auto entries = list();
        auto found = startup::findEntries(entries, "*x.sh", startup::typeDigit(EntryType::UserFolder));
        if (found.size() != 1 || !startup::disableEntry(entries[found.front()])) return 101;
        int faults = 0;
        auto report = apply(entries);
        if (report.results.size() != 1 || report.results[0].ok) {
            std::fprintf(stderr, "the move was not reported as failed\n");
            ++faults;
        }
        if (fs::exists(disabledFolder())) {
            std::fprintf(stderr, "%s is left behind\n", disabledFolder().c_str());
            ++faults;
        }
        if (orvtest::readFile(autostart() / "x.sh") != "run x") {
            std::fprintf(stderr, "the entry is not where it was\n");
            ++faults;
        }
        return faults;
    });
}

// A valid system entry without Exec (started over D-Bus) is disabled or packed
// through user copies; the system file stays where it is, unchanged.
TEST_F(Writes, AnExecLessSystemEntryIsNeverMoved) {
    const std::string text = "[Desktop Entry]\nType=Application\nName=Portal\nDBusActivatable=true\n";
    for (int state : {startup::StateDisabled, startup::StatePacked}) {
        SCOPED_TRACE(state);
        fs::remove_all(autostart());
        fs::remove_all(removals());
        writeIn(common(), "portal.desktop", text);
        auto entries = list();
        auto found = startup::findEntries(entries, "*portal.desktop");
        ASSERT_EQ(found.size(), 1u);
        change(entries[found.front()], state);
        auto report = apply(entries);
        ASSERT_EQ(report.results.size(), 1u);
        EXPECT_TRUE(report.results[0].ok) << report.results[0].message;
        EXPECT_EQ(orvtest::readFile(common() / "portal.desktop"), text);
        EXPECT_NE(orvtest::readFile(autostart() / "portal.desktop").find("Hidden=true"), std::string::npos);
        EXPECT_EQ(orvtest::readFile(removals() / "portal.desktop"),
                  state == startup::StatePacked ? text : "");
        EXPECT_FALSE(fs::exists(disabledFolder() / "portal.desktop"));
    }
}

TEST_F(Writes, RemoveAndRestoreKeepTheEntryPrivate) {
    ASSERT_NO_FATAL_FAILURE(removeSecretEntry());

    fs::path system = shell::dataFolder(shell::DataFolder::System);
    fs::path copies = system / "Startup Removed";
    auto records = startup::removedRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(fs::path(records[0].backup).parent_path(), copies);
    EXPECT_EQ(modeOf(records[0].backup), 0600u);
    EXPECT_EQ(modeOf(startup::removedRecordsPath()), 0600u);
    EXPECT_EQ(modeOf(startup::StartupSettings::defaultPath()), 0600u);
    for (const fs::path& folder : {system.parent_path(), system, copies})
        EXPECT_EQ(modeOf(folder), 0700u) << folder;

    platform::Status restored = startup::restoreRemoved("secret", -1);
    ASSERT_TRUE(restored) << restored.failure().message;
    EXPECT_EQ(modeOf(removals() / "secret.desktop"), 0600u);
    EXPECT_FALSE(fs::exists(records[0].backup));
}

// Restore reads and deletes only a copy inside its own folder, whatever the
// record's Backup= says; the record stays for a later try.
TEST_F(Writes, RestoreTouchesOnlyCopiesInsideItsFolder) {
    ASSERT_NO_FATAL_FAILURE(removeSecretEntry());
    const std::string kept = startup::removedRecords().at(0).backup;
    const fs::path copies = fs::path(kept).parent_path();

    fs::path victim = sandbox.writeFile("Documents/report.docx", "precious");
    fs::create_symlink(victim, copies / "link.desktop");
    const std::string cases[] = {
        victim.string(),                                 // another folder
        (copies / ".." / ".." / "report.docx").string(), // climbing out
        "../../../home/work/Documents/report.docx",      // relative
        (copies / "link.desktop").string(),              // a link inside
        (copies / "..").string(),                        // the folder's parent
    };
    auto setBackup = [](const std::string& value) {
        auto records = startup::StartupSettings::load(startup::removedRecordsPath());
        records.setValue("removed 1", "Backup", value);
        ASSERT_TRUE(records.save());
    };
    for (const std::string& backup : cases) {
        SCOPED_TRACE(backup);
        setBackup(backup);
        platform::Status restored = startup::restoreRemoved("secret", -1);
        ASSERT_FALSE(restored);
        EXPECT_FALSE(restored.failure().message.empty());
        EXPECT_EQ(orvtest::readFile(victim), "precious");
        EXPECT_FALSE(fs::exists(removals() / "secret.desktop"));
        EXPECT_EQ(startup::removedRecords().size(), 1u);
    }
    EXPECT_TRUE(fs::is_symlink(copies / "link.desktop"));

    setBackup(kept);
    platform::Status restored = startup::restoreRemoved("secret", -1);
    EXPECT_TRUE(restored) << restored.failure().message;
    EXPECT_NE(orvtest::readFile(removals() / "secret.desktop").find("s3cr3t"), std::string::npos);
}

// An entry swapped for a link to a document between the listing and Apply is
// left alone, and the reason says so.
TEST_F(Writes, AnEntryReplacedAfterTheListingIsLeftAlone) {
    writeIn(autostart(), "tool.sh", "#!/bin/sh\n");
    fs::path document = sandbox.writeFile("Documents/report.docx", "precious");
    auto entries = list();
    change(entry(entries, "*tool.sh", EntryType::UserFolder), startup::StateDisabled);
    fs::remove(autostart() / "tool.sh");
    fs::create_symlink(document, autostart() / "tool.sh");
    auto report = apply(entries);
    ASSERT_EQ(report.results.size(), 1u);
    EXPECT_FALSE(report.results[0].ok);
    EXPECT_NE(report.results[0].message.find("is left alone"), std::string::npos)
        << report.results[0].message;
    EXPECT_TRUE(fs::is_symlink(autostart() / "tool.sh"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(disabledFolder() / "tool.sh")));
    EXPECT_EQ(orvtest::readFile(document), "precious");
}

} // namespace
} // namespace startuptest
