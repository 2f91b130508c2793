/*
 * Tests the catalogue of archive lists. It covers the fixed-size record file and its handling of
 * damage, backups and empty lists, list file names made from folder paths, size display and
 * grouping by folder, and the scan for archives below a folder. CatalogueTest keeps lists in the
 * sandbox's Archives folder and can build real zips with ZipMaster. The scan test uses a Stopper
 * observer that asks to stop after a set number of finds.
 */
#include "zipmanager/catalogue.h"
#include "zipmanager/discovery.h"

#include "components/zip/zip_master.h"
#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "support/sandbox.h"
#include "support/system.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

namespace fs = std::filesystem;
using namespace zipmanager;

// The whole file as bytes, or "" when it cannot be read, so here a missing file and an empty one
// look the same.
std::string readBytes(const fs::path& p) {
    return platform::readWholeFile(p).valueOr("");
}

class CatalogueTest : public orvtest::SandboxTest {
protected:
    fs::path lists() { return sandbox.work() / "Archives"; }

    // A real archive of `files` small files.
    fs::path makeZip(const fs::path& relative, int files) {
        // File i holds 100 + i bytes of 'a', so the files differ in size.
        for (int i = 0; i < files; ++i)
            sandbox.writeFile("src/f" + std::to_string(i) + ".txt", std::string(100 + i, 'a'));
        fs::path archive = sandbox.work() / relative;
        fs::create_directories(archive.parent_path());
        zip::ZipMaster z;
        z.setZipFileName(archive.string());
        z.rootDir = (sandbox.work() / "src").string();
        z.addOptions = zip::AddDirNames;
        for (int i = 0; i < files; ++i)
            z.fSpecArgs.push_back((sandbox.work() / "src" / ("f" + std::to_string(i) + ".txt")).string());
        // A nonzero result from Add fails the test, but the path is still returned.
        EXPECT_FALSE(z.Add()) << archive;
        // The src folder is removed so that the next call starts without leftover files.
        fs::remove_all(sandbox.work() / "src");
        return archive;
    }
};

TEST_F(CatalogueTest, RecordsRoundTripWholeAndLeaveOutWhatCannotBeStoredWhole) {
    // Latin text is stored as Windows-1252 bytes, other text in the UTF-8 form,
    // 64-bit sizes as decimal text; a path too long for the field is reported, never cut.
    std::vector<ArchiveRecord> records = {
        {"/home/u/Café/a.zip", "5000000000", "70000"},
        {"/home/u/Документы/b.zip", "12 KB", "3"},
        {"/home/u/" + std::string(260, 'x') + ".zip", "1", "1"},
    };
    // The third name is longer than the record's field, so only two records are written and that
    // name comes back in leftOut.
    fs::path file = lists() / "-home-u.zal";
    auto written = writeCatalogue(file, records, "/home/u");
    ASSERT_TRUE(written) << written.failure().text();
    ASSERT_EQ(written->leftOut.size(), 1u);
    EXPECT_EQ(written->leftOut[0], records[2].Name);

    std::string bytes = readBytes(file);
    // Two records of kRecordSize bytes each; a file that is not a whole multiple would be damaged.
    ASSERT_EQ(bytes.size(), 2 * kRecordSize);
    // The first byte is the stored name's length, counted in encoded bytes: the single-byte form
    // of the accented letter makes it shorter than the UTF-8 text.
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), std::string("/home/u/Caf\xe9/a.zip").size());
    EXPECT_EQ(bytes.substr(1, 18), "/home/u/Caf\xe9/a.zip");

    auto read = readCatalogue(file);
    ASSERT_TRUE(read) << read.failure().text();
    ASSERT_EQ(read->records.size(), 2u);
    // Reading converts back, so the Cyrillic name stored in UTF-8, the size beyond 32 bits and the
    // text size all return exactly as given.
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(read->records[i].Name, records[i].Name);
        EXPECT_EQ(read->records[i].Size, records[i].Size);
        EXPECT_EQ(read->records[i].Files, records[i].Files);
    }
    EXPECT_EQ(read->folder, "/home/u");
}

