/*
 * Checks the directory walker in its serial and parallel forms, and the file-details and attribute
 * helpers beside it. The fixture builds a small tree with a folder link pointing outside it, a
 * link looping back to sub and a FIFO. walkAll turns a sorted walk into relative paths, depths and
 * kinds, so tests can compare plain sets and orders. The parallel tests check that walkInParallel
 * reports the same rows as walk, with parents before children and thread indexes below the count,
 * and that Stop and whileWaiting end it early. The last tests check on-demand details against
 * full-path reads, and that a birth time appears only when the system supplied one.
 */
#include "platform/file_info.h"
#include "platform/posix/fd_calls.h"
#include "platform/walker.h"

#include "support/isolation.h"
#include "support/sandbox.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <set>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using FileDetailsTest = orvtest::SandboxTest;

using namespace platform;
namespace fs = std::filesystem;

namespace {

// One reported entry: its path below the walk root, its depth (1 for the root's own entries) and
// its kind.
struct Seen {
    std::string relative;
    int depth;
    FileKind kind;
};

// Options are taken by value, so forcing sorted on leaves the caller's copy alone and makes the
// order deterministic. The substr drops the root and its slash, so "/w/tree/sub/b.txt" under
// "/w/tree" becomes "sub/b.txt". Only Entry visits are kept; Leave and Error visits are dropped.
std::vector<Seen> walkAll(const fs::path& root, WalkOptions options = {}) {
    options.sorted = true;
    std::vector<Seen> seen;
    std::string base = root.string();
    walk(base, options, [&](const WalkEntry& e) {
        if (e.visit == WalkVisit::Entry) seen.push_back({e.path->substr(base.size() + 1), e.depth, e.kind});
        return WalkAction::Continue;
    });
    return seen;
}

// Collapses the rows into a set, so comparisons ignore order and depth.
std::set<std::string> names(const std::vector<Seen>& seen) {
    std::set<std::string> out;
    for (const auto& s : seen)
        out.insert(s.relative);
    return out;
}

} // namespace

class WalkerTest : public orvtest::SandboxTest {
protected:
    fs::path root() { return sandbox.work() / "tree"; }
    // outside sits beside tree, so secret.txt would only show up if link-to-folder were followed.
    // loop points back to sub, so following it would never end. The three files hold 2 + 3 + 1 = 6
    // bytes, which DetailsAndPostOrder counts.
    void SetUp() override {
        sandbox.writeFile("tree/a.txt", "aa");
        sandbox.writeFile("tree/sub/b.txt", "bbb");
        sandbox.writeFile("tree/sub/deeper/c.txt", "c");
        sandbox.writeFile("outside/secret.txt", "s");
        fs::create_symlink(sandbox.work() / "outside", root() / "link-to-folder");
        fs::create_symlink(root() / "sub", root() / "sub" / "deeper" / "loop");
        mkfifo((root() / "pipe").c_str(), 0600);
    }
};

// Both links are listed, but nothing below them is, and secret.txt is absent: links are reported
// as entries and not entered. c.txt lies three folders down, so its depth is 3.
TEST_F(WalkerTest, ReportsEveryEntryOnceWithoutFollowingLinks) {
    auto seen = walkAll(root());
    EXPECT_EQ(names(seen), (std::set<std::string>{"a.txt", "link-to-folder", "pipe", "sub", "sub/b.txt",
                                                  "sub/deeper", "sub/deeper/c.txt", "sub/deeper/loop"}));
    for (const auto& s : seen) {
        if (s.relative == "link-to-folder" || s.relative == "sub/deeper/loop") {
            EXPECT_EQ(s.kind, FileKind::Symlink);
        } else if (s.relative == "pipe") {
            EXPECT_EQ(s.kind, FileKind::Fifo);
        } else if (s.relative == "sub/deeper/c.txt") {
            EXPECT_EQ(s.depth, 3);
        }
    }
}

