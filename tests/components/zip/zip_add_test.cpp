// Adding never stores the archive in itself, never drops a file silently, and
// tells the caller per file what is in the archive; renames keep entries whole.
#include "zip_support.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>

using namespace ziptest;
using orvtest::readFile;

namespace {

// Every test starts with d holding one.txt and two.txt and with rec observing z. names() gives the
// stored entry names as a set; reported() gives, sorted, the stored names of addReport records
// with one outcome.
class ZipAddTest : public orvtest::SandboxTest {
protected:
    void SetUp() override {
        d = sandbox.work() / "d";
        sandbox.writeFile("d/one.txt", "one");
        sandbox.writeFile("d/two.txt", "two");
        z.setObserver(&rec);
    }
    std::set<std::string> names() const {
        std::set<std::string> out;
        for (const auto& e : z.entries())
            out.insert(e.FileName);
        return out;
    }
    std::vector<std::string> reported(zip::AddOutcome outcome) const {
        std::vector<std::string> out;
        for (const auto& r : z.addReport())
            if (r.outcome == outcome) out.push_back(r.storedName);
        std::sort(out.begin(), out.end());
        return out;
    }
    fs::path d;
    zip::ZipMaster z;
    Recorder rec;
};

TEST_F(ZipAddTest, TheArchiveIsNeverStoredInItselfNorDeletedByMove) {
    struct Case {
        const char* source; // below d
        unsigned options;
    };
    for (Case c : {Case{"*.*", zip::AddMove}, Case{"", zip::AddMove | zip::AddRecurseDirs}, Case{"*.*", 0},
                   Case{"a.zip", 0}}) {
        // d is rebuilt each round because the move cases delete the sources they stored.
        fs::remove_all(d);
        sandbox.writeFile("d/one.txt", "one");
        sandbox.writeFile("d/two.txt", "two");
        fs::path archive = d / "a.zip";
        // Only Busy stops the round; other results are tolerated because the archive does not
        // exist yet at this point.
        ASSERT_FALSE(z.setZipFileName(archive.string()).code == zip::ErrorCode::Busy);
        z.addOptions = zip::AddDirNames;
        z.rootDir = d.string();
        z.fSpecArgs = {(d / "one.txt").string()};
        ASSERT_FALSE(z.Add());
        z.addOptions = zip::AddDirNames | c.options;
        // An empty source stands for d itself, which the AddRecurseDirs case walks.
        z.fSpecArgs = {*c.source ? (d / c.source).string() : d.string()};
        zip::Error error = z.Add();
        // Even under AddMove the archive must still be on disk, and after a reload no stored name
        // may contain a.zip.
        ASSERT_TRUE(fs::exists(archive)) << c.source << ": " << error.message;
        ASSERT_FALSE(z.reload()) << c.source;
        for (const auto& name : names())
            EXPECT_EQ(name.find("a.zip"), std::string::npos) << c.source << " stored " << name;
        EXPECT_NE(std::find(reported(zip::AddOutcome::Skipped).begin(),
                            reported(zip::AddOutcome::Skipped).end(), std::string("a.zip")),
                  reported(zip::AddOutcome::Skipped).end())
            << c.source;
    }
}

// Without AddDirNames both files map to readme.txt. The first is stored and the second is reported
// Failed and named by its path in a PartlyFailed message. AddMove then deletes only the source
// that was stored.
TEST_F(ZipAddTest, TwoFilesUnderOneStoredNameAreReportedNotDropped) {
    sandbox.writeFile("a/readme.txt", "from a");
    sandbox.writeFile("b/readme.txt", "from b");
    z.setZipFileName((sandbox.work() / "r.zip").string());
    z.addOptions = zip::AddMove; // without folder names both are "readme.txt"
    z.fSpecArgs = {(sandbox.work() / "a/readme.txt").string(), (sandbox.work() / "b/readme.txt").string()};
    zip::Error error = z.Add();
    EXPECT_EQ(error.code, zip::ErrorCode::PartlyFailed) << error.message;
    // make_preferred gives the system's separator, so the message is expected to write the path
    // the way the system does.
    EXPECT_NE(error.message.find(fs::path("b/readme.txt").make_preferred().string()), std::string::npos)
        << error.message;
    EXPECT_EQ(reported(zip::AddOutcome::Stored), std::vector<std::string>{"readme.txt"});
    EXPECT_EQ(reported(zip::AddOutcome::Failed), std::vector<std::string>{"readme.txt"});
    // Move deleted only the stored one.
    EXPECT_FALSE(fs::exists(sandbox.work() / "a/readme.txt"));
    EXPECT_EQ(readFile(sandbox.work() / "b/readme.txt"), "from b");
}

// AddCreateNew on an archive that already exists must fail with InvalidArgument and leave its
// bytes exactly as before.
TEST_F(ZipAddTest, UpdateReportsWhatItSkippedAndCreateNewRefusesAnExistingFile) {
    fs::path archive = sandbox.work() / "u.zip";
    z.setZipFileName(archive.string());
    z.addOptions = zip::AddCreateNew;
    z.fSpecArgs = {(d / "one.txt").string(), (d / "two.txt").string()};
    ASSERT_FALSE(z.Add());
    EXPECT_EQ(reported(zip::AddOutcome::Stored), (std::vector<std::string>{"one.txt", "two.txt"}));
    std::string before = readFile(archive);
    zip::Error again = z.Add();
    EXPECT_EQ(again.code, zip::ErrorCode::InvalidArgument) << again.message;
    EXPECT_EQ(readFile(archive), before);

    // two.txt becomes older than its stored copy: update leaves it out and says so.
    fs::last_write_time(d / "two.txt", fs::last_write_time(d / "two.txt") - std::chrono::hours(48));
    // one.txt moves 48 hours into the future, so AddUpdate finds it newer than its stored copy and
    // stores it again.
    fs::last_write_time(d / "one.txt", fs::last_write_time(d / "one.txt") + std::chrono::hours(48));
    z.addOptions = zip::AddUpdate;
    ASSERT_FALSE(z.Add());
    EXPECT_EQ(reported(zip::AddOutcome::Stored), std::vector<std::string>{"one.txt"});
    EXPECT_EQ(reported(zip::AddOutcome::Skipped), std::vector<std::string>{"two.txt"});
}

// Entry names are relative with '/' between parts, as zip and 7z store them: never a
// drive, a share or a root, however the added path is written.
TEST_F(ZipAddTest, EntryNamesAreRelativeWithSlashesHoweverThePathIsWritten) {
    // file lies at work/a/b.txt. whole is that path without its root, which is the name expected
    // when rootDir is empty.
    const fs::path file = sandbox.writeFile("a/b.txt", "b");
    const std::string whole = file.relative_path().generic_string(); // below the root, drive or share
    const std::string work = sandbox.work().string();
    struct Case {
        std::string label, given, rootDir;
        std::set<std::string> expected;
    };
    // Without rootDir the stored name is the whole path minus its root. With rootDir the name is
    // relative to rootDir, and adding a folder also stores the folder itself as a name ending in
    // '/'.
    std::vector<Case> cases = {
        {"the path as the system writes it", file.string(), "", {whole}},
        {"the path with '/'", file.generic_string(), "", {whole}},
        {"below the root folder", file.string(), sandbox.work().generic_string(), {"a/b.txt"}},
        {"a folder below the root folder", (sandbox.work() / "a").string(), work, {"a/", "a/b.txt"}},
    };
#ifdef _WIN32
    // Windows paths compare without regard to case, so a rootDir written in upper case must still
    // be stripped from the name.
    std::string upper = work;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return std::toupper(c); });
    cases.push_back({"a root folder written in another case", file.string(), upper, {"a/b.txt"}});
