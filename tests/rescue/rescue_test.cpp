// The Rescue folder, new archives and restore, on real files in a sandbox.
#include "components/zip/zip_failure.h"
#include "components/zip/zip_master.h"
#include "rescue/new_archive.h"
#include "rescue/rescue_folder.h"
#include "rescue/restore.h"
#include "support/raw_zip.h"
#include "support/sandbox.h"
#include "support/system.h"

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace rescue;

namespace {

// Sandbox fixture whose helpers write archives with writeNewArchive into the rescue folder and
// read them back with ZipMaster, so tests check what an archive really holds.
class RescueTest : public orvtest::SandboxTest {
protected:
    // The rescue folder as rescueFolder() reports it, or an empty path if it reports none; it is
    // asked anew on each call.
    fs::path folder() { return rescueFolder().valueOr({}); }
    // An archive holding the named files (written by us), then the files deleted.
    std::string backupOf(const std::vector<fs::path>& files) {
        std::vector<std::string> paths;
        for (const auto& f : files)
            paths.push_back(f.string());
        // Rescue mode may write under another name than b.rsc when that one is taken (see the "
        // (2)" test), so callers must use the returned archivePath, not the requested one.
        auto result = writeNewArchive(paths, (folder() / "b.rsc").string(), TargetMode::Rescue);
        // A failed write is reported but does not stop the helper, so the files are deleted either
        // way.
        EXPECT_TRUE(result.ok) << result.failure.message;
        // Deleting the originals leaves their places free, so a later restore can write them
        // without any conflict question.
        for (const auto& f : files)
            fs::remove(f);
        return result.archivePath;
    }
    static void setAge(const fs::path& path, std::chrono::hours age) {
        // Backdates the modification time by age from now, on the clock last_write_time uses; the
        // backup list and expiry go by this time.
        fs::last_write_time(path, fs::file_time_type::clock::now() - age);
    }
    // The stored names of an archive, one a line, as our reader lists them.
    static std::string namesIn(const std::string& archive) {
        zip::ZipMaster z;
        // setZipFileName returns an Error that is true on failure; returning its message instead
        // of a name list makes a mismatch show why the archive could not be read.
        if (zip::Error e = z.setZipFileName(archive)) return "cannot read: " + e.message;
        std::string names;
        for (const auto& e : z.entries())
            names += e.FileName + "\n";
        return names;
    }
};

// Observer that notes every target it is asked about and gives the same answer each time, Skip
// unless a test sets another; tests count the noted targets to see how often restore asked.
struct Recorder : RestoreObserver {
    ConflictAnswer answer = ConflictAnswer::Skip;
    std::vector<std::string> asked;
    ConflictAnswer conflict(const std::string& target) override {
        asked.push_back(target);
        return answer;
    }
};

TEST_F(RescueTest, FolderIsPrivateAndNamesCarryNoSeparators) {
    auto perms = fs::status(folder()).permissions();
    // Masking with perms::all and comparing to owner_all means read, write and search for the
    // owner and nothing at all for group and others (mode 0700).
    EXPECT_EQ(perms & fs::perms::all, fs::perms::owner_all);
    std::string name = backupBaseName(std::chrono::system_clock::now());
    // The base name is built from a time, so it must hold no path or drive separators; it ends in
    // ").rsc".
    EXPECT_EQ(name.find_first_of("/:\\"), std::string::npos) << name;
    EXPECT_TRUE(name.ends_with(").rsc")) << name;
}

TEST_F(RescueTest, TwoRescuesUnderOneNameGetTwoArchives) {
    auto a = sandbox.writeFile("a.txt", "first");
    auto b = sandbox.writeFile("b.txt", "second");
    std::string target = (folder() / "same.rsc").string();
    auto first = writeNewArchive({a.string()}, target, TargetMode::Rescue);
    auto second = writeNewArchive({b.string()}, target, TargetMode::Rescue);
    ASSERT_TRUE(first.ok && second.ok) << first.failure.message << second.failure.message;
    EXPECT_EQ(first.archivePath, target);
    // The second write finds same.rsc taken and inserts " (2)" before the extension rather than
    // overwriting it or failing.
    EXPECT_EQ(second.archivePath, (folder() / "same (2).rsc").string());
    EXPECT_EQ(first.heldCount(), 1u);
    EXPECT_EQ(second.heldCount(), 1u);
    // The first archive holds only a's stored name, so the second write did not append to it.
    EXPECT_EQ(namesIn(target), storedNameOf(a.string()) + "\n");
    // The unzip checks run only where unzip is present; -Z1 lists one stored name a line and -tq
    // tests every entry quietly, exiting 0 when all are sound.
    if (orvtest::peerCheck("unzip")) {
        std::string listing;
        EXPECT_EQ(orvtest::runCommand("unzip -Z1 '" + target + "'", &listing), 0);
        EXPECT_EQ(listing, storedNameOf(a.string()) + "\n");
        EXPECT_EQ(orvtest::runCommand("unzip -tq '" + second.archivePath + "' >/dev/null"), 0);
    }
    // Nothing but the two archives is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder()), fs::directory_iterator()), 2);
}

TEST_F(RescueTest, ReplacingAnArchiveWritesANewOneAndRefusesToZipItself) {
    auto old = sandbox.writeFile("old.txt", "old");
    auto fresh = sandbox.writeFile("new.txt", "new");
    std::string target = (sandbox.work() / "out.zip").string();
    ASSERT_TRUE(writeNewArchive({old.string()}, target, TargetMode::NewOnly).ok);
    // NewOnly never overwrites: with out.zip present it fails with errc::file_exists.
    auto refused = writeNewArchive({fresh.string()}, target, TargetMode::NewOnly);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.failure.code, std::errc::file_exists) << refused.failure.message;
    auto replaced = writeNewArchive({fresh.string()}, target, TargetMode::Replace);
    ASSERT_TRUE(replaced.ok) << replaced.failure.message;
    // Replace refuses when the target is also among the inputs, as the archive would have to hold
    // itself.
    auto again = writeNewArchive({fresh.string(), target}, target, TargetMode::Replace);
    EXPECT_FALSE(again.ok);
    EXPECT_NE(again.failure.message.find("one of the files"), std::string::npos) << again.failure.message;
    // The refused Replace left the archive of the earlier Replace as it was: only fresh's name,
    // and not old's.
    EXPECT_EQ(namesIn(target), storedNameOf(fresh.string()) + "\n") << "the old entry must not survive";
    if (orvtest::peerCheck("unzip")) {
        std::string listing;
        orvtest::runCommand("unzip -Z1 '" + target + "'", &listing);
        EXPECT_EQ(listing, storedNameOf(fresh.string()) + "\n") << "unzip's listing";
    }
}