TEST_F(WalkerTest, FolderContentsComeAfterTheFolderAndItsSiblings) {
    auto seen = walkAll(root());
    auto pos = [&](const std::string& n) {
        for (std::size_t i = 0; i < seen.size(); ++i)
            if (seen[i].relative == n) return i;
        return seen.size();
    };
    EXPECT_LT(pos("sub"), pos("sub/b.txt"));
    // pipe is a root entry that sorts after sub, yet it comes before sub/b.txt. So the root's
    // whole listing is reported before the walk descends.
    EXPECT_LT(pos("pipe"), pos("sub/b.txt")); // all of a folder's entries before any subfolder's
    EXPECT_LT(pos("sub/b.txt"), pos("sub/deeper/c.txt"));
}

TEST_F(WalkerTest, DepthLimitPruneAndStop) {
    WalkOptions shallow;
    // With maxDepth 1, only the root's direct entries are reported.
    shallow.maxDepth = 1;
    EXPECT_EQ(names(walkAll(root(), shallow)),
              (std::set<std::string>{"a.txt", "link-to-folder", "pipe", "sub"}));

    std::vector<std::string> seen;
    walk(root().string(), {}, [&](const WalkEntry& e) {
        seen.emplace_back(e.name());
        // Prune on sub still reports sub itself but skips its contents.
        return e.name() == "sub" ? WalkAction::Prune : WalkAction::Continue;
    });
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "b.txt"), 0);

    int count = 0;
    auto result = walk(root().string(), {}, [&](const WalkEntry&) {
        // Stop on the second callback ends the walk at once: the count stays at 2 and the result
        // is Stopped.
        return ++count == 2 ? WalkAction::Stop : WalkAction::Continue;
    });
    EXPECT_EQ(result, WalkResult::Stopped);
    EXPECT_EQ(count, 2);
}

// On several threads the walk reports exactly what one thread reports, each
// folder before its contents, with depth limits, pruning and Stop kept.
TEST_F(WalkerTest, ParallelWalkReportsWhatTheWalkReports) {
    // 6 × 5 × 4 = 120 files under 36 folders. Each file holds a + b + f bytes, so a size reported
    // for the wrong file shows up as a mismatch.
    for (int a = 0; a < 6; ++a)
        for (int b = 0; b < 5; ++b)
            for (int f = 0; f < 4; ++f)
                sandbox.writeFile("tree/p" + std::to_string(a) + "/q" + std::to_string(b) + "/f" +
                                      std::to_string(f) + ".txt",
                                  std::string(static_cast<std::size_t>(a + b + f), 'x'));
    const std::string base = root().string();
    struct Row {
        std::string relative;
        int depth;
        FileKind kind;
        std::uint64_t size;
        // Sorting looks only at the path. The defaulted equality compares every field, so depth,
        // kind and size must match as well.
        bool operator<(const Row& o) const { return relative < o.relative; }
        bool operator==(const Row& o) const = default;
    };
    // The serial reference applies the same prune rule, and both sides are sorted, so the order of
    // the parallel reports does not matter.
    auto serial = [&](const WalkOptions& options, const std::string& prune) {
        std::vector<Row> rows;
        walk(base, options, [&](const WalkEntry& e) {
            rows.push_back(
                {e.path->substr(base.size() + 1), e.depth, e.kind, e.details ? e.details->size : 0});
            return e.name() == prune ? WalkAction::Prune : WalkAction::Continue;
        });
        std::sort(rows.begin(), rows.end());
        return rows;
    };
    WalkOptions deep, shallow;
    shallow.maxDepth = 2;
    for (unsigned threads : {1u, 2u, 4u}) {
        for (const auto& walkCase : {std::pair{deep, std::string()}, std::pair{deep, std::string("p3")},
                                     std::pair{shallow, std::string()}}) {
            const WalkOptions& options = walkCase.first;
            const std::string& prune = walkCase.second;
            SCOPED_TRACE(std::to_string(threads) + " threads, prune '" + prune + "', depth " +
                         std::to_string(options.maxDepth));
            std::mutex mutex;
            std::vector<Row> rows;
            std::set<std::string> reported;
            bool ordered = true, threadsInRange = true;
            // The callback can run on several threads at once, so the mutex guards all the shared
            // state. An entry counts as ordered when its parent folder was reported first. The
            // root's own entries have no slash and are not checked.
            auto result = walkInParallel(base, options, threads, [&](const WalkEntry& e, unsigned thread) {
                std::lock_guard lock(mutex);
                std::string rel = e.path->substr(base.size() + 1);
                auto slash = rel.find_last_of('/');
                if (slash != std::string::npos && !reported.count(rel.substr(0, slash))) ordered = false;
                threadsInRange = threadsInRange && thread < threads;
                reported.insert(rel);
                rows.push_back({rel, e.depth, e.kind, e.details ? e.details->size : 0});
                return e.name() == prune ? WalkAction::Prune : WalkAction::Continue;
            });
            EXPECT_EQ(result, WalkResult::Completed);
            std::sort(rows.begin(), rows.end());
            EXPECT_EQ(rows, serial(options, prune));
            EXPECT_TRUE(ordered);
            EXPECT_TRUE(threadsInRange);
        }
        std::atomic<int> count{0};
        // Ten callbacks ask to stop. The bound of 100 leaves room for entries other threads
        // already had in hand; the counter is atomic because no lock is taken here.
        auto stopped = walkInParallel(base, {}, threads, [&](const WalkEntry&, unsigned) {
            return ++count >= 10 ? WalkAction::Stop : WalkAction::Continue;
        });
        EXPECT_EQ(stopped, WalkResult::Stopped);
        EXPECT_LT(count.load(), 100);
    }
    Failure error;
    // A missing root gives RootError, with ENOENT stored in the failure.
    EXPECT_EQ(walkInParallel(
                  base + "/missing", {}, 2, [](const WalkEntry&, unsigned) { return WalkAction::Continue; },
                  &error),
              WalkResult::RootError);
    EXPECT_EQ(error.code, std::errc::no_such_file_or_directory);
}

