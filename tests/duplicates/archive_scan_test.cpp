// "Look inside zip archives": an archive's entry joins the group of the file it
// equals, shows as "archive › entry", and is never marked or kept for another.
#include "duplicates/archive_entries.h"
#include "duplicates/list_files.h"
#include "duplicates/scan.h"
#include "duplicates/selection.h"
#include "platform/paths.h"
#include "support/raw_zip.h"
#include "support/sandbox.h"
#include "zipmanager/catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

namespace fs = std::filesystem;
using namespace duplicates;

// Wraps a string for a POSIX shell in single quotes, turning each ' into '\''. For example, it's
// becomes 'it'\''s'.
std::string quote(const std::string& s) {
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

class ArchiveScanTest : public orvtest::SandboxTest {
protected:
    void SetUp() override { fs::create_directories(sandbox.work() / "lists"); }

    // Scans only "tree", with no minimum size, looking inside archives and comparing content.
    // Archive catalogues are read from the "lists" folder.
    DuplicateScanSettings settings() {
        DuplicateScanSettings s;
        s.folders = {(sandbox.work() / "tree").string()};
        s.minSize.reset();
        s.recurseDepth = 0;
        s.insideArchives = true;
        s.compareContent = true;
        s.archiveLists = sandbox.work() / "lists";
        return s;
    }

    // An archive of those entries at path, its folders made.
    void zipOf(const fs::path& path, const std::vector<orvtest::RawEntry>& entries) {
        fs::create_directories(path.parent_path());
        orvtest::writeRawZip(path, entries);
    }

    // Rows as "relative path|group" with "/" between folders, the archive separator kept.
    std::vector<std::string> rows(const DuplicateScanResult& result) {
        std::vector<std::string> out;
        const std::string base = (sandbox.work() / "tree").string() + platform::separator();
        for (const auto& r : result.clones) {
            std::string p = r.FileName.rfind(base, 0) == 0 ? r.FileName.substr(base.size()) : r.FileName;
            std::replace(p.begin(), p.end(), platform::separator(), '/');
            out.push_back(p + "|" + std::to_string(r.GroupIndex) + (r.InArchive ? " in archive" : ""));
        }
        return out;
    }

    DuplicateScanResult scan(const DuplicateScanSettings& s) {
        DuplicateScanObserver quiet;
        return scanForDuplicates(s, quiet, sandbox.work() / "work");
    }

    // Joins an archive's path to an entry's path in row names, as in "old/pack.ZIP" + sep +
    // "a/report.txt".
    const std::string sep{kArchiveSeparator};
};

TEST_F(ArchiveScanTest, EntryJoinsTheFileItEqualsInEveryMode) {
    const std::string text(70000, 'q'); // past the first block read on its own
    sandbox.writeFile("tree/docs/report.txt", text);
    sandbox.writeFile("tree/docs/other.txt", std::string(70000, 'r'));
    // Stored and deflated entries; one of another size, one of the same size but
    // other bytes and a folder entry take no part.
    orvtest::RawEntry folder = orvtest::rawUnixEntry("keep/", "", 040775);
    // Sets the DOS directory bit on top of the Unix folder mode, so the entry reads as a folder
    // either way.
    folder.externalAttributes |= 0x10;
    zipOf(sandbox.work() / "tree/old/pack.ZIP", {folder,
                                                 {"a/report.txt", text, true},
                                                 {"b/report.txt", text},
                                                 {"c/report.txt", std::string(70000, 'x')},
                                                 {"d/report.txt", std::string(69999, 'q')},
                                                 {"renamed.bin", text}});
    const std::string pack = "old/pack.ZIP" + sep;
    struct Mode {
        const char* what;
        std::function<void(DuplicateScanSettings&)> tweak;
        std::vector<std::string> expected;
    };
    // Only a/ and b/ share the file's name and bytes. c/ has the same size but other bytes, and d/
    // is one byte shorter. renamed.bin joins only when any name is allowed. At an 80000 minimum,
    // every 70000-byte candidate drops out.
    const Mode modes[] = {
        {"md5 by name",
         [](DuplicateScanSettings&) {},
         {"docs/report.txt|0", pack + "a/report.txt|0 in archive", pack + "b/report.txt|0 in archive"}},
        {"bytes by name",
         [](DuplicateScanSettings& s) { s.compare = ContentCompare::ByteToByte; },
         {"docs/report.txt|0", pack + "a/report.txt|0 in archive", pack + "b/report.txt|0 in archive"}},
        {"name and size only: entries are still confirmed by content",
         [](DuplicateScanSettings& s) { s.compareContent = false; },
         {"docs/report.txt|0", pack + "a/report.txt|0 in archive", pack + "b/report.txt|0 in archive"}},
        {"any name",
         [](DuplicateScanSettings& s) { s.anyName = true; },
         {"docs/report.txt|0", pack + "a/report.txt|0 in archive", pack + "b/report.txt|0 in archive",
          pack + "renamed.bin|0 in archive"}},
        {"left out when not asked for", [](DuplicateScanSettings& s) { s.insideArchives = false; }, {}},
        {"entries below the minimum size are left out",
         [](DuplicateScanSettings& s) { s.minSize = 80000; },
         {}},
    };
    // Each mode starts from fresh settings. Whenever a group is expected, result.items must also
    // hold the real file under its preferred-separator path.
    for (const Mode& m : modes) {
        DuplicateScanSettings s = settings();
        m.tweak(s);
        DuplicateScanResult result = scan(s);
        ASSERT_TRUE(result.status.ok()) << m.what << ": " << result.status.failure().message;
        EXPECT_EQ(rows(result), m.expected) << m.what;
        EXPECT_TRUE(result.items.count((sandbox.work() / "tree/docs/report.txt").make_preferred().string()) ||
                    m.expected.empty())
            << m.what;
    }
}

// Every copy of the entry's true CRC, in the local header and the central directory, is
// overwritten with the file's CRC. The search restarts four bytes past each replacement.
TEST_F(ArchiveScanTest, DirectoryCrcAloneNeverMakesACopy) {
    sandbox.writeFile("tree/a.txt", "AAAA-file-data");
    // The entry holds other bytes of the same size, and its records claim the file's CRC.
    std::string raw = orvtest::rawZip({{"a.txt", "BBBB-file-data"}});
    // Zip stores CRCs little-endian, so the lowest byte comes first.
    auto littleEndian = [](std::uint32_t v) {
        std::string out;
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
        return out;
    };
    const std::string good = littleEndian(crc::crc32("BBBB-file-data"));
    const std::string claim = littleEndian(crc::crc32("AAAA-file-data"));
    for (std::size_t at = raw.find(good); at != std::string::npos; at = raw.find(good, at + 4))
        raw.replace(at, 4, claim);
    sandbox.writeFile("tree/lying.zip", raw);
    DuplicateScanResult result = scan(settings());
    EXPECT_EQ(rows(result), std::vector<std::string>{});
    // The last note must name the entry whose recorded CRC did not hold.
    ASSERT_FALSE(result.notes.empty());
    EXPECT_NE(result.notes.back().find("lying.zip" + sep + "a.txt"), std::string::npos)
        << result.notes.back();
}

// Each twin.txt equals only the other archive's entry, and each kept.txt equals only a file under
// the reference folder. No group forms, so a group needs a searched file that is not itself an
// entry.
TEST_F(ArchiveScanTest, EntriesAloneOrBesideReferencesMakeNoGroup) {
    sandbox.writeFile("ref/kept.txt", "kept-content");
    for (const char* name : {"tree/one.zip", "tree/two.zip"})
        zipOf(sandbox.work() / name, {{"kept.txt", "kept-content"}, {"twin.txt", "twin-content"}});
    DuplicateScanSettings s = settings();
    s.references = {(sandbox.work() / "ref").string()};
    EXPECT_EQ(rows(scan(s)), std::vector<std::string>{});
}

// One file and one equal entry form group 0, with the file first.
TEST_F(ArchiveScanTest, RowsAreNeverMarkedOrKeptAndSurviveSaveAndLoad) {
    sandbox.writeFile("tree/x/data.bin", "same bytes");
    zipOf(sandbox.work() / "tree/a.zip", {{"data.bin", "same bytes"}});
    DuplicateScanResult result = scan(settings());
    ASSERT_EQ(rows(result),
              (std::vector<std::string>{"x/data.bin|0", "a.zip" + sep + "data.bin|0 in archive"}));
    ASSERT_EQ(result.clones.size(), 2u);
    const auto& clones = result.clones;
    EXPECT_FALSE(clones[0].InArchive) << "a group starts with a file";

    // No rule marks the entry, and none marks the file with only the entry left as its copy.
    for (const Marks& marks : {SelectOneInEachGroup(clones), SelectAllButOneInEachGroup(clones),
                               InvertSelection(clones, Marks(clones.size(), false))})
        EXPECT_EQ(marks, Marks(clones.size(), false));

    // Saved and loaded, the entry keeps its row and what it is.
    auto files = ListFilePaths::forListFile(sandbox.work() / "saved.cln");
    ASSERT_TRUE(SaveCloneLists(clones, result.nodes, files).saved);
    LoadOutcome loaded = OpenSavedCloneList(nullptr, files);
    ASSERT_EQ(loaded.clones.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(loaded.clones[i].FileName, clones[i].FileName);
        EXPECT_EQ(loaded.clones[i].InArchive, clones[i].InArchive);
    }
}

// Real archives nobody here wrote: a catalogued one anywhere on the system and a
// copy met during the search; an entry taken out by Python must meet its archive.
TEST_F(ArchiveScanTest, RealSystemArchivesMeetTheirEntries) {
    // Needs python3. Collects up to three regular, non-symlink jar, whl or zip files under 4 MiB
    // from system folders; a walk error ends that folder's walk.
    ORV_REQUIRE_TOOL("python3");
    std::vector<std::string> archives;
    for (const char* folder :
         {"/usr/share/java", "/usr/share", "/usr/lib/python3/dist-packages", "/usr/lib"}) {
        std::error_code ec;
        for (auto it =
                 fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied, ec);
             !ec && it != fs::recursive_directory_iterator() && archives.size() < 3; it.increment(ec)) {
            std::string ext = it->path().extension().string();
            if ((ext == ".jar" || ext == ".whl" || ext == ".zip") && it->is_regular_file(ec) &&
                !it->is_symlink(ec) && it->file_size(ec) < (4u << 20))
                archives.push_back(it->path().string());
        }
        if (archives.size() >= 3) break;
    }
    if (archives.empty()) GTEST_SKIP() << "no jar, whl or zip file under /usr/share or /usr/lib";
    // The largest file entry of each, taken out by Python under its own name.
    fs::path out = sandbox.work() / "tree/taken";
    fs::create_directories(out);
    // For each archive, the script takes the largest non-empty, non-folder entry without the zip
    // encryption flag bit. It writes the entry as "<index>-<basename>" and prints that name, a tab
    // and the entry's path.
    sandbox.writeFile("take.py",
                      "import zipfile, sys\n"
                      "out = sys.argv[1]\n"
                      "for i, path in enumerate(sys.argv[2:]):\n"
                      "    with zipfile.ZipFile(path) as z:\n"
                      "        files = [e for e in z.infolist()\n"
                      "                 if not e.is_dir() and e.file_size > 0 and not e.flag_bits & 1]\n"
                      "        e = max(files, key=lambda e: e.file_size)\n"
                      "        name = '%d-' % i + e.filename.rsplit('/', 1)[-1]\n"
                      "        open(out + '/' + name, 'wb').write(z.read(e))\n"
                      "        print(name + '\\t' + e.filename)\n");
    std::string command =
        "python3 " + quote((sandbox.work() / "take.py").string()) + " " + quote(out.string());
    for (const auto& a : archives)
        command += " " + quote(a);
    std::string taken;
    ASSERT_EQ(orvtest::runCommand(command, &taken), 0) << taken;
    // The first archive is catalogued where it lies; the others are copied into the tree as .zip.
    std::vector<zipmanager::ArchiveRecord> records{{archives[0], "0", "0"}};
    ASSERT_TRUE(zipmanager::writeCatalogue(sandbox.work() / "lists/system.zal", records, "/usr"));
    std::vector<std::string> archivePaths{archives[0]};
    for (std::size_t i = 1; i < archives.size(); ++i) {
        fs::path copy = sandbox.work() / "tree/copies" / (std::to_string(i) + ".zip");
        fs::create_directories(copy.parent_path());
        fs::copy_file(archives[i], copy);
        archivePaths.push_back(copy.string());
    }
    DuplicateScanSettings s = settings();
    s.anyName = true;
    DuplicateScanResult result = scan(s);
    ASSERT_TRUE(result.status.ok()) << result.status.failure().message;
    // Each printed line, in archive order, pairs a taken file with its archive row. The two start
    // at different groups, -1 and -2, so a missing row fails the comparison. The line count must
    // match the number of archives.
    std::size_t line = 0;
    for (std::size_t from = 0; from < taken.size(); ++line) {
        std::size_t end = taken.find('\n', from);
        std::string text = taken.substr(from, end - from);
        from = end == std::string::npos ? taken.size() : end + 1;
        std::string local = (out / text.substr(0, text.find('\t'))).string();
        std::string entry = archiveRowPath(archivePaths[line], text.substr(text.find('\t') + 1));
        int fileGroup = -1, entryGroup = -2;
        for (const auto& r : result.clones) {
            if (r.FileName == local) fileGroup = r.GroupIndex;
            if (r.FileName == entry && r.InArchive) entryGroup = r.GroupIndex;
        }
        EXPECT_EQ(fileGroup, entryGroup) << local << " and " << entry;
    }
    EXPECT_EQ(line, archives.size());
}

} // namespace