TEST_F(RescueTest, AMissingFileIsNotHeldAndAMissingFolderWritesNothing) {
    auto a = sandbox.writeFile("a.txt", "a");
    // The missing gone.txt is reported as not held, yet the archive is still written with a's
    // entry and the result is ok.
    auto result = writeNewArchive({a.string(), (sandbox.work() / "gone.txt").string()},
                                  (folder() / "x.rsc").string(), TargetMode::Rescue);
    ASSERT_TRUE(result.ok);
    EXPECT_TRUE(result.files[0].held);
    EXPECT_FALSE(result.files[1].held);
    auto nowhere =
        writeNewArchive({a.string()}, (sandbox.work() / "no/such/x.zip").string(), TargetMode::NewOnly);
    EXPECT_FALSE(nowhere.ok);
    EXPECT_TRUE(nowhere.failure.code) << nowhere.failure.message;
    EXPECT_EQ(nowhere.failure.path, (sandbox.work() / "no/such").string());
}

TEST_F(RescueTest, SpaceCheckCountsTheNewBackup) {
    // An existing 1000-byte backup in the folder counts toward the limit.
    std::ofstream(folder() / "a.rsc") << std::string(1000, 'x');
    struct Case {
        int maxMB;
        std::uint64_t incoming;
        bool over;
    } cases[] = {{1, 0, false}, {1, 999000, true}, {1, 998999, false}, {50, 0, false}};
    for (const auto& c : cases) {
        auto check = CheckRescueDiskSpace(folder(), c.maxMB, c.incoming);
        EXPECT_EQ(check.overLimit, c.over) << c.maxMB << " MB, " << c.incoming;
        EXPECT_EQ(check.limit, static_cast<std::uint64_t>(c.maxMB) * 1000000);
    }
    // 10000 MB is 10,000,000,000 bytes, past 32 bits, so the limit must be computed in 64 bits.
    EXPECT_EQ(CheckRescueDiskSpace(folder(), 10000, 0).limit, 10000000000ULL);
    // An incoming size of half the 64-bit range is more than the disk can hold, so diskShort is
    // set.
    EXPECT_TRUE(CheckRescueDiskSpace(folder(), 10000, UINT64_MAX / 2).diskShort);
}

