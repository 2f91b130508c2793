// Restoring a backup into places that change while it waits, names stored as
// raw bytes, and places that cannot take an entry, on real files in a sandbox.
#include "rescue/restore.h"
#include "support/raw_zip.h"
#include "support/sandbox.h"
#include "support/system.h"

#include <filesystem>
#include <fstream>
#include <functional>

namespace fs = std::filesystem;
using namespace rescue;

namespace {

class RestoreTest : public orvtest::SandboxTest {
protected:
    // An archive holding name -> contents, names stored as their bytes without the
    // UTF-8 flag, as Python's zipfile writes them when told to keep the bytes.
    fs::path archiveOf(const std::vector<std::pair<std::string, std::string>>& entries) {
        fs::path archive = sandbox.work() / "raw-names.zip";
        std::vector<orvtest::RawEntry> raw;
        for (const auto& [name, data] : entries)
            raw.push_back({name, data});
        orvtest::writeRawZip(archive, raw);
        return archive;
    }
    // The stored name of a file below the sandbox's work folder, relative to "/".
    std::string storedName(const std::string& relative) const {
        return (sandbox.work() / relative).string().substr(1);
    }
};

struct Answering : RestoreObserver {
    ConflictAnswer answer = ConflictAnswer::Replace;
    std::function<void()> whileAsked; // what happens to the disk while the question is open
    int asked = 0;
    ConflictAnswer conflict(const std::string&) override {
        ++asked;
        if (whileAsked) whileAsked();
        return answer;
    }
};

std::map<std::string, const EntryReport*> byName(const RestoreResult& result) {
    std::map<std::string, const EntryReport*> out;
    for (const auto& e : result.entries)
        out[fs::path(e.target).filename().string()] = &e;
    return out;
}

// The folder of a file in the way is swapped while the replace question is
// open: nothing is written into what took its place (the restore once wrote
// into a link's target and called it restored).
TEST_F(RestoreTest, AFolderSwappedWhileTheReplaceQuestionIsOpenIsNotWrittenInto) {
    struct Case {
        const char* swap;
        const char* reason;
    } cases[] = {{"link", "symbolic link"}, {"folder", "was replaced while the restore waited"}};
    for (const auto& c : cases) {
        fs::remove_all(sandbox.work());
        fs::create_directories(sandbox.work());
        // b.txt comes first: its free place is checked, then the question about a.txt is asked.
        auto archive =
            archiveOf({{storedName("docs/b.txt"), "backup b"}, {storedName("docs/a.txt"), "backup a"}});
        sandbox.writeFile("docs/a.txt", "newer work");
        fs::create_directories(sandbox.work() / "elsewhere");
        Answering observer;
        observer.whileAsked = [&] {
            fs::rename(sandbox.work() / "docs", sandbox.work() / "docs.moved");
            if (std::string(c.swap) == "link")
                orvtest::makeSymlink(sandbox.work() / "elsewhere", sandbox.work() / "docs");
            else
                fs::create_directory(sandbox.work() / "docs");
        };
        auto result = restoreBackup(archive.string(), "", observer, false);
        ASSERT_TRUE(result.opened) << result.failure.message;
        EXPECT_EQ(observer.asked, 1) << c.swap;
        auto reports = byName(result);
        for (const char* name : {"a.txt", "b.txt"}) {
            ASSERT_TRUE(reports.count(name)) << c.swap << " " << name;
            EXPECT_EQ(reports[name]->outcome, EntryOutcome::Failed) << c.swap << " " << name;
            EXPECT_NE(reports[name]->reason.find(c.reason), std::string::npos) << reports[name]->reason;
            EXPECT_TRUE(reports[name]->placeUnusable) << c.swap << " " << name;
        }
        EXPECT_FALSE(result.complete());
        EXPECT_TRUE(fs::is_empty(sandbox.work() / "elsewhere")) << c.swap;
        EXPECT_TRUE(fs::is_empty(fs::canonical(sandbox.work() / "docs"))) << c.swap;
        EXPECT_EQ(orvtest::readFile(sandbox.work() / "docs.moved/a.txt"), "newer work") << c.swap;
    }
}

// Names that are no UTF-8, stored as their bytes without the UTF-8 flag, come
// back as exactly those bytes (once they came back under another name and were
// counted restored).
TEST_F(RestoreTest, NamesStoredAsRawBytesAreRestoredAsThoseBytes) {
    const std::vector<std::pair<std::string, std::string>> files = {
        {"raw/caf\xe9.txt", "latin-1 name"},
        {"raw/\xff\xfe-folder/inside.txt", "raw folder name"},
        {"raw/caf\xc3\xa9 utf8.txt", "valid UTF-8 without the flag"},
    };
    std::vector<std::pair<std::string, std::string>> stored;
    for (const auto& [name, data] : files)
        stored.push_back({storedName(name), data});
    auto archive = archiveOf(stored);
    Answering observer;
    auto result = restoreBackup(archive.string(), "", observer, true);
    ASSERT_TRUE(result.opened) << result.failure.message;
    EXPECT_EQ(result.count(EntryOutcome::Restored), 3);
    EXPECT_TRUE(result.complete());
    for (const auto& [name, data] : files) {
        EXPECT_EQ(orvtest::readFile(sandbox.work() / name), data) << name;
        bool reported = false;
        for (const auto& e : result.entries)
            reported = reported || e.target == (sandbox.work() / name).string();
        EXPECT_TRUE(reported) << "the report names the real target of " << name;
    }
    // Nothing else was made: no name converted from another code page.
    std::vector<std::string> made;
    for (const auto& entry : fs::recursive_directory_iterator(sandbox.work() / "raw"))
        made.push_back(entry.path().lexically_relative(sandbox.work()).string());
    std::sort(made.begin(), made.end());
    EXPECT_EQ(made, (std::vector<std::string>{"raw/caf\xc3\xa9 utf8.txt", "raw/caf\xe9.txt",
                                              "raw/\xff\xfe-folder", "raw/\xff\xfe-folder/inside.txt"}));
}

// A file whose folder is now a link (~/Pictures -> /data/Pictures) cannot go
// back there; it can go to a folder the person chooses, and only it goes.
TEST_F(RestoreTest, AnEntryWhosePlaceCannotBeUsedGoesToAnotherFolder) {
    auto archive =
        archiveOf({{storedName("home/Pictures/p.jpg"), "picture"}, {storedName("home/notes.txt"), "notes"}});
    sandbox.writeFile("data/Pictures/other.jpg", "someone's");
    fs::create_directories(sandbox.work() / "home");
    orvtest::makeSymlink(sandbox.work() / "data/Pictures", sandbox.work() / "home/Pictures");
    Answering observer;
    auto result = restoreBackup(archive.string(), "", observer, true);
    ASSERT_TRUE(result.opened) << result.failure.message;
    auto reports = byName(result);
    ASSERT_TRUE(reports.count("p.jpg"));
    EXPECT_EQ(reports["p.jpg"]->outcome, EntryOutcome::Failed);
    EXPECT_TRUE(reports["p.jpg"]->placeUnusable);
    EXPECT_NE(reports["p.jpg"]->reason.find("symbolic link"), std::string::npos) << reports["p.jpg"]->reason;
    EXPECT_EQ(reports["notes.txt"]->outcome, EntryOutcome::Restored);
    EXPECT_FALSE(fs::exists(sandbox.work() / "data/Pictures/p.jpg"));
    EXPECT_FALSE(result.complete());

    const fs::path chosen = sandbox.work() / "chosen";
    fs::create_directories(chosen);
    auto again = restoreEntries(archive.string(), chosen.string(), {reports["p.jpg"]->index}, observer, true);
    ASSERT_EQ(again.entries.size(), 1u);
    EXPECT_EQ(again.entries[0].outcome, EntryOutcome::Restored) << again.entries[0].reason;
    EXPECT_EQ(orvtest::readFile(chosen / storedName("home/Pictures/p.jpg")), "picture");
    mergeReports(result, again);
    EXPECT_TRUE(result.complete());
    EXPECT_EQ(result.count(EntryOutcome::Restored), 2);
}

} // namespace