TEST_F(CatalogueTest, DamagedMissingAndPossiblyCutListsAreTold) {
    auto missing = readCatalogue(lists() / "none.zal");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.failure().code, std::errc::no_such_file_or_directory);

    // A list cut or grown inside a record: its whole records, and the size of the rest.
    std::string first(kRecordSize, '\0');
    // A good record followed by kRecordSize - 1 junk bytes: the read keeps the whole record and
    // reports the rest as damagedTail instead of failing.
    first[0] = 6;
    first.replace(1, 6, "/r.zip");
    fs::path ragged = sandbox.writeFile("Archives/ragged.zal", first + std::string(kRecordSize - 1, 'x'));
    auto partly = readCatalogue(ragged);
    ASSERT_TRUE(partly);
    ASSERT_EQ(partly->records.size(), 1u);
    EXPECT_EQ(partly->records[0].Name, "/r.zip");
    EXPECT_EQ(partly->damagedTail, kRecordSize - 1);

    // An older writer cut a long path to 255 characters: the record is not trusted.
    std::string record(kRecordSize, '\0');
    // A length byte of 255 followed by 255 name characters marks a cut path. The record is counted
    // in unreadable, and the good record after it is still read.
    record[0] = static_cast<char>(255);
    std::fill(record.begin() + 1, record.begin() + 256, 'p');
    std::string good(kRecordSize, '\0');
    good[0] = 6;
    good.replace(1, 6, "/a.zip");
    fs::path cut = sandbox.writeFile("Archives/cut.zal", record + good);
    auto read = readCatalogue(cut);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->unreadable, 1u);
    ASSERT_EQ(read->records.size(), 1u);
    EXPECT_EQ(read->records[0].Name, "/a.zip");

    // An empty file is a valid list with no records, not an error.
    auto empty = readCatalogue(sandbox.writeFile("Archives/empty.zal", ""));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->records.empty());
}

// The backup of the previous list lives only until the new one reads back as written.
TEST_F(CatalogueTest, TheBackupGoesOnceTheNewListIsGoodAndEmptyListsAreWritten) {
    fs::path file = lists() / "-x.zal";
    ASSERT_TRUE(writeCatalogue(file, {{"/x/a.zip", "1", "1"}, {"/x/b.zip", "2", "2"}}, "/x"));
    // Writing an empty list leaves a zero-byte file in place of the old one, not a deleted file.
    ASSERT_TRUE(writeCatalogue(file, {}, "/x"));
    EXPECT_EQ(readBytes(file), "");
    EXPECT_EQ(backupFileFor(file).filename(), "-x.zbk");
    EXPECT_FALSE(fs::exists(backupFileFor(file)));
    // One left by an earlier run goes too.
    sandbox.writeFile("Archives/-x.zbk", "old");
    ASSERT_TRUE(writeCatalogue(file, {{"/x/a.zip", "1", "1"}}, "/x"));
    EXPECT_FALSE(fs::exists(backupFileFor(file)));
    // With the backup gone, -x.zal is the only catalogue in the folder.
    EXPECT_EQ(listCatalogues(lists()), std::vector<std::string>{"-x.zal"});
}

TEST(ListFileName, NamesAreDistinctAndFitTheFileNameLimit) {
    struct Case {
        std::string folder, name;
    } cases[] = {
        {"/", "-.zal"},
        {"/home/u/Docs", "-home-u-Docs.zal"},
        {"/home/u/Docs/", "-home-u-Docs.zal"},
    };
    // Each separator becomes a hyphen and a trailing one adds nothing, so / alone gives -.zal.
    for (const auto& c : cases)
        EXPECT_EQ(listFileName(c.folder), c.name) << c.folder;

    // A real hyphen or colon in a folder name must not produce the same name as a separator turned
    // into a hyphen.
    EXPECT_NE(listFileName("/a-b"), listFileName("/a/b"));
    EXPECT_NE(listFileName("/a:b"), listFileName("/a/b"));
    // A path of over 600 bytes still gives a name within 255 bytes that ends in .zal, and a change
    // at its very end still changes the name, so shortening does not merge paths.
    std::string deep = "/" + std::string(300, 'd') + "/é" + std::string(300, 'e');
    std::string name = listFileName(deep);
    EXPECT_LE(name.size(), 255u);
    EXPECT_TRUE(name.ends_with(".zal"));
    EXPECT_NE(name, listFileName(deep + "f"));
}

TEST_F(CatalogueTest, AListOfAnotherFolderIsNeverTakenOver) {
    fs::path mine = listFileFor(lists(), "/srv/a");
    ASSERT_TRUE(writeCatalogue(mine, {{"/srv/a/x.zip", "1", "1"}}, "/srv/a"));
    EXPECT_EQ(listFileFor(lists(), "/srv/a"), mine);
    // Forge the same name for another folder: it must get a name of its own.
    fs::path other = lists() / listFileName("/srv/b");
    // The file holds a list whose stored folder is /srv/b. Renaming it to /srv/c's plain name
    // makes listFileFor choose a different file for /srv/c.
    ASSERT_TRUE(writeCatalogue(other, {{"/srv/b/y.zip", "1", "1"}}, "/srv/b"));
    fs::rename(other, lists() / listFileName("/srv/c"));
    EXPECT_NE(listFileFor(lists(), "/srv/c"), lists() / listFileName("/srv/c"));
}