// While another thread walks a folder, the calling thread keeps calling
// whileWaiting (a window's progress and cancel), and false from it ends the walk.
TEST_F(WalkerTest, ParallelWalkCallsBackWhileTheCallerWaits) {
    // Two folders of 20 files each: a full walk reports 2 + 40 = 42 entries.
    for (const char* folder : {"A", "B"})
        for (int f = 0; f < 20; ++f)
            sandbox.writeFile("wide/" + std::string(folder) + "/f" + std::to_string(f), "x");
    const std::string base = (sandbox.work() / "wide").string();
    for (bool keepGoing : {true, false}) {
        SCOPED_TRACE(keepGoing ? "goes on" : "stops");
        std::atomic<int> waitingCalls{0}, helperEntries{0}, entries{0};
        // Polls every millisecond, giving up after five seconds, so a handshake that never happens
        // slows the test instead of hanging it.
        auto until = [](const std::function<bool()>& done) {
            const auto give = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (!done() && std::chrono::steady_clock::now() < give)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
        // Depth-2 entries are the files inside A and B. Thread 0, the caller, holds its folder
        // until the helper has reported a file. The helper's first file then waits until
        // whileWaiting has run three times, which can only happen once the caller is waiting.
        // whileWaiting returns true twice; the third call returns keepGoing, and false ends the
        // walk as Stopped with fewer than 42 entries.
        auto result = walkInParallel(
            base, {}, 2,
            [&](const WalkEntry& e, unsigned thread) {
                ++entries;
                if (e.depth < 2) return WalkAction::Continue;
                if (thread == 0) {
                    // Holds its folder until the helper is inside the other one.
                    until([&] { return helperEntries.load() > 0; });
                } else if (++helperEntries == 1) {
                    // Holds its folder until the caller, done with its own, has waited a while.
                    until([&] { return waitingCalls.load() >= 3; });
                }
                return WalkAction::Continue;
            },
            nullptr, [&] { return ++waitingCalls < 3 || keepGoing; });
        EXPECT_GE(waitingCalls.load(), 3);
        EXPECT_EQ(result, keepGoing ? WalkResult::Completed : WalkResult::Stopped);
        if (keepGoing)
            EXPECT_EQ(entries.load(), 42);
        else
            EXPECT_LT(entries.load(), 42);
    }
}

TEST_F(WalkerTest, DetailsAndPostOrder) {
    WalkOptions options;
    // postOrder adds a Leave visit after each folder's contents. The root gets none, so only
    // deeper and sub appear, innermost first.
    options.postOrder = true;
    std::vector<std::string> leaves;
    std::uint64_t bytes = 0;
    walk(root().string(), options, [&](const WalkEntry& e) {
        if (e.visit == WalkVisit::Leave)
            leaves.emplace_back(e.name());
        else if (e.details && e.details->kind == FileKind::Regular)
            bytes += e.details->size;
        return WalkAction::Continue;
    });
    EXPECT_EQ(bytes, 6u);
    EXPECT_EQ(leaves, (std::vector<std::string>{"deeper", "sub"}));
}

TEST_F(WalkerTest, DetailsReadOnDemandMatchThoseOfTheFullPathAndLeaveLinksUnfollowed) {
    WalkOptions options;
    // With details off, readDetails fetches them on demand from the entry. They must equal
    // fileDetails on the full path, which does not follow links unless asked, so both report
    // link-to-folder as a Symlink.
    options.details = false;
    std::size_t compared = 0;
    walk(root().string(), options, [&](const WalkEntry& e) {
        if (e.visit != WalkVisit::Entry) return WalkAction::Continue;
        auto here = e.readDetails();
        auto full = fileDetails(*e.path);
        EXPECT_TRUE(here && full) << *e.path;
        if (!here || !full) return WalkAction::Continue;
        EXPECT_EQ(here->kind, full->kind) << *e.path;
        EXPECT_EQ(here->size, full->size) << *e.path;
        EXPECT_EQ(here->owner, full->owner) << *e.path;
        EXPECT_EQ(here->lastWrite, full->lastWrite) << *e.path;
        EXPECT_EQ(here->lastAccess, full->lastAccess) << *e.path;
        if (e.name() == "link-to-folder") {
            EXPECT_EQ(here->kind, FileKind::Symlink);
        }
        ++compared;
        return WalkAction::Continue;
    });
    EXPECT_EQ(compared, 8u); // a.txt, link-to-folder, pipe, sub, b.txt, deeper, c.txt, loop
}

// As a normal user (CI runs as root, which reads every folder).
TEST_F(WalkerTest, UnreadableFolderIsReportedAndTheWalkGoesOn) {
    // Runs as a normal user who owns the sandbox root. Removing all permissions from sub makes it
    // unreadable, which should give exactly one Error visit while a.txt is still reached.
    orvtest::Isolation how;
    how.asUser = true;
    how.asUserOwning = {sandbox.root()};
    ORV_RUN_ISOLATED(how, nullptr, [&] {
        fs::permissions(root() / "sub", fs::perms::none);
        int errors = 0;
        bool sawA = false;
        walk(root().string(), {}, [&](const WalkEntry& e) {
            errors += e.visit == WalkVisit::Error;
            sawA |= e.name() == "a.txt";
            return WalkAction::Continue;
        });
        // The permissions are restored so the sandbox can remove the folder afterwards.
        fs::permissions(root() / "sub", fs::perms::owner_all);
        return errors == 1 && sawA ? 0 : 1;
    });
}

TEST_F(WalkerTest, RootErrorsAndNonUtf8Names) {
    Failure error;
    EXPECT_EQ(walk((root() / "missing").string(), {}, [](const WalkEntry&) { return WalkAction::Continue; },
                   &error),
              WalkResult::RootError);
    EXPECT_EQ(error.code, std::errc::no_such_file_or_directory);
    // The failure message names the path that could not be opened.
    EXPECT_NE(error.message.find("missing"), std::string::npos) << error.message;
    // A lone 0xE9 byte is not valid UTF-8. The walk must still report the name with the byte as it
    // was.
    sandbox.writeFile("tree/caf\xE9.txt", "x");
    EXPECT_TRUE(names(walkAll(root())).count("caf\xE9.txt"));
}

TEST(WalkerPseudo, ProcIsAPseudoFileSystem) {
    int fd = open("/proc", O_RDONLY | O_DIRECTORY);
    if (fd < 0) GTEST_SKIP() << "no /proc";
    EXPECT_TRUE(isPseudoFileSystem(fd));
    close(fd);
    // The temporary folder is an ordinary file system, so it must not count as pseudo.
    fd = open(fs::temp_directory_path().c_str(), O_RDONLY | O_DIRECTORY);
    EXPECT_FALSE(isPseudoFileSystem(fd));
    close(fd);
}

TEST_F(FileDetailsTest, FileDetailsAttributes) {
    auto file = sandbox.writeFile(".hidden", "12345");
    auto folder = sandbox.work() / "dir";
    fs::create_directory(folder);
    // owner_read alone makes the file ReadOnly, and the leading dot makes it Hidden.
    fs::permissions(file, fs::perms::owner_read);
    fs::create_symlink(file, sandbox.work() / "link");
    auto f = fileDetails(file);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->kind, FileKind::Regular);
    EXPECT_EQ(f->size, 5u);
    EXPECT_EQ(f->attributes, attr::Hidden | attr::ReadOnly);
    auto d = fileDetails(folder);
    EXPECT_EQ(d->attributes, attr::Directory);
    auto l = fileDetails(sandbox.work() / "link");
    EXPECT_EQ(l->kind, FileKind::Symlink);
    EXPECT_TRUE(l->attributes & attr::ReparsePoint);
    // A true second argument follows the link to the file it points at.
    EXPECT_EQ(fileDetails(sandbox.work() / "link", true)->kind, FileKind::Regular);
    auto none = fileDetails(sandbox.work() / "none");
    ASSERT_FALSE(none);
    EXPECT_EQ(none.failure().code, std::errc::no_such_file_or_directory);
    EXPECT_EQ(attributesFor(FileKind::Regular, 0644, 10, 8, "plain"), attr::Normal);
    EXPECT_EQ(attributesFor(FileKind::CharDevice, 0666, 0, 0, "null"), attr::Device);
    // The same call with a 1 MiB size in place of 10 bytes, the fourth argument still 8, yields
    // SparseFile instead of Normal.
    EXPECT_EQ(attributesFor(FileKind::Regular, 0644, 1 << 20, 8, "sparse"), attr::SparseFile);

    auto entries = listDirectory(sandbox.work());
    ASSERT_TRUE(entries);
    // Three entries: .hidden, dir and link, so . and .. are not listed.
    EXPECT_EQ(entries->size(), 3u);
}

