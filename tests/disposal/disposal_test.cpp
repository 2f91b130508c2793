// Removing marked duplicates, the bookkeeping afterwards and the empty-folder
// test, on real files in a sandbox (the trash is the sandbox's home trash).
#include "components/zip/zip_master.h"
#include "disposal/bookkeeping.h"
#include "disposal/dispose.h"
#include "disposal/empty_folders.h"
#include "rescue/rescue_folder.h"
#include "support/isolation.h"
#include "support/sandbox.h"

#include <filesystem>
#include <fstream>
#include <sys/mount.h>
#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace disposal;

namespace {

class DisposeTest : public orvtest::SandboxTest {
protected:
    // The trash path is built from the bare file name, so the tests look for a recycled file only
    // under names that are recycled once in a test.
    fs::path trashed(const std::string& name) const {
        return sandbox.home() / ".local/share/Trash/files" / name;
    }

    // The size is read from disk when the member is built and serves as the recorded size; the
    // identity is left empty. Because fs::file_size throws for a missing path, callers must build
    // members before removing a file.
    Member member(const fs::path& path, int group, bool marked) {
        return {path.string(), group, marked, fs::file_size(path), std::nullopt};
    }

    // As the duplicate scan records a file: below the work folder it searched.
    platform::ItemIdentity scanned(const fs::path& path) {
        // Records the work folder as the scan root and the file below it, as a scan would. A
        // failure is reported with its message through EXPECT_TRUE rather than stopping the test.
        auto root = platform::recordRoot(sandbox.work().string(), true);
        EXPECT_TRUE(root) << root.failure().message;
        // The item keeps a shared, read-only copy of the root it was recorded under.
        auto item = platform::recordItem(std::make_shared<const platform::ScanRoot>(*root), path.string());
        EXPECT_TRUE(item) << item.failure().message;
        return *item;
    }