#endif
    for (const Case& c : cases) {
        fs::path archive = sandbox.work() / "names.zip";
        // The archive is removed each round so that names() sees only this case's entries.
        fs::remove(archive);
        z.setZipFileName(archive.string());
        z.addOptions = zip::AddDirNames | zip::AddRecurseDirs;
        z.rootDir = c.rootDir;
        z.fSpecArgs = {c.given};
        zip::Error error = z.Add();
        ASSERT_FALSE(error) << c.label << ": " << error.message;
        EXPECT_EQ(names(), c.expected) << c.label;
        // RawName, as written to the archive, may hold no colon or backslash, so neither a drive
        // letter nor a Windows separator reaches it.
        for (const auto& e : z.entries())
            EXPECT_EQ(e.RawName.find_first_of(":\\"), std::string::npos) << c.label << ": " << e.RawName;
    }
}

// storedNameFor strips the root, a drive, a share or an extended-length prefix. It resolves '.'
// and '..', and a '..' that would climb above the root is dropped, so /../a/b.txt gives a/b.txt.
TEST(ZipStoredNames, NoDriveShareRootOrDotDot) {
    struct Case {
        const char* path;
        const char* name;
    } cases[] = {
        {"/a/b.txt", "a/b.txt"},
        {"/a/./c/../b.txt", "a/b.txt"},
        {"/../a/b.txt", "a/b.txt"},
#ifdef _WIN32
        {"C:\\a\\b.txt", "a/b.txt"},
        {"z:/a\\b.txt", "a/b.txt"},
        {"\\\\server\\share\\a\\b.txt", "a/b.txt"},
        {"\\\\?\\C:\\a\\b.txt", "a/b.txt"},
        {"\\\\?\\UNC\\server\\share\\a\\b.txt", "a/b.txt"},
#else
        {"/a\\b.txt", "a\\b.txt"}, // a backslash is part of a Linux name
#endif
    };
    for (const Case& c : cases)
        EXPECT_EQ(zip::storedNameFor(c.path), c.name) << c.path;
}