TEST(CatalogueDisplay, SizesAndSections) {
    struct Case {
        std::string stored, shown;
    } sizes[] = {{"0", "0 KB"},
                 {"1", "1 KB"},
                 {"1024", "1 KB"},
                 {"1025", "2 KB"},
                 {"12 KB", "12 KB"},
                 {"2147483647", "2097152 KB"},
                 {"2147483648", "2147483648"},
                 {"3000000000", "3000000000"}, // beyond 32 bits: as stored
                 {"-5", "-5"},
                 {"", ""}};
    // Stored bytes show as kilobytes rounded up, so 1025 gives 2 KB and 2147483647 gives 2097152
    // KB. Text already in KB is kept, and 2147483648 and above, negative numbers and empty text
    // are shown as stored.
    for (const auto& c : sizes)
        EXPECT_EQ(displaySize(c.stored), c.shown) << c.stored;

    // Paths as the system writes them (its own separator). Folders are compared
    // exactly: names that differ only in case are two sections.
    auto native = [](std::string path) {
        // Turns the test's slashes into the platform separator so that the same cases hold on
        // every system.
        std::replace(path.begin(), path.end(), '/', platform::separator());
        return path;
    };
    auto sections = buildSections({{native("/d/Zips/b.zip"), "", ""},
                                   {native("/d/zips/a.zip"), "", ""},
                                   {native("/d/Zips/c.zip"), "", ""}});
    // b.zip and c.zip share /d/Zips/ although a.zip lies between them, so that section holds
    // records 0 and 2. Each section's folder keeps its trailing separator.
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(sections[0].folder, native("/d/Zips/"));
    EXPECT_EQ(sections[0].records, (std::vector<std::size_t>{0, 2}));
    EXPECT_EQ(sections[1].folder, native("/d/zips/"));
}

struct Stopper : CatalogueScanObserver {
    int found = 0;
    int stopAfter = -1;
    void archiveFound(const std::string&) override { ++found; }
    // Checked after each find, so with stopAfter at 1 the scan stops after its first archive; a
    // negative value never stops it.
    bool cancelled() override { return stopAfter >= 0 && found >= stopAfter; }
};

TEST_F(CatalogueTest, ScanFindsZipNamesInAnyCaseAndCountsWhatItCannotRead) {
    // The tree holds three zips whose extensions differ in case, a .zip file that is not an
    // archive, a folder named folder.zip, a text file and a link to a.zip. Only the four regular
    // .zip files are expected back.
    fs::path a = makeZip("tree/a.zip", 3);
    fs::path b = makeZip("tree/B.ZIP", 1);
    fs::path c = makeZip("tree/sub/c.Zip", 2);
    sandbox.writeFile("tree/broken.zip", "not an archive");
    sandbox.writeFile("tree/notes.txt", "x");
    fs::create_directories(sandbox.work() / "tree" / "folder.zip"); // a folder, not an archive
    orvtest::makeSymlink(a, sandbox.work() / "tree" / "link.zip");

    std::string root = (sandbox.work() / "tree").string();
    CatalogueScan scan = ScanForArchives(root, true);
    EXPECT_EQ(scan.unreadableArchives, 1u);
    EXPECT_FALSE(scan.stopped);
    std::vector<std::string> names;
    for (const auto& r : scan.records)
        names.push_back(r.Name);
    // The expected order is byte-wise by full path, which puts B.ZIP before a.zip. broken.zip is
    // still recorded and counted as unreadable; the link and the folder are not recorded.
    EXPECT_EQ(names, (std::vector<std::string>{b.string(), a.string(), root + "/broken.zip", c.string()}));
    EXPECT_EQ(scan.records[1].Files, "3");
    // Files is the entry count and Size the archive's size on disk, both kept as decimal text; the
    // unreadable archive gets an empty Size.
    EXPECT_EQ(scan.records[1].Size, std::to_string(fs::file_size(a)));
    EXPECT_EQ(scan.records[2].Size, "");

    // Without recursion sub/c.Zip is left out, leaving three records.
    EXPECT_EQ(ScanForArchives(root, false).records.size(), 3u);

    Stopper stopper;
    stopper.stopAfter = 1;
    CatalogueScan stopped = ScanForArchives(root, true, &stopper);
    EXPECT_TRUE(stopped.stopped);
    // What the search found before the stop is still read.
    ASSERT_EQ(stopped.records.size(), 1u);
    // The single archive found before the stop is still read: its Files is empty exactly when it
    // was the unreadable one.
    EXPECT_EQ(stopped.records[0].Files.empty(), stopped.unreadableArchives == 1);

    // A missing root gives a failure whose message begins with Cannot search and the path.
    CatalogueScan missing = ScanForArchives(root + "/missing", true);
    EXPECT_EQ(missing.status.failure().message.rfind("Cannot search " + root + "/missing: ", 0), 0u)
        << missing.status.failure().message;
}

} // namespace
