// Removing marked duplicates, the bookkeeping afterwards and the empty-folder
// test, on real files in a sandbox (the trash is the sandbox's home trash).
#include "disposal/bookkeeping.h"
#include "disposal/dispose.h"
#include "disposal/empty_folders.h"
#include "rescue/rescue_folder.h"
#include "support/sandbox.h"

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace disposal;

namespace {

class DisposeTest : public orvtest::SandboxTest {
protected:
    fs::path trashed(const std::string& name) const {
        return sandbox.home() / ".local/share/Trash/files" / name;
    }

    Member member(const fs::path& path, int group, bool marked) {
        return {path.string(), group, marked, fs::file_size(path), std::nullopt};
    }

    DisposalResult run(Action action, std::vector<Member> members, bool contentsCompared = true,
                       bool allowLastCopy = false) {
        DisposalRequest request;
        request.action = action;
        request.members = std::move(members);
        request.contentsCompared = contentsCompared;
        request.allowLastCopy = allowLastCopy;
        if (writesArchive(action)) {
            std::error_code error;
            request.archiveTarget = (rescue::rescueFolder(error) / "r.rsc").string();
            request.archiveMode = rescue::TargetMode::Rescue;
        }
        DisposalObserver observer;
        return dispose(request, observer);
    }
};

TEST_F(DisposeTest, AMarkedCopyGoesOnlyWhileARealCopyStays) {
    struct Case {
        const char* name;
        bool hardLink;         // the unmarked copy is the same file under another name
        std::string other;     // its contents
        bool contentsCompared; // the scan compared contents
        bool otherGone;        // the unmarked copy vanished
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
        fs::remove_all(sandbox.work());
        auto marked = sandbox.writeFile("a/x.txt", "same");
        fs::path other = sandbox.work() / "b" / "x.txt";
        if (c.hardLink) {
            fs::create_directories(other.parent_path());
            fs::create_hard_link(marked, other);
        } else {
            sandbox.writeFile("b/x.txt", c.other);
        }
        auto members = std::vector<Member>{member(marked, 0, true), member(other, 0, false)};
        if (c.otherGone) fs::remove(other);
        auto result = run(Action::Permanent, members, c.contentsCompared);
        ASSERT_EQ(result.files.size(), 1u);
        EXPECT_EQ(result.files[0].outcome == FileOutcome::Removed, c.removed) << result.files[0].reason;
        EXPECT_EQ(fs::exists(marked), !c.removed);
        if (!c.removed) {
            EXPECT_FALSE(result.files[0].reason.empty());
        }
    }
}

TEST_F(DisposeTest, AFileChangedSinceTheScanStays) {
    auto marked = sandbox.writeFile("a/x.txt", "same");
    auto other = sandbox.writeFile("b/x.txt", "same");
    auto members = std::vector<Member>{member(marked, 0, true), member(other, 0, false)};
    members[0].recordSize = 99;
    auto result = run(Action::Recycle, members);
    EXPECT_EQ(result.files[0].outcome, FileOutcome::Skipped);
    EXPECT_TRUE(fs::exists(marked));

    members[0].recordSize = 4;
    members[0].scanned = rescue::identityOf(marked.string());
    members[0].scanned->inode += 1; // another file now carries the name
    result = run(Action::Recycle, members);
    EXPECT_EQ(result.files[0].outcome, FileOutcome::Skipped);
    EXPECT_TRUE(fs::exists(marked));
}

TEST_F(DisposeTest, AWholeGroupGoesOnlyWithConsent) {
    auto a = sandbox.writeFile("a/x.txt", "same");
    auto b = sandbox.writeFile("b/x.txt", "same");
    auto members = std::vector<Member>{member(a, 3, true), member(b, 3, true)};
    EXPECT_EQ(wholeGroupsMarked(members), std::vector<int>{3});
    auto refused = run(Action::Permanent, members);
    EXPECT_EQ(refused.count(FileOutcome::Removed), 0u);
    EXPECT_TRUE(fs::exists(a) && fs::exists(b));
    auto agreed = run(Action::Permanent, members, true, true);
    EXPECT_EQ(agreed.count(FileOutcome::Removed), 2u);
}

TEST_F(DisposeTest, RecycleMovesToTheTrash) {
    auto a = sandbox.writeFile("a/x.txt", "same");
    auto b = sandbox.writeFile("b/x.txt", "same");
    auto result = run(Action::Recycle, {member(a, 0, true), member(b, 0, false)});
    EXPECT_EQ(result.removedPaths(), std::vector<std::string>{a.string()});
    EXPECT_FALSE(fs::exists(a));
    EXPECT_TRUE(fs::exists(trashed("x.txt")));
}

TEST_F(DisposeTest, RescueRemovesOnlyWhatTheBackupHolds) {
    auto a = sandbox.writeFile("a/x.txt", "same");
    auto b = sandbox.writeFile("b/x.txt", "same");
    auto c = sandbox.writeFile("a/y.txt", "lonely");
    auto d = sandbox.writeFile("b/y.txt", "other");
    auto result =
        run(Action::Rescue,
            {member(a, 0, true), member(b, 0, false), member(c, 1, true), member(d, 1, false)}, false);
    ASSERT_TRUE(result.error.empty()) << result.error;
    EXPECT_FALSE(result.archivePath.empty());
    EXPECT_EQ(result.removedPaths(), std::vector<std::string>{a.string()});
    EXPECT_TRUE(fs::exists(c)) << "y.txt has no real copy left";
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
    request.archiveTarget = (sandbox.work() / "missing/out.zip").string();
    DisposalObserver observer;
    auto result = dispose(request, observer);
    EXPECT_FALSE(result.error.empty());
    EXPECT_EQ(result.count(FileOutcome::Removed), 0u);
    EXPECT_TRUE(fs::exists(a));
    // The archive may not be one of the marked files.
    request.archiveTarget = a.string();
    request.archiveMode = rescue::TargetMode::Replace;
    result = dispose(request, observer);
    EXPECT_FALSE(result.error.empty());
    EXPECT_EQ(orvtest::readFile(a), "same");
}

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
    std::vector<duplicates::TCloneRecord> records = {
        record("/a/x.txt", 0, 4000, "text"),     record("/b/x.txt", 0, 4000, "text"),
        record("/c/x.txt", 0, 4000, "text"),     record("/a/y.png", 1, 3000000, "image"),
        record("/b/y.png", 1, 3000000, "image"),
    };
    std::vector<duplicates::TNodeRecord> nodes(2);
    nodes[0].NodeName = "x.txt";
    nodes[1].NodeName = "y.png";