    // Defaults: the scan is taken to have compared contents, and a group may not lose its last
    // copy unless the caller passes allowLastCopy.
    DisposalResult run(Action action, std::vector<Member> members, bool contentsCompared = true,
                       bool allowLastCopy = false) {
        DisposalRequest request;
        request.action = action;
        request.members = std::move(members);
        request.contentsCompared = contentsCompared;
        request.allowLastCopy = allowLastCopy;
        // Only the archiving actions get a target: a file named r.rsc in the rescue folder,
        // written in Rescue mode. If the rescue folder cannot be found, valueOr({}) yields an
        // empty path and the target becomes the relative name r.rsc.
        if (writesArchive(action)) {
            request.archiveTarget = (rescue::rescueFolder().valueOr({}) / "r.rsc").string();
            request.archiveMode = rescue::TargetMode::Rescue;
        }
        // The plain observer is used here, unlike SwapFolder below, which changes the disk while
        // the command runs.
        DisposalObserver observer;
        return dispose(request, observer);
    }
};

// A marked file is removed only when an unmarked member is a separate file with the same bytes.
// "diff" and "same" are both 4 bytes, so sizes alone cannot tell them apart. With contentsCompared
// false, dispose compares the bytes itself and keeps the marked file. With true, the scan's
// comparison stands and the file is removed. A hard link is one file under two names, so it never
// counts as a copy.
TEST_F(DisposeTest, AMarkedCopyGoesOnlyWhileARealCopyStays) {
    struct Case {
        const char* name;
        bool hardLink;         // the unmarked copy is the same file under another name
        std::string other;     // its contents
        bool contentsCompared; // the scan compared contents
        bool otherGone;        // the unmarked copy vanished
        // Whether the marked file is expected to be gone after the run.
        bool removed;
    } cases[] = {
        {"real copy", false, "same", false, false, true},
        {"hard link", true, "", true, false, false},
        {"differs, scan compared sizes only", false, "diff", false, false, false},
        {"differs, scan compared contents", false, "diff", true, false, true},
        {"copy vanished", false, "same", true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty work folder, so files from the previous case cannot stand
        // in as copies.
        fs::remove_all(sandbox.work());
        auto marked = sandbox.writeFile("a/x.txt", "same");
        fs::path other = sandbox.work() / "b" / "x.txt";
        // With a hard link both names share one inode, so the size and the bytes match by
        // construction.
        if (c.hardLink) {
            fs::create_directories(other.parent_path());
            fs::create_hard_link(marked, other);
        } else {
            sandbox.writeFile("b/x.txt", c.other);
        }
        auto members = std::vector<Member>{member(marked, 0, true), member(other, 0, false)};
        // The member list already holds the other copy's size, so only its file disappears; the
        // marked file is left with no copy to rely on.
        if (c.otherGone) fs::remove(other);
        auto result = run(Action::Permanent, members, c.contentsCompared);
        // Only the marked member gets an entry in the result.
        ASSERT_EQ(result.files.size(), 1u);
        EXPECT_EQ(result.files[0].outcome == FileOutcome::Removed, c.removed) << result.files[0].reason;
        EXPECT_EQ(fs::exists(marked), !c.removed);
        // A file that stays must always come with a reason.
        if (!c.removed) {
            EXPECT_FALSE(result.files[0].reason.empty());
        }
    }
}

TEST_F(DisposeTest, AFileChangedSinceTheScanStays) {
    auto marked = sandbox.writeFile("a/x.txt", "same");
    auto other = sandbox.writeFile("b/x.txt", "same");
    auto members = std::vector<Member>{member(marked, 0, true), member(other, 0, false)};
    // 99 does not match the 4 bytes now on disk, so the file counts as changed since the scan and
    // is skipped.
    members[0].recordSize = 99;
    auto result = run(Action::Recycle, members);
    EXPECT_EQ(result.files[0].outcome, FileOutcome::Skipped);
    EXPECT_TRUE(fs::exists(marked));

    // Four bytes matches "same", so the size check passes. The identity taken now is what the next
    // run must catch.
    members[0].recordSize = 4;
    members[0].scanned = scanned(marked);
    // Another file of the same size now carries the name.
    sandbox.writeFile("a/new.txt", "same");
    // The rename puts a new file with equal size and bytes under the marked name. Only its
    // identity differs from the recorded one.
    fs::rename(sandbox.work() / "a/new.txt", marked);
    result = run(Action::Recycle, members);
    EXPECT_EQ(result.files[0].outcome, FileOutcome::Skipped);
    EXPECT_NE(result.files[0].reason.find("replaced by another file"), std::string::npos)
        << result.files[0].reason;
    EXPECT_TRUE(fs::exists(marked));
}

TEST_F(DisposeTest, AWholeGroupGoesOnlyWithConsent) {
    auto a = sandbox.writeFile("a/x.txt", "same");
    auto b = sandbox.writeFile("b/x.txt", "same");
    auto members = std::vector<Member>{member(a, 3, true), member(b, 3, true)};
    // wholeGroupsMarked lists each group in which every member is marked; here that is group 3.
    EXPECT_EQ(wholeGroupsMarked(members), std::vector<int>{3});
    // Without allowLastCopy the whole group is refused and both files stay; with it, both go.
    auto refused = run(Action::Permanent, members);
    EXPECT_EQ(refused.count(FileOutcome::Removed), 0u);
    EXPECT_TRUE(fs::exists(a) && fs::exists(b));
    auto agreed = run(Action::Permanent, members, true, true);
    EXPECT_EQ(agreed.count(FileOutcome::Removed), 2u);
}

TEST_F(DisposeTest, RecycleMovesToTheTrash) {
    auto a = sandbox.writeFile("a/x.txt", "same");
    auto b = sandbox.writeFile("b/x.txt", "same");
    // Only a is marked, so removedPaths lists a alone. The recycled file lands in the home trash
    // under its base name.
    auto result = run(Action::Recycle, {member(a, 0, true), member(b, 0, false)});
    EXPECT_EQ(result.removedPaths(), std::vector<std::string>{a.string()});
    EXPECT_FALSE(fs::exists(a));
    EXPECT_TRUE(fs::exists(trashed("x.txt")));
}

// contentsCompared is false, so dispose compares the bytes. a/x.txt matches b/x.txt and goes. c
// ("lonely", 6 bytes) and d ("other", 5 bytes) differ, so c has no real copy and stays.
TEST_F(DisposeTest, RescueRemovesOnlyWhatTheBackupHolds) {
    auto a = sandbox.writeFile("a/x.txt", "same");
    auto b = sandbox.writeFile("b/x.txt", "same");
    auto c = sandbox.writeFile("a/y.txt", "lonely");
    auto d = sandbox.writeFile("b/y.txt", "other");
    auto result =
        run(Action::Rescue,
            {member(a, 0, true), member(b, 0, false), member(c, 1, true), member(d, 1, false)}, false);
    // A file left in place does not make the whole command fail.
    ASSERT_TRUE(result.status.ok()) << result.status.failure().message;
    EXPECT_FALSE(result.archivePath.empty());
    EXPECT_EQ(result.removedPaths(), std::vector<std::string>{a.string()});
    EXPECT_TRUE(fs::exists(c)) << "y.txt has no real copy left";
    // unzip -Z1 prints one stored name per line, so the archive must hold exactly a's entry; c was
    // never added. The check is skipped where unzip is not installed.
    if (orvtest::haveTool("unzip")) {
        std::string listing;
        orvtest::runCommand("unzip -Z1 '" + result.archivePath + "'", &listing);
        EXPECT_EQ(listing, rescue::storedNameOf(a.string()) + "\n");
    }
}

TEST_F(DisposeTest, AFailedZipRemovesNothing) {
    auto a = sandbox.writeFile("a/x.txt", "same");
    auto b = sandbox.writeFile("b/x.txt", "same");
    DisposalRequest request;
    request.action = Action::ZipThenPermanent;
    request.members = {member(a, 0, true), member(b, 0, false)};
    // The folder "missing" is never created, so writing the archive fails and no marked file may
    // be removed.
    request.archiveTarget = (sandbox.work() / "missing/out.zip").string();
    DisposalObserver observer;
    auto result = dispose(request, observer);
    EXPECT_FALSE(result.status.ok());
    EXPECT_EQ(result.count(FileOutcome::Removed), 0u);
    EXPECT_TRUE(fs::exists(a));
    // The archive may not be one of the marked files.
    request.archiveTarget = a.string();
    request.archiveMode = rescue::TargetMode::Replace;
    result = dispose(request, observer);
    EXPECT_FALSE(result.status.ok());
    EXPECT_EQ(orvtest::readFile(a), "same");
}

// Swaps the marked file's folder for a link to a look-alike folder at the last
// moment (when the file is about to go).
class SwapFolder : public DisposalObserver {
public:
    // folder_ is the marked file's folder; target_ is the look-alike the link will point to.
    SwapFolder(fs::path folder, fs::path target) : folder_(std::move(folder)), target_(std::move(target)) {}
    // Runs the swap only on the first removal. The real folder moves aside to name.old, and a
    // directory symlink to target_ takes its name, so the marked path now resolves into target_.
    void removing(std::size_t, std::size_t, const std::string&) override {
        if (swapped_) return;
        swapped_ = true;
        fs::rename(folder_, folder_.string() + ".old");
        fs::create_directory_symlink(target_, folder_);
    }

private:
    fs::path folder_, target_;
    // Keeps a second callback from renaming the link itself.
    bool swapped_ = false;
};

// A folder swapped for a link between the scan (or the start of the command, for
// a loaded list) and the removal: the file the link leads to stays.
TEST_F(DisposeTest, AFolderSwappedForALinkIsNeverFollowed) {
    // Three actions with identities from the scan, and two with a list loaded from a file, where
    // only the paths are known.
    struct Case {
        Action action;
        bool fromScan; // the scan's identity, or a list loaded from a file
    } cases[] = {{Action::Recycle, true},
                 {Action::Permanent, true},
                 {Action::ZipThenPermanent, true},
                 {Action::Recycle, false},
                 {Action::Permanent, false}};
    for (const auto& c : cases) {
        // The trace label uses the action's numeric value together with the identity source.
        SCOPED_TRACE(std::to_string(static_cast<int>(c.action)) + (c.fromScan ? " scanned" : " loaded"));
        fs::remove_all(sandbox.work());
        auto marked = sandbox.writeFile("a/x.txt", "same");
        auto other = sandbox.writeFile("b/x.txt", "same");
        auto victim = sandbox.writeFile("victim/x.txt", "same");
        DisposalRequest request;
        request.action = c.action;
        request.contentsCompared = true;
        request.members = {member(marked, 0, true), member(other, 0, false)};
        // Identities are recorded before the swap, so they describe the real folder's files.
        if (c.fromScan) {
            request.members[0].scanned = scanned(marked);
            request.members[1].scanned = scanned(other);
        }
        // The target is only needed by ZipThenPermanent.
        request.archiveTarget = (sandbox.work() / "out.zip").string();
        SwapFolder observer(sandbox.work() / "a", sandbox.work() / "victim");
        auto result = dispose(request, observer);
        ASSERT_EQ(result.files.size(), 1u);
        // In each case the file behind the link is kept with a reason naming it left alone. Both
        // the look-alike's bytes and the real file, now under a.old, survive.
        EXPECT_NE(result.files[0].outcome, FileOutcome::Removed);
        EXPECT_NE(result.files[0].reason.find("left alone"), std::string::npos) << result.files[0].reason;
        EXPECT_EQ(orvtest::readFile(victim), "same");
        EXPECT_TRUE(fs::exists(sandbox.work() / "a.old/x.txt"));
    }
}

// Zipping into an archive that exists adds to it: its other entries stay.
TEST_F(DisposeTest, ZipIntoAnExistingArchiveKeepsItsEntries) {
    auto kept = sandbox.writeFile("old/kept.txt", "older backup");
    auto archive = (sandbox.work() / "dups.zip").string();
    // NewOnly creates the archive with one entry. The source folder is then deleted, so that entry
    // exists only inside the archive.
    ASSERT_TRUE(rescue::writeNewArchive({kept.string()}, archive, rescue::TargetMode::NewOnly).ok);
    fs::remove_all(sandbox.work() / "old");
    auto a = sandbox.writeFile("a/x.txt", "same");
    auto b = sandbox.writeFile("b/x.txt", "same");
    DisposalRequest request;
    request.action = Action::ZipThenPermanent;
    request.members = {member(a, 0, true), member(b, 0, false)};
    request.archiveTarget = archive;
    // Update mode adds to the existing archive instead of replacing it.
    request.archiveMode = rescue::TargetMode::Update;
    DisposalObserver observer;
    auto result = dispose(request, observer);
    ASSERT_TRUE(result.status.ok()) << result.status.failure().message;
    EXPECT_EQ(result.removedPaths(), std::vector<std::string>{a.string()});
    zip::ZipMaster zip;
    // As with ExtractFileToMemory below, the test takes a false return as success.
    ASSERT_FALSE(zip.setZipFileName(archive));
    std::vector<std::string> names;
    for (const auto& e : zip.entries())
        names.push_back(e.FileName);
    // The old entry comes first, then the newly added one.
    EXPECT_EQ(names, (std::vector<std::string>{rescue::storedNameOf(kept.string()),
                                               rescue::storedNameOf(a.string())}));
    std::string text;
    EXPECT_FALSE(zip.ExtractFileToMemory(rescue::storedNameOf(kept.string()), text));
    EXPECT_EQ(text, "older backup");

    // A file that is no archive is neither replaced nor added to, and nothing goes.
    auto notZip = sandbox.writeFile("notes.zip", "my notes");
    // b is now marked, with c/x.txt as its copy. The target is a plain text file named .zip, still
    // in Update mode.
    request.members = {member(b, 0, true), member(sandbox.writeFile("c/x.txt", "same"), 0, false)};
    request.archiveTarget = notZip.string();
    result = dispose(request, observer);
    EXPECT_FALSE(result.status.ok());
    EXPECT_EQ(result.count(FileOutcome::Removed), 0u);
    EXPECT_EQ(orvtest::readFile(notZip), "my notes");
    EXPECT_TRUE(fs::exists(b));
}

// Builds a result row; the size is stored as decimal text, as the records keep it.
duplicates::TCloneRecord record(const std::string& path, int group, std::uint64_t size,
                                const std::string& type) {
    duplicates::TCloneRecord r;
    r.FileName = path;
    r.FileSize = std::to_string(size);
    r.FileType = type;
    r.GroupIndex = group;
    return r;
}

TEST(Bookkeeping, RecordsAreResolvedByPathAndSummariesRecomputed) {
    // Group 0 holds three 4000-byte x.txt rows and group 1 holds two 3000000-byte y.png rows.
    std::vector<duplicates::TCloneRecord> records = {
        record("/a/x.txt", 0, 4000, "text"),     record("/b/x.txt", 0, 4000, "text"),
        record("/c/x.txt", 0, 4000, "text"),     record("/a/y.png", 1, 3000000, "image"),
        record("/b/y.png", 1, 3000000, "image"),
    };
    std::vector<duplicates::TNodeRecord> nodes(2);
    nodes[0].NodeName = "x.txt";
    nodes[1].NodeName = "y.png";

    // Only /b/x.txt and /a/y.png match. "/nowhere" is not listed, and "/c/x.txt " with its
    // trailing space is not "/c/x.txt", so 2 records go. The touched groups are {0, 1}, and the
    // folders come back with a trailing slash.
    auto effects = removeRecordsByPath(records, {"/b/x.txt", "/a/y.png", "/nowhere", "/c/x.txt "});
    EXPECT_EQ(effects.removed, 2u);
    EXPECT_EQ(effects.groups, (std::vector<int>{0, 1}));
    EXPECT_EQ(effects.folders, (std::vector<std::string>{"/a/", "/b/"}));
    // Left: /a/x.txt, /c/x.txt, /b/y.png, so /c/x.txt sits at index 1.
    EXPECT_EQ(IndexOfRecordByPath(records, "/c/x.txt"), 1);
    EXPECT_EQ(IndexOfRecordByPath(records, "/b/x.txt"), -1);

    // Group 1 has only /b/y.png left, so that row leaves and its path is returned. Group 0 still
    // has two rows and stays.
    auto orphans = removeGroupOrphans(records, effects.groups);
    EXPECT_EQ(orphans, std::vector<std::string>{"/b/y.png"});
    // The y.png node has no records left and is dropped. The x.txt node is summed again: 2 files ×
    // 4000 = 8000 bytes.
    recomputeNavigator(nodes, records);
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes[0].NodeSummary, duplicates::nodeSummaryText(8000, 2));
    EXPECT_EQ(typesOf(records), std::vector<std::string>{"text"});
    EXPECT_EQ(groupFooter(records, 0), "8 KB in 2 files");

    // The last record left over is no duplicate.
    removeRecordsByPath(records, {"/a/x.txt"});
    // Group 0 is down to /c/x.txt, so the orphan pass takes it and nothing is left.
    removeGroupOrphans(records, {0});
    EXPECT_TRUE(records.empty());

    std::vector<std::string> folders = {"/b/"};
    // Merging adds only the folders not yet noted: /b/ appears once.
    noteFolders(folders, {"/a/", "/b/", "/c/"});
    EXPECT_EQ(folders, (std::vector<std::string>{"/a/", "/b/", "/c/"}));
}

// A group whose remaining rows are all references or archive entries has nothing
// left to act on: it leaves, with or without the orphan setting.
TEST(Bookkeeping, GroupsLeftWithoutCopiesLeave) {
    // Group 0 has a reference row and an archive entry and no file to act on. Group 1 still has
    // the real file /a/y.txt beside its reference.
    std::vector<duplicates::TCloneRecord> records = {
        record("/r/x.txt", 0, 1, "text"), record("/z.zip \xe2\x80\xba x.txt", 0, 1, "text"),
        record("/r/y.txt", 1, 1, "text"), record("/a/y.txt", 1, 1, "text")};
    records[0].Reference = true;
    records[1].InArchive = true;
    records[2].Reference = true;
    auto without = records;
    // Both passes take only group 0's two rows, so each leaves 2 records.
    EXPECT_EQ(removeGroupsWithoutCopies(without, {0, 1}),
              (std::vector<std::string>{"/r/x.txt", "/z.zip \xe2\x80\xba x.txt"}));
    EXPECT_EQ(without.size(), 2u);
    EXPECT_EQ(removeGroupOrphans(records, {0, 1}),
              (std::vector<std::string>{"/r/x.txt", "/z.zip \xe2\x80\xba x.txt"}));
    EXPECT_EQ(records.size(), 2u);
}

// "x.txt" and "x.txt " are two files: taking one's record never takes the other's.
TEST(Bookkeeping, PathsMatchByExactBytes) {
    // The names differ only by a trailing space, and the lookups below add a leading one.
    std::vector<duplicates::TCloneRecord> records = {record("/a/x.txt", 0, 1, "text"),
                                                     record("/a/x.txt ", 0, 1, "text"),
                                                     record("/b/x.txt", 0, 1, "text")};
    EXPECT_EQ(IndexOfRecordByPath(records, "/a/x.txt"), 0);
    EXPECT_EQ(IndexOfRecordByPath(records, " /a/x.txt"), -1);
    // Only the exact name "/a/x.txt" goes; the trailing-space record moves to index 0.
    auto effects = removeRecordsByPath(records, {"/a/x.txt"});
    EXPECT_EQ(effects.removed, 1u);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].FileName, "/a/x.txt ");
}