// A birth time is reported only where the system gave one, and no other time
// stands in for it: fstatat (details without creation) has none.
TEST_F(FileDetailsTest, CreationIsValidOnlyWhenTheSystemGaveABirthTime) {
    auto file = sandbox.writeFile("f", "x");
    // The last write is moved 400 days back, so a real birth time from just now must come later
    // than it. statx is asked directly to learn whether this file system keeps birth times.
    fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(24 * 400));
    struct statx sx {};
    ASSERT_EQ(statx(AT_FDCWD, file.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &sx), 0);
    const bool hasBirth = (sx.stx_mask & STATX_BTIME) != 0;

    auto full = fileDetails(file);
    ASSERT_TRUE(full);
    EXPECT_TRUE(full->has(field::Basic | field::Owner));
    EXPECT_EQ(full->has(field::Creation), hasBirth);
    EXPECT_EQ(full->creationTime().has_value(), hasBirth);
    if (hasBirth) {
        EXPECT_GT(*full->creationTime(), full->lastWrite); // written long before it was born
    }

    int dir = open(sandbox.work().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(dir, 0);
    // fileDetailsAt with false reads without the creation field, so creation stays a default
    // FileTime and creationTime() is empty.
    auto cheap = fileDetailsAt(dir, "f", "f", false);
    close(dir);
    ASSERT_TRUE(cheap);
    EXPECT_TRUE(cheap->has(field::Basic | field::Owner));
    EXPECT_FALSE(cheap->has(field::Creation));
    EXPECT_FALSE(cheap->creationTime());
    EXPECT_EQ(cheap->creation, FileTime{});
}