    auto effects = removeRecordsByPath(records, {"/b/x.txt ", "/a/y.png", "/nowhere"});
    EXPECT_EQ(effects.removed, 2u);
    EXPECT_EQ(effects.groups, (std::vector<int>{0, 1}));
    EXPECT_EQ(effects.folders, (std::vector<std::string>{"/a/", "/b/"}));
    EXPECT_EQ(IndexOfRecordByPath(records, "/c/x.txt"), 1);
    EXPECT_EQ(IndexOfRecordByPath(records, "/b/x.txt"), -1);

    auto orphans = removeGroupOrphans(records, effects.groups);
    EXPECT_EQ(orphans, std::vector<std::string>{"/b/y.png"});
    recomputeNavigator(nodes, records);
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes[0].NodeSummary, duplicates::nodeSummaryText(8000, 2));
    EXPECT_EQ(typesOf(records), std::vector<std::string>{"text"});
    EXPECT_EQ(groupFooter(records, 0), "8 KB in 2 files");

    // The last record left over is no duplicate.
    removeRecordsByPath(records, {"/a/x.txt"});
    removeGroupOrphans(records, {0});
    EXPECT_TRUE(records.empty());

    std::vector<std::string> folders = {"/b/"};
    noteFolders(folders, {"/a/", "/b/", "/c/"});
    EXPECT_EQ(folders, (std::vector<std::string>{"/a/", "/b/", "/c/"}));
}

class EmptyFolderTest : public orvtest::SandboxTest {};

TEST_F(EmptyFolderTest, OnlyEmptyFoldersAreEmpty) {
    fs::path w = sandbox.work();
    fs::create_directories(w / "plain");
    fs::create_directories(w / "nested/a/b");
    sandbox.writeFile("gitkeep/.gitkeep", "");
    fs::create_directories(w / "fifo");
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
        if (*c.blocker) {
            ASSERT_EQ(e.blockers.size(), 1u) << c.folder;
            EXPECT_TRUE(e.blockers[0].ends_with(c.blocker)) << e.blockers[0];
        }
    }
    EXPECT_EQ(emptyFoldersOf({(w / "plain/").string(), (w / "gitkeep/").string()}),
              std::vector<std::string>{(w / "plain/").string()});
}

TEST_F(EmptyFolderTest, DeletingRetestsAndRemovesOnlyFolders) {
    fs::path w = sandbox.work();
    fs::create_directories(w / "gone/a/b");
    auto done = deleteEmptyFolder((w / "gone/").string(), false);
    EXPECT_TRUE(done.deleted) << done.reason;
    EXPECT_FALSE(fs::exists(w / "gone"));

    sandbox.writeFile("refilled/a/new.txt", "");
    auto refused = deleteEmptyFolder((w / "refilled/").string(), false);
    EXPECT_FALSE(refused.deleted);
    EXPECT_TRUE(fs::exists(w / "refilled/a/new.txt"));

    fs::create_directories(w / "trashme/inner");
    auto trashed = deleteEmptyFolder((w / "trashme/").string(), true);
    EXPECT_TRUE(trashed.deleted) << trashed.reason;
    EXPECT_TRUE(fs::is_directory(sandbox.home() / ".local/share/Trash/files/trashme/inner"));
}

} // namespace