TEST_F(RescueTest, BackupsAreListedByTimeAndExpireByAge) {
    std::ofstream(folder() / "b-newer.rsc") << "x";
    std::ofstream(folder() / "a-older.rsc") << "x";
    std::ofstream(folder() / "c-oldest.rsc") << "x";
    std::ofstream(folder() / "notes.txt") << "x";
    // Ages: b-newer stays at now, a-older 29 days, c-oldest 31 days and an hour, notes.txt 400
    // days; the list is oldest first by this time, not by name, and holds only the .rsc files.
    setAge(folder() / "a-older.rsc", std::chrono::hours(24 * 29));
    setAge(folder() / "c-oldest.rsc", std::chrono::hours(24 * 31 + 1));
    setAge(folder() / "notes.txt", std::chrono::hours(24 * 400));
    auto list = listBackups(folder());
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].name, "c-oldest.rsc");
    EXPECT_EQ(list[1].name, "a-older.rsc");
    EXPECT_EQ(list[2].name, "b-newer.rsc");

    // With a 30-day limit only c-oldest is past it; a-older at 29 days stays, and notes.txt is no
    // backup whatever its age.
    auto expired = expireBackups(folder(), 30, std::chrono::system_clock::now());
    ASSERT_EQ(expired.size(), 1u);
    EXPECT_TRUE(expired[0].deleted);
    EXPECT_FALSE(fs::exists(folder() / "c-oldest.rsc"));
    EXPECT_TRUE(fs::exists(folder() / "notes.txt")) << "only backups expire";
    // With 0 days, today's backup stays and every older one goes.
    expireBackups(folder(), 0, std::chrono::system_clock::now());
    EXPECT_TRUE(fs::exists(folder() / "b-newer.rsc"));
    EXPECT_FALSE(fs::exists(folder() / "a-older.rsc"));
}

TEST_F(RescueTest, RestoreBringsFilesBackWithTheirTimes) {
    auto a = sandbox.writeFile("docs/a.txt", "alpha");
    auto b = sandbox.writeFile("docs/deep/b.txt", std::string(300000, 'b'));
    // Backdated by 100 hours, so a restored time that merely came out as now would fail the check
    // below.
    setAge(a, std::chrono::hours(100));
    auto when = fs::last_write_time(a);
    std::string archive = backupOf({a, b});
    // Removing the whole docs tree makes restore recreate docs and docs/deep as well as the files.
    fs::remove_all(sandbox.work() / "docs");

    Recorder observer;
    // No root: the system drive's, which the stored names (without a drive) came from.
    auto result = restoreBackup(archive, "", observer, true);
    ASSERT_TRUE(result.opened) << result.failure.message;
    EXPECT_EQ(result.count(EntryOutcome::Restored), 2);
    EXPECT_TRUE(result.complete());
    EXPECT_EQ(orvtest::readFile(a), "alpha");
    EXPECT_EQ(orvtest::readFile(b), std::string(300000, 'b'));
    // Zip stores times at two-second resolution, so the restored time may differ from the original
    // by up to two seconds.
    EXPECT_LE(std::chrono::abs(fs::last_write_time(a) - when), std::chrono::seconds(2));
    // Nothing of the temporary work is left beside the files.
    EXPECT_EQ(std::distance(fs::directory_iterator(sandbox.work() / "docs"), fs::directory_iterator()), 2);
}

TEST_F(RescueTest, RestoreNeverSilentlyReplacesADifferentFile) {
    auto a = sandbox.writeFile("a.txt", "backup");
    auto same = sandbox.writeFile("same.txt", "same");
    std::string archive = backupOf({a, same});
    // After the backup, a.txt gets other contents while same.txt gets the same ones, so only a.txt
    // is a differing file in the way.
    sandbox.writeFile("a.txt", "newer work");
    sandbox.writeFile("same.txt", "same");

    struct Case {
        bool unattended;
        ConflictAnswer answer;
        std::string inPlace;
        bool besideExists;
        bool complete;
    } cases[] = {
        {true, ConflictAnswer::Replace, "newer work", false, false},
        {false, ConflictAnswer::Skip, "newer work", false, false},
        {false, ConflictAnswer::KeepBoth, "newer work", true, true},
        {false, ConflictAnswer::Replace, "backup", false, true},
    };
    for (const auto& c : cases) {
        // Each case starts from the same state: a.txt holding the newer work and no a (2).txt left
        // by the KeepBoth case.
        sandbox.writeFile("a.txt", "newer work");
        fs::remove(sandbox.work() / "a (2).txt");
        Recorder observer;
        observer.answer = c.answer;
        auto result = restoreBackup(archive, "", observer, c.unattended);
        // Unattended, no answer is asked for, so a.txt keeps the newer work and the restore is
        // incomplete; attended, Skip also leaves it and is incomplete, KeepBoth writes a (2).txt
        // beside it and Replace overwrites it, both counting as complete.
        EXPECT_EQ(orvtest::readFile(a), c.inPlace);
        EXPECT_EQ(fs::exists(sandbox.work() / "a (2).txt"), c.besideExists);
        EXPECT_EQ(result.complete(), c.complete);
        EXPECT_EQ(observer.asked.size(), c.unattended ? 0u : 1u) << "the identical file is never asked about";
        ASSERT_EQ(result.entries.size(), 2u);
        // same.txt matches the backup, so in every case it is Skipped and reported intact.
        EXPECT_EQ(result.entries[1].outcome, EntryOutcome::Skipped);
        EXPECT_TRUE(result.entries[1].intact);
    }
}