class EmptyFolderTest : public orvtest::SandboxTest {};

// Cases: a bare folder; a folder holding only empty subfolders, which counts as empty; and folders
// holding a hidden file, a named pipe or a dangling symlink, each of which blocks. A missing
// folder is not empty and names no blocker.
TEST_F(EmptyFolderTest, OnlyEmptyFoldersAreEmpty) {
    fs::path w = sandbox.work();
    fs::create_directories(w / "plain");
    fs::create_directories(w / "nested/a/b");
    sandbox.writeFile("gitkeep/.gitkeep", "");
    fs::create_directories(w / "fifo");
    // mkfifo makes a named pipe, an entry that is neither file nor folder.
    ASSERT_EQ(mkfifo((w / "fifo/pipe").c_str(), 0600), 0);
    fs::create_directories(w / "link");
    fs::create_symlink("/nonexistent", w / "link/dangling");
    struct Case {
        const char* folder;
        bool empty;
        const char* blocker;
    } cases[] = {{"plain", true, ""},     {"nested", true, ""},        {"gitkeep", false, ".gitkeep"},
                 {"fifo", false, "pipe"}, {"link", false, "dangling"}, {"missing", false, ""}};
    for (const auto& c : cases) {
        auto e = testEmptyFolder((w / c.folder).string());
        EXPECT_EQ(e.empty, c.empty) << c.folder;
        // An empty blocker string means the case checks no blocker list.
        if (*c.blocker) {
            ASSERT_EQ(e.blockers.size(), 1u) << c.folder;
            EXPECT_TRUE(e.blockers[0].ends_with(c.blocker)) << e.blockers[0];
        }
    }
    // emptyFoldersOf keeps only the empty folders of the given list, paths unchanged with their
    // trailing slash.
    EXPECT_EQ(emptyFoldersOf({(w / "plain/").string(), (w / "gitkeep/").string()}),
              std::vector<std::string>{(w / "plain/").string()});
}

