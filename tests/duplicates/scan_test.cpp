/*
 * Runs scanForDuplicates end to end on real files written into a sandbox work folder. ScanTest
 * writes the files and builds settings that search the work folder with no lower size bound and a
 * recurse depth of 0. It runs the scan and reduces each clone row to its path relative to the work
 * folder, its group and its colour. Observer records every status text and lets a test cancel the
 * scan, remove files or throw at a chosen step or progress call. The tests cover how files enter
 * the list and how groups are cut, reference folders, dates, file kinds, vanished files,
 * cancelling, parallel content workers, the work files written and recorded file identities.
 */
#include "duplicates/scan.h"

#include "platform/time_convert.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <functional>
#include <map>
#include <set>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace duplicates;

// Calls back on every status text, so a test can cancel or disturb a given step.
struct Observer : DuplicateScanObserver {
    std::function<void(const std::string&)> onStatus;
    std::vector<std::string> statuses;
    // cancelled() returns this flag, so a callback that sets it asks the running scan to stop.
    bool cancel = false;
    // The text is stored before onStatus runs, so onProgress can read the current step from
    // statuses.back().
    void statusChanged(const std::string& text) override {
        statuses.push_back(text);
        if (onStatus) onStatus(text);
    }
    std::function<void()> onProgress;
    void progressed(std::size_t) override {
        if (onProgress) onProgress();
    }
    bool cancelled() override { return cancel; }
    // Returns 7 for the Clones list and 8 for any other list, so a test can tell which list an
    // index was asked for: clone rows expect 7 and nodes 8.
    std::int32_t imageIndex(const std::string&, IconList list) override {
        return list == IconList::Clones ? 7 : 8;
    }
};