TEST_F(RescueTest, RestoreStaysBelowItsRoot) {
    fs::path root = sandbox.work() / "root";
    fs::create_directories(root / "real");
    fs::create_directories(sandbox.work() / "outside");
    // makeSymlink takes the target first, then the link: linked points out of the root, and
    // real/final.txt is a link to a file outside it.
    orvtest::makeSymlink(sandbox.work() / "outside", root / "linked");
    orvtest::makeSymlink(sandbox.work() / "outside" / "victim.txt", root / "real" / "final.txt");
    std::ofstream(sandbox.work() / "outside" / "victim.txt") << "untouched";
    // media exists but media/usb does not, which the restore handles as a medium that is not
    // mounted.
    fs::create_directories(root / "media");
    fs::path archive = sandbox.work() / "evil.zip";
    std::vector<orvtest::RawEntry> entries;
    // Each name tries another way out of root: a parent step, an absolute path, a folder link, a
    // file link and an unmounted medium; real/ok.txt is the one sound entry.
    for (const char* n : {"../escape.txt", "/abs.txt", "linked/x.txt", "real/final.txt",
                          "media/usb/docs/m.txt", "real/ok.txt"})
        entries.push_back({n, "data"});
    orvtest::writeRawZip(archive, entries);

    Recorder observer;
    auto result = restoreBackup(archive.string(), root.string(), observer, true);
    ASSERT_TRUE(result.opened) << result.failure.message;
    std::map<std::string, EntryOutcome> outcome;
    for (const auto& e : result.entries)
        outcome[e.storedName] = e.outcome;
    EXPECT_EQ(outcome["real/ok.txt"], EntryOutcome::Restored);
    EXPECT_EQ(outcome["linked/x.txt"], EntryOutcome::Failed);
    EXPECT_EQ(outcome["real/final.txt"], EntryOutcome::Failed);
    EXPECT_EQ(outcome["media/usb/docs/m.txt"], EntryOutcome::Skipped);
    // Skipping the medium's entry marks the result as touching an unmounted place and leaves it
    // incomplete; no usb folder is created to receive it.
    EXPECT_TRUE(result.anyUnmounted());
    EXPECT_FALSE(result.complete());
    EXPECT_FALSE(fs::exists(root / "media" / "usb"));
    EXPECT_FALSE(fs::exists(sandbox.work() / "escape.txt"));
    EXPECT_FALSE(fs::exists(sandbox.work() / "outside" / "x.txt"));
    // Writing through the real/final.txt link would have changed victim.txt.
    EXPECT_EQ(orvtest::readFile(sandbox.work() / "outside" / "victim.txt"), "untouched");
}

// safeRelativeName returns the cleaned relative name, or an empty string for any name that would
// leave the root; backslashes count as separators, so a\..\..\b is refused as a/../../b would be,
// and dir\file becomes dir/file.
TEST(SafeRelativeName, RefusesNamesThatLeaveTheRoot) {
    struct Case {
        const char* name;
        const char* expected;
    } cases[] = {{"home/u/a.txt", "home/u/a.txt"},
                 {"./a//b", "a/b"},
                 {"../a", ""},
                 {"a/../../b", ""},
                 {"/etc/passwd", ""},
                 {"C:/x", ""},
                 {"a\\..\\..\\b", ""},
                 {"", ""},
                 {"dir\\file", "dir/file"}};
    for (const auto& c : cases)
        EXPECT_EQ(safeRelativeName(c.name), c.expected) << c.name;
}

TEST_F(RescueTest, AnUnreadableBackupRestoresNothing) {
    std::ofstream(folder() / "broken.rsc") << "not a zip";
    Recorder observer;
    // Even with root "/" nothing is restored: the archive fails to open with NotAZip, and the
    // failure names the archive file.
    auto result = restoreBackup((folder() / "broken.rsc").string(), "/", observer, true);
    EXPECT_FALSE(result.opened);
    EXPECT_FALSE(result.complete());
    EXPECT_EQ(result.failure.code, zip::ErrorCode::NotAZip) << result.failure.message;
    EXPECT_EQ(result.failure.path, (folder() / "broken.rsc").string());
}

} // namespace