TEST_F(EmptyFolderTest, DeletingRetestsAndRemovesOnlyFolders) {
    fs::path w = sandbox.work();
    fs::create_directories(w / "gone/a/b");
    // false deletes outright. The empty tree gone/a/b goes as a whole.
    auto done = deleteEmptyFolder((w / "gone/").string(), false);
    EXPECT_TRUE(done.deleted) << done.reason;
    EXPECT_FALSE(fs::exists(w / "gone"));

    sandbox.writeFile("refilled/a/new.txt", "");
    // The folder is tested again at deletion time, so a file that has appeared since keeps it.
    auto refused = deleteEmptyFolder((w / "refilled/").string(), false);
    EXPECT_FALSE(refused.deleted);
    EXPECT_TRUE(fs::exists(w / "refilled/a/new.txt"));

    fs::create_directories(w / "trashme/inner");
    // true moves the folder to the home trash, keeping its inner folder.
    auto trashed = deleteEmptyFolder((w / "trashme/").string(), true);
    EXPECT_TRUE(trashed.deleted) << trashed.reason;
    EXPECT_TRUE(fs::is_directory(sandbox.home() / ".local/share/Trash/files/trashme/inner"));
}

} // namespace

namespace {

// Only the outermost empty folders are listed: deleting one takes its empty subfolders.
TEST_F(EmptyFolderTest, FindsTheOutermostEmptyFoldersBelowAFolder) {
    // Expected: a, which is empty; b, whose nested empties are not listed separately; and e/f,
    // because e holds a file. g holds a symlink, which counts as an entry; the link is not
    // followed, so a is not listed twice.
    fs::path w = sandbox.work();
    fs::create_directories(w / "a");
    fs::create_directories(w / "b/c/d");
    sandbox.writeFile("e/file.txt", "");
    fs::create_directories(w / "e/f");
    fs::create_directories(w / "g");
    fs::create_directory_symlink(w / "a", w / "g/link");
    auto found = findEmptyFolders(w.string());
    EXPECT_EQ(found,
              (std::vector<std::string>{(w / "a").string(), (w / "b").string(), (w / "e/f").string()}));
}

// As a normal user, a folder that can be read but not searched cannot show what it
// holds: it is not empty, and neither is the folder around it; nothing is deleted.
TEST_F(EmptyFolderTest, AFolderThatCannotBeSearchedIsNotEmpty) {
    // Mode 0644 gives read but no search permission on locked, so its contents cannot be examined.
    // The run happens as the user owning the work folder, and the lambda returns the number of
    // failed checks, with 100 if chmod itself fails.
    fs::path w = sandbox.work();
    sandbox.writeFile("outer/locked/precious.txt", "mine");
    orvtest::Isolation how;
    how.asUser = true;
    how.asUserOwning = {w};
    ORV_RUN_ISOLATED(how, nullptr, [&] {
        if (chmod((w / "outer/locked").c_str(), 0644) != 0) return 100;
        int failures = 0;
        // Both the locked folder and the one around it must be reported as unexaminable, must
        // survive deletion in both modes, and must be missing from the search.
        for (const char* folder : {"outer/locked", "outer"}) {
            auto e = testEmptyFolder((w / folder).string());
            if (e.empty || e.blockers.empty() ||
                e.blockers[0].find("cannot be examined") == std::string::npos) {
                ++failures;
                // Prints the blocker so a failure inside the isolated run can be diagnosed.
                std::fprintf(stderr, "%s: %s\n", folder, e.blockers.empty() ? "" : e.blockers[0].c_str());
            }
            for (bool toTrash : {true, false})
                failures += deleteEmptyFolder((w / folder).string(), toTrash).deleted ? 1 : 0;
        }
        failures += findEmptyFolders(w.string()).empty() ? 0 : 1;
        // Restores search permission so the file can be read back below.
        chmod((w / "outer/locked").c_str(), 0755);
        return failures;
    });
    EXPECT_EQ(orvtest::readFile(w / "outer/locked/precious.txt"), "mine");
}

// A mount point is never an empty folder (a tmpfs, or a bind mount of an empty folder
// on the same file system), nor is a folder holding one; deleting one is refused and
// makes no trash folder on another volume.
TEST_F(EmptyFolderTest, MountPointsAreNeverEmptyFolders) {
    fs::path w = sandbox.work();
    // tmpfs gets its own file system. bound and outer/bound get bind mounts of the empty folder on
    // the same file system, and outer holds one.
    for (const char* d : {"tmpfs", "bound", "empty", "outer/bound"})
        fs::create_directories(w / d);
    orvtest::Isolation how;
    how.mountNamespace = true;
    auto setup = [&] {
        return mount("tmpfs", (w / "tmpfs").c_str(), "tmpfs", 0, "size=64k") == 0 &&
               mount((w / "empty").c_str(), (w / "bound").c_str(), nullptr, MS_BIND, nullptr) == 0 &&
               mount((w / "empty").c_str(), (w / "outer/bound").c_str(), nullptr, MS_BIND, nullptr) == 0;
    };
    // Taken before the run, so a /.Trash-0 that already existed does not fail the test.
    const bool rootTrashBefore = fs::exists("/.Trash-0");
    ORV_RUN_ISOLATED(how, setup, [&] {
        int failures = 0;
        // Each mount point and each folder holding one must be refused with "mounted there", and
        // deletion must fail in both modes.
        for (const char* folder : {"tmpfs", "bound", "outer"}) {
            auto e = testEmptyFolder((w / folder).string());
            if (e.empty || e.blockers.empty() || e.blockers[0].find("mounted there") == std::string::npos) {
                ++failures;
                std::fprintf(stderr, "%s: %s\n", folder, e.blockers.empty() ? "" : e.blockers[0].c_str());
            }
            for (bool toTrash : {true, false})
                failures += deleteEmptyFolder((w / folder).string(), toTrash).deleted ? 1 : 0;
        }
        auto found = findEmptyFolders(w.string());
        // Only the unmounted empty folder may be found.
        if (found != std::vector<std::string>{(w / "empty").string()}) ++failures;
        failures += fs::is_directory(w / "tmpfs") && fs::is_directory(w / "outer/bound") ? 0 : 1;
        // .Trash-0 is the per-volume trash folder for user 0 in the freedesktop trash layout;
        // refusing must not create one on the tmpfs.
        failures += fs::exists(w / "tmpfs/.Trash-0") ? 1 : 0;
        return failures;
    });
    EXPECT_EQ(fs::exists("/.Trash-0"), rootTrashBefore);
}

} // namespace