// Changes only the modification time. The access entry is UTIME_OMIT, so it stays as it is, and
// the FileTime's count since its epoch is split into whole seconds and the nanosecond remainder.
void setLastWrite(const fs::path& path, platform::FileTime t) {
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
    timespec times[2] = {{0, UTIME_OMIT},
                         {static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// One listed clone, cut down to what the tests compare; the defaulted == and the printer below let
// EXPECT_EQ compare and show whole vectors of rows.
struct Row {
    std::string path; // relative to the work folder
    int group;
    int color;
    friend bool operator==(const Row&, const Row&) = default;
};

std::ostream& operator<<(std::ostream& os, const Row& r) {
    return os << "{" << r.path << " g" << r.group << " c" << r.color << "}";
}

class ScanTest : public orvtest::SandboxTest {
protected:
    // An empty folder list means the work folder alone; minSize is reset so that no lower bound
    // drops the tiny test files.
    DuplicateScanSettings settingsFor(std::vector<std::string> folders = {}) {
        DuplicateScanSettings s;
        s.folders = folders.empty() ? std::vector<std::string>{sandbox.work().string()} : folders;
        s.minSize.reset();
        s.recurseDepth = 0;
        return s;
    }
    void write(const std::string& relative, const std::string& content) {
        sandbox.writeFile(relative, content);
    }
    // rfind(base) == 0 is a prefix test: paths under the work folder lose the prefix, and any
    // other path is kept whole so that it shows up plainly in a failure.
    std::vector<Row> rows(const DuplicateScanResult& result) {
        std::vector<Row> out;
        const std::string base = sandbox.work().string() + "/";
        for (const auto& r : result.clones)
            out.push_back({r.FileName.substr(r.FileName.rfind(base) == 0 ? base.size() : 0), r.GroupIndex,
                           r.GroupColor});
        return out;
    }
    // Uses a passive Observer that never cancels or disturbs the scan.
    DuplicateScanResult scan(const DuplicateScanSettings& s) {
        Observer o;
        return scanForDuplicates(s, o);
    }
};

struct File {
    std::string path;
    std::string content;
};

// One table row: files to write, an optional change to the default settings (nullptr keeps them)
// and the rows expected, in list order.
struct Case {
    const char* what;
    std::vector<File> files;
    std::function<void(DuplicateScanSettings&)> tweak;
    std::vector<Row> expected;
};

// By default a group is a set of files with equal name and size; md5 and bytes switch on content
// checks by hash or byte by byte. BigOtherEnd differs from Big only in its last byte and
// BigOtherStart only in its first. With equal sizes, a match on any single block must not be taken
// for a match of the whole file.
TEST_F(ScanTest, WhoEntersTheListAndHowGroupsAreCut) {
    const std::string A(10, 'a'), B(10, 'b');
    // Past the first 64 KiB block read on its own.
    const std::string Big(300000, 'x'), BigOtherEnd = Big.substr(1) + "y",
                                        BigOtherStart = "y" + Big.substr(1);
    auto md5 = [](DuplicateScanSettings& s) { s.compareContent = true; };
    auto bytes = [](DuplicateScanSettings& s) {
        s.compareContent = true;
        s.compare = ContentCompare::ByteToByte;
    };
    // With content checks, files A, B, A, B of one name and size still form one group: a file
    // enters when another file has its bytes, and the group stays the name-and-size set. In the
    // ordering case the rows run a.txt (group 0, colour 1), the 5-byte b.txt (group 1, colour 2),
    // then the 7-byte b.txt (group 2, colour 1); p comes before q by path, and u/only.txt has no
    // partner.
    const Case cases[] = {
        {"two report.txt of equal size",
         {{"x/report.txt", "12345"}, {"y/report.txt", "abcde"}},
         nullptr,
         {{"x/report.txt", 0, 1}, {"y/report.txt", 0, 1}}},
        {"names compare case-sensitively",
         {{"x/Report.txt", "12345"}, {"y/report.txt", "12345"}},
         nullptr,
         {}},
        {"three files of two sizes",
         {{"x/a.bin", A}, {"y/a.bin", B}, {"z/a.bin", A + A}},
         nullptr,
         {{"x/a.bin", 0, 1}, {"y/a.bin", 0, 1}}},
        {"four files whose contents form two pairs (MD5): one group",
         {{"1/a.bin", A}, {"2/a.bin", B}, {"3/a.bin", A}, {"4/a.bin", B}},
         md5,
         {{"1/a.bin", 0, 1}, {"2/a.bin", 0, 1}, {"3/a.bin", 0, 1}, {"4/a.bin", 0, 1}}},
        {"four files whose contents form two pairs (bytes): one group",
         {{"1/a.bin", A}, {"2/a.bin", B}, {"3/a.bin", A}, {"4/a.bin", B}},
         bytes,
         {{"1/a.bin", 0, 1}, {"2/a.bin", 0, 1}, {"3/a.bin", 0, 1}, {"4/a.bin", 0, 1}}},
        {"equal contents among unequal ones",
         {{"1/a.bin", A}, {"2/a.bin", B}, {"3/a.bin", A}, {"4/a.bin", std::string(10, 'c')}},
         bytes,
         {{"1/a.bin", 0, 1}, {"3/a.bin", 0, 1}}},
        {"two files differing in the last byte (bytes)",
         {{"1/a.bin", A}, {"2/a.bin", A.substr(1) + "b"}},
         bytes,
         {}},
        {"two files differing in the last byte (MD5)",
         {{"1/a.bin", A}, {"2/a.bin", A.substr(1) + "b"}},
         md5,
         {}},
        {"larger files: equal first blocks, different ends (MD5)",
         {{"1/big.bin", Big}, {"2/big.bin", BigOtherEnd}, {"3/big.bin", Big}, {"4/big.bin", BigOtherStart}},
         md5,
         {{"1/big.bin", 0, 1}, {"3/big.bin", 0, 1}}},
        {"larger files: equal first blocks, different ends (bytes)",
         {{"1/big.bin", Big}, {"2/big.bin", BigOtherEnd}, {"3/big.bin", Big}},
         bytes,
         {{"1/big.bin", 0, 1}, {"3/big.bin", 0, 1}}},
        {"content ignored by default",
         {{"1/a.bin", A}, {"2/a.bin", B}},
         nullptr,
         {{"1/a.bin", 0, 1}, {"2/a.bin", 0, 1}}},
        {"groups by name then size, colours alternate, equal name and size by path",
         {{"q/b.txt", "12345"},
          {"p/b.txt", "12345"},
          {"r/b.txt", "1234567"},
          {"s/b.txt", "7654321"},
          {"t/a.txt", "1"},
          {"u/a.txt", "2"},
          {"u/only.txt", "1"}},
         nullptr,
         {{"t/a.txt", 0, 1},
          {"u/a.txt", 0, 1},
          {"p/b.txt", 1, 2},
          {"q/b.txt", 1, 2},
          {"r/b.txt", 2, 1},
          {"s/b.txt", 2, 1}}},
        {"masks ignore case and pick names",
         {{"1/a.TXT", "1"}, {"2/a.TXT", "1"}, {"1/b.pdf", "1"}, {"2/b.pdf", "1"}},
         [](DuplicateScanSettings& s) { s.masks = {"*.txt"}; },
         {{"1/a.TXT", 0, 1}, {"2/a.TXT", 0, 1}}},
        {"size limits are inclusive",
         {{"1/s", "1"}, {"2/s", "1"}, {"1/m", "123"}, {"2/m", "123"}, {"1/l", "12345"}, {"2/l", "12345"}},
         [](DuplicateScanSettings& s) {
             // Both bounds at 3 keep only the 3-byte pair, so each bound includes its own value.
             s.minSize = 3;
             s.maxSize = 3;
         },
         {{"1/m", 0, 1}, {"2/m", 0, 1}}},
        {"recurse depth counts levels below the folder",
         {{"a.txt", "1"}, {"1/a.txt", "1"}, {"1/2/a.txt", "1"}},
         [](DuplicateScanSettings& s) { s.recurseDepth = 1; },
         {{"1/a.txt", 0, 1}, {"a.txt", 0, 1}}},
        {"without subfolders only the folder's own files",
         {{"a.txt", "1"}, {"1/a.txt", "1"}},
         [](DuplicateScanSettings& s) { s.includeSubfolders = false; },
         {}},
        {"excluded folders are not entered",
         {{"1/a.txt", "1"}, {"2/a.txt", "1"}, {"skip/a.txt", "1"}},
         [this](DuplicateScanSettings& s) { s.exclusions = {(sandbox.work() / "skip").string()}; },
         {{"1/a.txt", 0, 1}, {"2/a.txt", 0, 1}}},
        {"any name: groups are sets of equal contents, by size, whatever the names",
         {{"1/a.bin", A},
          {"2/other.dat", B},
          {"3/copy of a", A},
          {"4/b.bin", B},
          {"5/a.bin", std::string(10, 'c')},
          {"6/big", Big},
          {"7/big copy", Big},
          {"8/big", BigOtherEnd}},
         [](DuplicateScanSettings& s) { s.anyName = true; },
         {{"1/a.bin", 0, 1},
          {"3/copy of a", 0, 1},
          {"2/other.dat", 1, 2},
          {"4/b.bin", 1, 2},
          {"6/big", 2, 1},
          {"7/big copy", 2, 1}}},
        {"any name, bytes compared, many copies read side by side and hashed",
         [&] {
             // Forty files named 100 to 139 in one folder, holding A at even and B at odd numbers;
             // every name is unique, so only anyName can pair them.
             std::vector<File> files;
             for (int i = 0; i < 40; ++i)
                 files.push_back({"m/" + std::to_string(100 + i), i % 2 ? B : A});
             return files;
         }(),
         [](DuplicateScanSettings& s) {
             s.anyName = true;
             s.compareContent = true;
             s.compare = ContentCompare::ByteToByte;
         },
         [&] {
             std::vector<Row> rows;
             // Group 0 holds the twenty even-numbered A files in colour 1, and group 1 the twenty
             // odd B files in colour 2, each in name order.
             for (int g = 0; g < 2; ++g)
                 for (int i = 0; i < 40; ++i)
                     if (i % 2 == g) rows.push_back({"m/" + std::to_string(100 + i), g, g ? 2 : 1});
             return rows;
         }()},
        {"a folder chosen twice and with its subfolder: no file is its own copy",
         {{"1/a.txt", "1"}, {"2/a.txt", "1"}, {"1/single.txt", "1"}},
         [this](DuplicateScanSettings& s) {
             // The work folder is given verbatim twice, with a trailing slash, and through its
             // subfolder both directly and via '..'. The expected rows list each file once and
             // leave 1/single.txt unpaired.
             const std::string w = sandbox.work().string();
             s.folders = {w, w + "/", w + "/1", w + "/1/../1", w};
         },
         {{"1/a.txt", 0, 1}, {"2/a.txt", 0, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptying the work folder first keeps files of earlier cases out of this case's groups.
        fs::remove_all(sandbox.work());
        fs::create_directories(sandbox.work());
        for (const auto& f : c.files)
            write(f.path, f.content);
        auto s = settingsFor();
        if (c.tweak) c.tweak(s);
        auto result = scan(s);
        EXPECT_FALSE(result.cancelled);
        EXPECT_EQ(rows(result), c.expected);
        // CloneIDs count 1, 2, 3 and so on in list order.
        for (std::size_t i = 0; i < result.clones.size(); ++i)
            EXPECT_EQ(result.clones[i].CloneID, static_cast<int>(i + 1));
    }
}

// Only mine is searched and ref serves as reference. The expected rows pair mine/b.txt with
// ref/b.txt, listed after it and marked Reference, and pair mine/d.txt with mine/x/d.txt. The
// a.txt and c.txt pairs that lie wholly inside ref are left out. Name-only and content comparison
// must give the same list.
TEST_F(ScanTest, ReferenceFoldersAreSearchedMarkedAndNeverAloneInAGroup) {
    // "ref" is not among the folders searched, only a reference folder.
    write("ref/a.txt", "alpha");
    write("ref/sub/a.txt", "alpha"); // a copy inside the references alone
    write("ref/b.txt", "bravo");
    write("ref/c.txt", "charl");
    write("ref/c/c.txt", "charl");
    write("mine/b.txt", "bravo");
    write("mine/d.txt", "delta");
    write("mine/x/d.txt", "delta");
    for (bool content : {false, true}) {
        auto s = settingsFor({(sandbox.work() / "mine").string()});
        s.references = {(sandbox.work() / "ref").string()};
        s.compareContent = content;
        auto result = scan(s);
        std::vector<std::pair<std::string, bool>> listed;
        const std::string base = sandbox.work().string() + "/";
        for (const auto& r : result.clones)
            listed.emplace_back(r.FileName.substr(base.size()), r.Reference);
        EXPECT_EQ(
            listed,
            (std::vector<std::pair<std::string, bool>>{
                {"mine/b.txt", false}, {"ref/b.txt", true}, {"mine/d.txt", false}, {"mine/x/d.txt", false}}))
            << "content " << content;
        // The last row is in group 1, so exactly two groups are cut.
        EXPECT_EQ(result.clones.back().GroupIndex, 1);
        EXPECT_EQ(result.items.count(base + "ref/b.txt"), 1u) << "a reference is recorded like any row";
    }
}

TEST_F(ScanTest, DateCriteria) {
    // Times chosen inside one 2^32 x 100 ns window, and ten minutes apart.
    const std::uint64_t window = std::uint64_t(1) << 32;
    // The file time of second 1700000000 is divided by 2^32 and multiplied back, which clears its
    // low 32 bits. base plus 10000000 ticks (one second) or 6000000000 ticks (ten minutes) then
    // stays in the same window.
    const std::uint64_t base =
        (platform::toFileTime(platform::FileTime(std::chrono::seconds(1700000000))) / window) * window;
    // Converts a tick count back to a FileTime for setLastWrite.
    auto at = [&](std::uint64_t ticks) { return platform::fromFileTime(ticks); };
    struct DateCase {
        const char* what;
        bool creation, modified;
        std::uint64_t second; // the second file's file time
        bool match;
    } cases[] = {
        {"modified: one second apart in one window", false, true, base + 10000000, true},
        {"modified: ten minutes apart", false, true, base + 6000000000ull, false},
        {"creation: one second apart", true, false, base + 10000000, false},
        {"creation: same millisecond", true, false, base + 1000, true},
        {"both: same millisecond", true, true, base + 1000, true},
        {"neither: ten minutes apart", false, false, base + 6000000000ull, true},
    };
    // The table expects the modified-date check to accept one second apart but not ten minutes.
    // The creation-date check accepts only 1000 ticks (100 µs) apart, not one second. With neither
    // check, files ten minutes apart still match.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The same two paths are rewritten for every case, and each file then gets its own
        // modification time.
        auto p1 = sandbox.writeFile("1/d.txt", "x"), p2 = sandbox.writeFile("2/d.txt", "x");
        setLastWrite(p1, at(base));
        setLastWrite(p2, at(c.second));
        auto s = settingsFor();
        s.sameCreationDate = c.creation;
        s.sameModifiedDate = c.modified;
        EXPECT_EQ(scan(s).clones.size(), c.match ? 2u : 0u);
    }
}

// Only the two regular files may be listed. The fifo, the symlink to 1/a.bin, the bound socket and
// the files behind the linked folder carry the same name but stay out.
TEST_F(ScanTest, OnlyRegularFilesTakePart) {
    // A pipe, a socket and a link carry the duplicate name; reading a pipe would hang.
    write("1/a.bin", "same");
    write("2/a.bin", "same");
    fs::create_directories(sandbox.work() / "3");
    fs::create_directories(sandbox.work() / "4");
    ASSERT_EQ(mkfifo((sandbox.work() / "3/a.bin").c_str(), 0644), 0);
    fs::create_symlink(sandbox.work() / "1/a.bin", sandbox.work() / "4/a.bin");
    int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::string sockPath = (sandbox.work() / "5" / "a.bin").string();
    fs::create_directories(sandbox.work() / "5");
    // sun_path is a fixed array, so the path and its terminating NUL must fit before strcpy.
    ASSERT_LT(sockPath.size(), sizeof addr.sun_path);
    std::strcpy(addr.sun_path, sockPath.c_str());
    // bind creates the socket's file in folder 5, where the scan will meet it.
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // A linked folder is not followed.
    fs::create_directory_symlink(sandbox.work() / "1", sandbox.work() / "linked");

    auto s = settingsFor();
    s.compareContent = true;
    auto result = scan(s);
    // The socket is closed only after the scan, so its file exists for the whole scan.
    close(sock);
    EXPECT_EQ(rows(result), (std::vector<Row>{{"1/a.bin", 0, 1}, {"2/a.bin", 0, 1}}));
}

// Three a.bin, two b.bin and three c.bin copies are written.
TEST_F(ScanTest, UnreadableOrVanishedFilesMatchNothingAndTheScanGoesOn) {
    for (const char* d : {"1", "2", "3"})
        write(std::string(d) + "/a.bin", "content");
    for (const char* d : {"1", "2"})
        write(std::string(d) + "/b.bin", "other");
    for (const char* d : {"1", "2", "3"})
        write(std::string(d) + "/c.bin", "third");

    // a.bin/1 disappears before it is read; b.bin/1 and c.bin/3 after step 1.
    Observer o;
    // 1/a.bin goes when checking starts, leaving 2 and 3 paired. When creating starts, 1/b.bin
    // goes, leaving 2/b.bin alone, and 3/c.bin goes, leaving 1 and 2 paired. The counts expect one
    // unreadable file and two vanished files.
    o.onStatus = [&](const std::string& text) {
        if (text == kStatusChecking) fs::remove(sandbox.work() / "1/a.bin");
        if (text == kStatusCreating) {
            fs::remove(sandbox.work() / "1/b.bin");
            fs::remove(sandbox.work() / "3/c.bin");
        }
    };
    auto s = settingsFor();
    s.compareContent = true;
    auto result = scanForDuplicates(s, o);
    EXPECT_EQ(rows(result),
              (std::vector<Row>{{"2/a.bin", 0, 1}, {"3/a.bin", 0, 1}, {"1/c.bin", 1, 2}, {"2/c.bin", 1, 2}}));
    EXPECT_EQ(result.counts.unreadable, 1u);
    EXPECT_EQ(result.counts.vanished, 2u);
}

// For each of the four steps, the scan is cancelled when that step's status arrives. It must then
// report cancelled with no rows, nodes or types, and a new scan must still find both files.
TEST_F(ScanTest, CancelAtEveryStepThenRescan) {
    write("1/a.txt", "1");
    write("2/a.txt", "1");
    for (const char* step : {kStatusSearching, kStatusChecking, kStatusCreating, kStatusIndexing}) {
        SCOPED_TRACE(step);
        Observer o;
        // OR-ing keeps the flag set once it is raised, since later status texts no longer equal
        // step.
        o.onStatus = [&](const std::string& text) { o.cancel = o.cancel || text == step; };
        auto cancelled = scanForDuplicates(settingsFor(), o);
        EXPECT_TRUE(cancelled.cancelled);
        EXPECT_TRUE(cancelled.clones.empty());
        EXPECT_TRUE(cancelled.nodes.empty());
        EXPECT_TRUE(cancelled.types.empty());

        auto again = scan(settingsFor());
        EXPECT_FALSE(again.cancelled);
        EXPECT_EQ(again.clones.size(), 2u);
    }
}

// Each compare mode runs with one worker and then with four, and every list and count must come
// out identical.
TEST_F(ScanTest, ContentWorkersGiveTheSameResultAsOne) {
    // Many small classes, so that four workers interleave: equal copies, copies
    // differing only in their last byte (inside and past the first block read on
    // its own), and one file gone before its contents are read.
    for (int n = 0; n < 60; ++n) {
        // When n % 3 == 0 the body is 70000 + n bytes, past a 64 KiB first block; otherwise it is
        // 100 + n bytes. The file gets 2 + n % 3 copies, in folders d0, d1 and so on.
        std::string body(n % 3 == 0 ? 70000 + n : 100 + n, static_cast<char>('a' + n % 26));
        const std::string name = "f" + std::to_string(n) + ".bin";
        for (int copy = 0; copy < 2 + n % 3; ++copy) {
            std::string content = body;
            // For example, n = 1 gives 101 bytes in 3 copies with copy 0 altered, so only the d1
            // and d2 copies are equal; n % 4 == 2 alters every copy but copy 0.
            if ((n % 4 == 1 && copy == 0) || (n % 4 == 2 && copy > 0)) content.back() = 'z';
            // Running after the line above, this gives every copy its own last byte, so names with
            // n % 5 == 4 have no equal pair.
            if (n % 5 == 4) content.back() = static_cast<char>('0' + copy);
            write("d" + std::to_string(copy) + "/" + name, content);
        }
    }
    write("d0/gone.bin", "same");
    write("d2/gone.bin", "same");
    for (ContentCompare compare : {ContentCompare::MD5, ContentCompare::ByteToByte}) {
        std::vector<DuplicateScanResult> results;
        for (unsigned workers : {1u, 4u}) {
            write("d1/gone.bin", "same"); // rewritten each time: its date is never listed
            Observer o;
            o.onStatus = [&](const std::string& text) {
                // d1/gone.bin goes before its contents are read, while the d0 and d2 copies stay
                // and match.
                if (text == kStatusChecking) fs::remove(sandbox.work() / "d1/gone.bin");
            };
            auto s = settingsFor();
            s.compareContent = true;
            s.compare = compare;
            s.contentWorkers = workers;
            results.push_back(scanForDuplicates(s, o));
        }
        const auto &one = results[0], &four = results[1];
        SCOPED_TRACE(compare == ContentCompare::MD5 ? "MD5" : "bytes");
        EXPECT_FALSE(four.cancelled);
        EXPECT_GT(one.clones.size(), 60u);
        // The one unreadable file is d1/gone.bin.
        EXPECT_EQ(one.counts.unreadable, 1u);
        EXPECT_EQ(four.clones, one.clones);
        EXPECT_EQ(four.nodes, one.nodes);
        EXPECT_EQ(four.types, one.types);
        EXPECT_EQ(four.counts.candidates, one.counts.candidates);
        EXPECT_EQ(four.counts.filesRead, one.counts.filesRead);
        EXPECT_EQ(four.counts.unreadable, one.counts.unreadable);
        EXPECT_EQ(four.counts.vanished, one.counts.vanished);
        EXPECT_EQ(four.counts.bytesRead, one.counts.bytesRead);
    }
}

// The files listed are exactly those a plain reference lists (another file of
// the same name, size and bytes exists), for sizes on every edge of the blocks
// the reader uses and differences at their first byte, at block ends and last.
TEST_F(ScanTest, ContentChecksAgreeWithAReferenceAtBlockEdges) {
    // Sizes sit on both sides of 65536, 262144 and 327680; variants with upTo are written only for
    // sizes up to 65537, which keeps the 33- and 34-copy sets small.
    const std::size_t sizes[] = {0, 1, 65535, 65536, 65537, 262144, 327680, 327681, 600000};
    struct Variant {
        int copies;
        std::ptrdiff_t differsAt; // -1: all equal, else an offset (from the end when < -1)
        int differing = 1;        // the last copies that differ there (alike among themselves)
        std::size_t upTo = SIZE_MAX;
    };
    // Classes of two are compared as a pair, up to 32 files side by side, larger ones hashed.
    const Variant variants[] = {
        {2, -1},     {3, -1},       {2, 0},         {3, -2},    {2, 65535},        {2, 65536},
        {3, 327680}, {4, 65536, 2}, {3, 262143, 2}, {5, -2, 3}, {33, 0, 1, 65537}, {34, -2, 17, 65537}};
    std::map<std::string, std::string> written;
    int serial = 0;
    for (std::size_t size : sizes) {
        for (const Variant& v : variants) {
            if (size > v.upTo) continue;
            // Each size and variant gets a unique name, so its copies can only match each other.
            const std::string name = "f" + std::to_string(serial++) + ".bin";
            std::string body(size, '\0');
            for (std::size_t i = 0; i < size; ++i)
                body[i] = static_cast<char>((i * 131 + size) % 251);
            for (int copy = 0; copy < v.copies; ++copy) {
                std::string content = body;
                // An offset below -1 counts from the end: -2 maps to size - 1, the last byte, e.g.
                // 65535 for a 65536-byte file.
                const std::ptrdiff_t at =
                    v.differsAt < -1 ? static_cast<std::ptrdiff_t>(size) + v.differsAt + 1 : v.differsAt;
                // Only the last `differing` copies change. An offset at or past the size changes
                // nothing: for {3, 327680} with size 327680 all three copies stay equal, while
                // with size 327681 the last copy differs and copies 0 and 1 are expected.
                if (copy >= v.copies - v.differing && at >= 0 && static_cast<std::size_t>(at) < size)
                    content[static_cast<std::size_t>(at)] ^= 1;
                // The copy number gives folders d00 to d33, so copies of one name sit in distinct
                // folders.
                const std::string rel =
                    "d" + std::to_string(copy / 10) + std::to_string(copy % 10) + "/" + name;
                write(rel, content);
                written[rel] = content;
            }
        }
    }
    // A file is expected when another file of the same name has identical bytes; equal bytes
    // already imply equal size.
    std::set<std::string> expected;
    for (const auto& [rel, content] : written)
        for (const auto& [other, otherContent] : written)
            if (other != rel && fs::path(other).filename() == fs::path(rel).filename() &&
                otherContent == content)
                expected.insert(rel);
    ASSERT_FALSE(expected.empty());
    for (ContentCompare compare : {ContentCompare::MD5, ContentCompare::ByteToByte}) {
        auto s = settingsFor();
        s.compareContent = true;
        s.compare = compare;
        std::set<std::string> listed;
        for (const Row& r : rows(scan(s)))
            listed.insert(r.path);
        EXPECT_EQ(listed, expected) << (compare == ContentCompare::MD5 ? "MD5" : "bytes");
    }
}

// Eight sparse 1000000000-byte files form four same-name pairs. The first progress call during
// checking cancels the scan, and bytesRead must stay under the 8000000000 bytes a full read would
// need, with one worker and with four.
TEST_F(ScanTest, CancelWhileContentsAreRead) {
    // Sparse files take no disk but are long to read: the workers must stop early.
    for (const char* name : {"a.img", "b.img", "c.img", "d.img"})
        for (const char* d : {"1", "2"})
            fs::resize_file(sandbox.writeFile(std::string(d) + "/" + name, ""), 1000000000ull);
    for (unsigned workers : {1u, 4u}) {
        SCOPED_TRACE(workers);
        Observer o;
        o.onProgress = [&] { o.cancel = o.cancel || o.statuses.back() == kStatusChecking; };
        auto s = settingsFor();
        s.compareContent = true;
        s.contentWorkers = workers;
        auto result = scanForDuplicates(s, o);
        EXPECT_TRUE(result.cancelled);
        EXPECT_TRUE(result.clones.empty());
        EXPECT_LT(result.counts.bytesRead, 8000000000ull);
    }
}

// Three groups: the 7-byte B.txt in three copies, a.png and b.txt in two copies each.
TEST_F(ScanTest, StatusTextsNodesTypesAndWorkFiles) {
    write("x/b.txt", "12345");
    write("y/b.txt", "12345");
    write("x/B.txt", "1234567");
    write("y/B.txt", "1234567");
    write("z/B.txt", "1234567");
    write("w/a.png", "1");
    write("v/a.png", "1");
    Observer o;
    auto result = scanForDuplicates(settingsFor(), o);
    EXPECT_EQ(o.statuses, (std::vector<std::string>{kStatusSearching, kStatusChecking, kStatusCreating,
                                                    kStatusIndexing, kStatusDone}));
    // Pair order is ordinal (B before a before b); the navigator's is case-insensitive.
    ASSERT_EQ(result.nodes.size(), 3u);
    const std::string w = sandbox.work().string();
    // The first node is named after the group and points at its first row by path (v before w),
    // with image index 8 from the Observer's non-clone list.
    EXPECT_EQ(result.nodes[0], (TNodeRecord{"a.png", w + "/v/a.png", "1 KB", 8, "(1 KB in 2 files.)"}));
    EXPECT_EQ(result.nodes[1].NodeName, "B.txt");
    EXPECT_EQ(result.nodes[1].NodeSummary, "(1 KB in 3 files.)");
    EXPECT_EQ(result.nodes[2].NodePath, w + "/x/b.txt");
    EXPECT_EQ(result.types, (std::vector<std::string>{"PNG image", "plain text document"}));
    ASSERT_EQ(result.clones.size(), 7u);
    // The first row is x/B.txt, size text "7", with the clone image index 7.
    EXPECT_EQ(result.clones[0].FileName, w + "/x/B.txt");
    EXPECT_EQ(result.clones[0].FileSize, "7");
    EXPECT_EQ(result.clones[0].ImageIndex, 7);
    EXPECT_FALSE(result.clones[0].FileDate.empty());

    // The work files hold the same records.
    const fs::path temp = sandbox.dataRoot() / "ORV10" / "Temp";
    std::string clist = orvtest::readFile(temp / "clist.cln"), nlist = orvtest::readFile(temp / "clistN.cln");
    // Each work file is a plain run of fixed-size records: seven clone records and three node
    // records.
    ASSERT_EQ(clist.size(), 7 * kCloneRecordSize);
    ASSERT_EQ(nlist.size(), 3 * kNodeRecordSize);
    for (std::size_t i = 0; i < 7; ++i)
        EXPECT_EQ(
            decodeCloneRecord(reinterpret_cast<const unsigned char*>(clist.data()) + i * kCloneRecordSize),
            result.clones[i]);
    // Only the third node record, at offset 2 * kNodeRecordSize, is decoded and compared.
    EXPECT_EQ(decodeNodeRecord(reinterpret_cast<const unsigned char*>(nlist.data()) + 2 * kNodeRecordSize),
              result.nodes[2]);
}

// For example, with only hidden files ignored, .bashrc and .cache/a.txt drop out while ro.txt and
// b.txt stay. In the last case .h itself is the chosen folder, and the b.txt files inside .h/1 and
// .h/2 are still listed.
TEST_F(ScanTest, IgnoredAttributes) {
    // Hidden = a name starting with "."; what lies in a hidden folder is hidden too;
    // read-only = not writable by the owner. A folder chosen by the user is searched
    // even when it is hidden itself.
    for (const char* d : {"1/", "2/", ".h/1/", ".h/2/"})
        for (const char* name : {".bashrc", ".cache/a.txt", "ro.txt", "b.txt"})
            write(std::string(d) + name, "x");
    for (const char* d : {"1/", "2/", ".h/1/", ".h/2/"})
        fs::permissions(sandbox.work() / d / "ro.txt", fs::perms::owner_write, fs::perm_options::remove);
    struct AttrCase {
        const char* what;
        bool test, hidden, readOnly;
        std::string folder;
        std::vector<std::string> names;
    } cases[] = {
        {"the test off: everything takes part",
         false,
         true,
         true,
         "",
         {".bashrc", "a.txt", "b.txt", "ro.txt"}},
        {"hidden and read-only ignored", true, true, true, "", {"b.txt"}},
        {"only hidden ignored", true, true, false, "", {"b.txt", "ro.txt"}},
        {"only read-only ignored", true, false, true, "", {".bashrc", "a.txt", "b.txt"}},
        {"a hidden folder that was chosen", true, true, true, ".h", {"b.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto s = settingsFor({(sandbox.work() / c.folder).string()});
        s.testAttributes = c.test;
        s.skipHidden = c.hidden;
        s.skipReadOnly = c.readOnly;
        std::set<std::string> names;
        auto result = scan(s);
        for (const auto& r : result.clones)
            names.insert(fs::path(r.FileName).filename().string());
        EXPECT_EQ(names, std::set<std::string>(c.names.begin(), c.names.end()));
    }
}

// Without content checks the bad_alloc thrown when creating starts ends the scan; with them, the
// runtime_error thrown by the first progress call while checking does. Either must come back in
// status.failure() with no rows and an empty work folder, and a rescan must find all four copies.
TEST_F(ScanTest, AFailureInsideTheScanComesBackAsAnError) {
    for (int i = 0; i < 4; ++i)
        write(std::to_string(i) + "/a.bin", "same");
    for (bool content : {false, true}) {
        // Without contents the throw comes at step 2; with them, while the readers run.
        Observer o;
        bool checking = false;
        o.onStatus = [&](const std::string& text) {
            // The flag is true only while checking is the current step.
            checking = text == kStatusChecking;
            if (text == kStatusCreating) throw std::bad_alloc();
        };
        o.onProgress = [&] {
            if (checking && content) throw std::runtime_error("reader failed");
        };
        auto s = settingsFor();
        s.compareContent = content;
        DuplicateScanResult result;
        const fs::path work = sandbox.root() / "scan-work";
        fs::create_directories(work);
        // The work folder is passed explicitly, so the test can check afterwards that it is empty.
        EXPECT_NO_THROW(result = scanForDuplicates(s, o, work));
        EXPECT_EQ(result.status.failure().message, content ? "reader failed" : std::bad_alloc().what());
        EXPECT_TRUE(result.clones.empty());
        // No half-written work file is left behind.
        EXPECT_TRUE(fs::is_empty(work));
        // The next scan runs normally.
        EXPECT_EQ(scan(s).clones.size(), 4u);
    }
}

// 3000000000 exceeds 2147483647, the largest 32-bit signed value, so the size text, size() and the
// node summary must all carry it in full.
TEST_F(ScanTest, SizesBeyondTwoGigabytes) {
    // Sparse files: 3,000,000,000 bytes each without using the disk.
    for (const char* d : {"1", "2"}) {
        auto p = sandbox.writeFile(std::string(d) + "/big.img", "");
        fs::resize_file(p, 3000000000ull);
    }
    auto result = scan(settingsFor());
    ASSERT_EQ(result.clones.size(), 2u);
    EXPECT_EQ(result.clones[0].FileSize, "3000000000");
    EXPECT_EQ(result.clones[0].size(), 3000000000ull);
    EXPECT_EQ(result.nodes.at(0).NodeSummary, "(5 GB in 2 files.)");
    // The summary computed from the rows must equal the one stored on the node.
    EXPECT_EQ(result.nodes.at(0).NodeSummary, NodeSummary(result.clones[1].FileName, result.clones));
}

} // namespace

namespace {

// Each listed file's identity is recorded below the folder searched, so a
// command acts on exactly that file: the same name on a folder swapped for a link
// afterwards is refused.
TEST_F(ScanTest, RecordsTheIdentityOfEachListedFile) {
    write("a/x.txt", "same");
    write("b/x.txt", "same");
    write("victim/x.txt", "same");
    // Only a and b are searched; victim's x.txt is not listed.
    auto result = scan(settingsFor({(sandbox.work() / "a").string(), (sandbox.work() / "b").string()}));
    ASSERT_EQ(result.clones.size(), 2u);
    ASSERT_EQ(result.items.size(), 2u);
    for (const auto& r : result.clones) {
        const platform::ItemIdentity& item = result.items.at(r.FileName);
        // lstat gives the device and inode of the listed path itself, which the recorded identity
        // must equal.
        struct stat st {};
        ASSERT_EQ(lstat(r.FileName.c_str(), &st), 0);
        EXPECT_EQ(item.identity, (platform::FileIdentity{st.st_dev, st.st_ino}));
        EXPECT_EQ(item.relative, "x.txt");
        auto verified = platform::VerifiedItem::open(item);
        EXPECT_TRUE(verified) << verified.failure().message;
    }
    // Folder a is replaced by a directory link to victim, which holds a file of the same relative
    // name, so opening the recorded item must now fail.
    fs::rename(sandbox.work() / "a", sandbox.work() / "a.old");
    fs::create_directory_symlink(sandbox.work() / "victim", sandbox.work() / "a");
    EXPECT_FALSE(platform::VerifiedItem::open(result.items.at(result.clones[0].FileName)));
}

} // namespace