// Each destination is refused with InvalidArgument and leaves the names unchanged. The
// destinations are: empty, a trailing slash, an existing entry, the stored folder d, climbing with
// '..', a '.' part, an empty part, a leading slash and a control character.
TEST_F(ZipAddTest, RenameRefusesNamesThatWouldLoseOrHideAnEntry) {
    z.setZipFileName((sandbox.work() / "n.zip").string());
    z.addOptions = zip::AddDirNames | zip::AddRecurseDirs;
    z.rootDir = sandbox.work().string();
    z.fSpecArgs = {d.string()};
    ASSERT_FALSE(z.Add());
    std::set<std::string> before = names();
    for (const char* dest : {"", "d/one.txt/", "d/two.txt", "d", "../x.txt", "d/../x.txt", "./x.txt",
                             "d//x.txt", "/x.txt", "x\n.txt"}) {
        // Each record gives the entry's current name first, then the name to rename it to.
        zip::Error error = z.Rename({{"d/one.txt", dest, "", 0}});
        EXPECT_EQ(error.code, zip::ErrorCode::InvalidArgument) << "\"" << dest << "\": " << error.message;
        EXPECT_EQ(names(), before) << dest;
    }
    // A valid rename keeps the entry's data, which reads back as one from the new name.
    ASSERT_FALSE(z.Rename({{"d/one.txt", "d/uno.txt", "", 0}}));
    std::string data;
    ASSERT_FALSE(z.ExtractFileToMemory("d/uno.txt", data));
    EXPECT_EQ(data, "one");
}

} // namespace

namespace {

// Files are compressed ahead on worker threads, each on its own: the archive's
// bytes are the same with one worker or many, small and large files interleaved,
// and it passes unzip's test.
TEST(ZipAddWorkersTest, TheArchiveIsTheSameWhateverTheWorkerCount) {
    // 120 files go under tree/a, or tree/b/c when i is a multiple of 3. Every fifth file is noise,
    // the rest text, and sizes grow with i; a 9 MiB text file and an empty file are added on the
    // way.
    orvtest::Sandbox sandbox;
    for (int i = 0; i < 120; ++i) {
        std::string name = "tree/" + std::string(i % 3 ? "a/" : "b/c/") + "f" + std::to_string(i);
        sandbox.writeFile(name + ".txt", i % 5 == 4 ? noiseData(static_cast<std::size_t>(i) * 300, i)
                                                    : textData(static_cast<std::size_t>(i) * 1000, i));
        if (i == 40) sandbox.writeFile("tree/a/big.txt", textData(9u << 20, i)); // streamed by the writer
        if (i == 80) sandbox.writeFile("tree/a/empty.txt", "");
    }
    std::string first;
    // Archives made with 1, 2, 5 and 0 workers are compared. The first, made with one worker, is
    // the reference and is also checked with unzip -t when unzip is installed.
    for (unsigned workers : {1u, 2u, 5u, 0u}) {
        fs::path archive = sandbox.work() / ("w" + std::to_string(workers) + ".zip");
        zip::ZipMaster z;
        z.setZipFileName(archive.string()); // a new archive: "not found" is expected
        z.rootDir = sandbox.work().string();
        z.addOptions = zip::AddDirNames | zip::AddRecurseDirs;
        z.compressionWorkers = workers;
        z.fSpecArgs = {(sandbox.work() / "tree").string()};
        zip::Error error = z.Add();
        ASSERT_FALSE(error) << error.message;
        std::string bytes = orvtest::readFile(archive);
        // first is empty only in the first round, because an archive of these files is never
        // empty.
        if (first.empty()) {
            first = bytes;
            std::string out;
            if (orvtest::runCommand("command -v unzip >/dev/null") == 0) {
                EXPECT_EQ(orvtest::runCommand("unzip -t " + quote(archive.string()), &out), 0) << out;
            }
        } else {
            // Comparing with == inside EXPECT_TRUE keeps megabytes of archive bytes out of the
            // failure output that EXPECT_EQ would print.
            EXPECT_TRUE(bytes == first) << workers << " workers wrote other bytes";
        }
    }
}

} // namespace