namespace {

// The comparison opens both files as recorded, through their folders: a name
// that now holds a link, even to the same bytes, is no longer that file.
class SameFileContentsTest : public orvtest::SandboxTest {};

TEST_F(SameFileContentsTest, ComparesTheRecordedFilesOnly) {
    // All three files are 200000 bytes; c differs from a only in its last byte.
    const fs::path a = sandbox.writeFile("a/x.bin", std::string(200000, 'x'));
    const fs::path b = sandbox.writeFile("b/x.bin", std::string(200000, 'x'));
    const fs::path c = sandbox.writeFile("c/x.bin", std::string(199999, 'x') + "y");
    auto ia = platform::recordNamedItem(a.string()), ib = platform::recordNamedItem(b.string()),
         ic = platform::recordNamedItem(c.string());
    ASSERT_TRUE(ia && ib && ic);
    EXPECT_TRUE(disposal::sameFileContents(*ia, *ib));
    EXPECT_FALSE(disposal::sameFileContents(*ia, *ic));
    // b becomes a symlink to a: the bytes read are identical, but the recorded item is no longer
    // what the name holds, so the comparison is false.
    fs::remove(b);
    fs::create_symlink(a, b);
    EXPECT_FALSE(disposal::sameFileContents(*ia, *ib));
}

} // namespace
