// Archives we write (plain, encrypted, split, after delete and rename) pass the
// peers' own tests, and add options behave as their names say.
#include "platform/paths.h"
#include "support/raw_zip.h"
#include "zip_support.h"

#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <set>

using namespace ziptest;
using orvtest::readFile;
using orvtest::runCommand;

namespace {

class ZipWriteTest : public orvtest::SandboxTest {
protected:
    // Each test starts from the same tree under work/src: compressible text, 200 KiB of noise, an
    // empty file, a UTF-8 name and an empty folder, and all reports go to rec.
    void SetUp() override {
        src = sandbox.work() / "src";
        sandbox.writeFile("src/readme.txt", textData(5000));
        sandbox.writeFile("src/docs/big.log", textData(900 * 1024, 2));
        sandbox.writeFile("src/docs/noise.bin", noiseData(200 * 1024)); // stored: deflate cannot shrink it
        sandbox.writeFile("src/docs/empty.txt", "");
        sandbox.writeFile(platform::pathFromUtf8("src/docs/caf\xc3\xa9.txt"), "unicode name");
        fs::create_directories(src / "docs/emptydir");
        archive = sandbox.work() / "ours.zip";
        z.setObserver(&rec);
    }

    // Names are taken relative to rootDir, so every entry starts with "src/"; the "*.*" mask with
    // recursion picks up the whole tree below src, folders included.
    zip::Error addTree(unsigned extraOptions = 0) {
        z.setZipFileName(archive.string());
        z.rootDir = sandbox.work().string();
        z.addOptions = zip::AddDirNames | zip::AddRecurseDirs | extraOptions;
        z.fSpecArgs = {(src / "*.*").string()};
        return z.Add();
    }

    // A set ignores entry order, so tests only ask whether a name is present.
    std::set<std::string> names() const {
        std::set<std::string> out;
        for (const auto& e : z.entries())
            out.insert(e.FileName);
        return out;
    }

    // Every peer that is installed must accept the archive; Python also compares contents.
    void peersAccept(const fs::path& path, const std::string& password = "") {
        std::string out;
        // unzip and Python's check run only for archives without a password; 7z always gets a -p
        // argument, so it never has to ask for one.
        if (password.empty() && orvtest::peerCheck("unzip")) {
            EXPECT_EQ(runCommand("unzip -t " + quote(path.string()), &out), 0) << out;
        }
        if (orvtest::peerCheck("7z")) {
            EXPECT_EQ(
                runCommand("7z t -p" + quote(password.empty() ? "x" : password) + " " + quote(path.string()),
                           &out),
                0)
                << out;
        }
        if (password.empty() && orvtest::peerCheck("python3")) {
            // testzip() returns None only when every entry reads back with a matching CRC, so the
            // assert fails on any bad entry.
            EXPECT_EQ(python("import zipfile,sys\n"
                             "z=zipfile.ZipFile(sys.argv[1])\n"
                             "assert z.testzip() is None\n"
                             "print(len(z.namelist()))\n",
                             path, &out),
                      0)
                << out;
        }
    }

    fs::path src, archive;
    zip::ZipMaster z;
    Recorder rec;
};

TEST_F(ZipWriteTest, PlainArchivePassesPeersAndKeepsTree) {
    zip::Error e = addTree();
    ASSERT_FALSE(e) << e.message;
    auto n = names();
    for (const char* expected : {"src/readme.txt", "src/docs/", "src/docs/big.log", "src/docs/noise.bin",
                                 "src/docs/empty.txt", "src/docs/caf\xc3\xa9.txt", "src/docs/emptydir/"})
        EXPECT_TRUE(n.count(expected)) << expected;
    // Worked count: the folder entries are "src/docs/" and "src/docs/emptydir/", while "src/"
    // itself is not stored, which gives 2.
    EXPECT_EQ(z.dirOnlyCount(), 2); // the folder of a mask is not an entry itself
    for (const auto& entry : z.entries()) {
        if (entry.FileName == "src/docs/noise.bin") {
            EXPECT_EQ(entry.Method, 0); // incompressible: stored
        }
    }
    peersAccept(archive);
    if (orvtest::peerCheck("unzip")) {
        fs::path out = sandbox.work() / "unzipped";
        ASSERT_EQ(runCommand("unzip -q " + quote(archive.string()) + " -d " + quote(out.string())), 0);
        EXPECT_EQ(readFile(out / "src/docs/big.log"), readFile(src / "docs/big.log"));
        EXPECT_EQ(readFile(out / "src/docs/caf\xc3\xa9.txt"), "unicode name");
        EXPECT_TRUE(fs::is_directory(out / "src/docs/emptydir"));
    }
    // Progress came within the big file, not only between files.
    EXPECT_GT(rec.count(zip::ProgressType::ProgressUpdate), 4);
    // One NewFile per entry, folders included: four files under docs plus readme.txt make 5, and
    // the two folders make 7.
    EXPECT_EQ(rec.count(zip::ProgressType::NewFile), 7);
}

TEST_F(ZipWriteTest, EncryptedArchiveUsesAesAndAsksForThePassword) {
    rec.passwords = {"correct horse"};
    zip::Error e = addTree(zip::AddEncrypt);
    ASSERT_FALSE(e) << e.message;
    // One question covers the whole add, not one per file.
    EXPECT_EQ(rec.passwordQuestions, 1);
    for (const auto& entry : z.entries()) {
        if (!entry.isFolder()) {
            // Compression method 99 marks an AES-encrypted entry in the zip format; folders carry
            // no data, so they are skipped.
            EXPECT_TRUE(entry.Encrypted && entry.Method == 99) << entry.FileName;
        }
    }
    peersAccept(archive, "correct horse");
    // The password is nowhere in the archive file in clear.
    EXPECT_EQ(readFile(archive).find("correct horse"), std::string::npos);

    // Reading back: a wrong answer first, then the right one.
    zip::ZipMaster reader;
    Recorder asked;
    // The reader gets "wrong" first, so reaching the data proves it asked again after a failed
    // check.
    asked.passwords = {"wrong", "correct horse"};
    reader.setObserver(&asked);
    ASSERT_FALSE(reader.setZipFileName(archive.string()));
    std::string data;
    zip::Error read = reader.ExtractFileToMemory("src/docs/big.log", data);
    ASSERT_FALSE(read) << read.message;
    EXPECT_EQ(data, readFile(src / "docs/big.log"));
    EXPECT_EQ(asked.passwordQuestions, 2);
    EXPECT_EQ(asked.allMessages().find("correct horse"), std::string::npos);

    // Unattended: nobody is asked, the entry is refused.
    zip::ZipMaster quiet;
    // The same recorder is reused, so a count still at 2 afterwards proves the unattended instance
    // asked nothing.
    quiet.unattended = true;
    quiet.setObserver(&asked);
    ASSERT_FALSE(quiet.setZipFileName(archive.string()));
    EXPECT_EQ(quiet.ExtractFileToMemory("src/readme.txt", data).code, zip::ErrorCode::NeedPassword);
    EXPECT_EQ(asked.passwordQuestions, 2);
}

TEST_F(ZipWriteTest, EncryptWithoutPasswordChangesNothing) {
    ASSERT_FALSE(addTree());
    std::string before = readFile(archive);
    sandbox.writeFile("src/new.txt", "new");
    z.fSpecArgs = {(src / "new.txt").string()};
    z.addOptions = zip::AddDirNames | zip::AddEncrypt;
    // rec has no scripted answers, so password() returns nullopt and the add must stop before
    // touching the file.
    EXPECT_EQ(z.Add().code, zip::ErrorCode::NeedPassword);
    EXPECT_EQ(readFile(archive), before);
}

TEST_F(ZipWriteTest, LargeFilesStreamWithProgressAndFallBackToStoring) {
    // Files this big are compressed while streaming rather than in memory ahead of time.
    sandbox.writeFile("large/text.log", textData(9 << 20, 4));
    sandbox.writeFile("large/noise.bin", noiseData(9 << 20, 5));
    for (bool encrypt : {false, true}) {
        // Assigning in place keeps z's observer pointer valid while clearing all counts and
        // answers from the last round.
        rec = Recorder{};
        rec.passwords = {"pw", "pw"}; // asked when adding, and again when testing
        archive = sandbox.work() / (encrypt ? "large-aes.zip" : "large.zip");
        z.setZipFileName(archive.string());
        // The cast gives both branches of the conditional the same unsigned type.
        z.addOptions = encrypt ? unsigned(zip::AddEncrypt) : 0u;
        // Without AddDirNames the entries are stored under bare names, which is why the loop below
        // compares with "noise.bin".
        z.fSpecArgs = {(sandbox.work() / "large/*.*").string()};
        zip::Error e = z.Add();
        ASSERT_FALSE(e) << e.message;
        ASSERT_EQ(z.count(), 2);
        for (const auto& entry : z.entries()) {
            bool noise = entry.FileName == "noise.bin";
            // Text must shrink; noise must not.
            EXPECT_EQ(entry.CompressedSize < entry.UncompressedSize, !noise) << entry.FileName;
            // An entry that cannot shrink may still grow by no more than 28 bytes.
            EXPECT_LE(entry.CompressedSize, entry.UncompressedSize + 28) << entry.FileName;
        }
        // Worked count: 9 MiB at one report per 256 KiB is 36 per file, 72 for both, well above
        // 40.
        EXPECT_GT(rec.count(zip::ProgressType::ProgressUpdate), 40); // within each file, every 256 KiB
        peersAccept(archive, encrypt ? "pw" : "");
        // An empty spec list makes Test cover every entry.
        z.fSpecArgs.clear();
        zip::Error tested = z.Test();
        EXPECT_FALSE(tested) << tested.message;
    }
}

TEST_F(ZipWriteTest, SplitSetIsReadBackByUsAnd7z) {
    z.writeOptions = zip::ZwoDiskSpan;
    z.maxVolumeSize = 64 * 1024;
    zip::Error e = addTree();
    ASSERT_FALSE(e) << e.message;
    EXPECT_TRUE(fs::exists(sandbox.work() / "ours.z01"));
    // Worked bound: the 200 KiB of stored noise alone needs more than three 64 KiB parts, so at
    // least four volumes exist.
    EXPECT_GE(z.volumeCount(), 4);
    // Parts .z01 up to one below volumeCount are checked; the last volume is ours.zip itself.
    for (int i = 1; i < z.volumeCount(); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "ours.z%02d", i);
        EXPECT_LE(fs::file_size(sandbox.work() / name), 64u * 1024) << name;
    }
    z.fSpecArgs.clear();
    zip::Error tested = z.Test();
    EXPECT_FALSE(tested) << tested.message;
    // Every entry of the split set tested without error.
    EXPECT_EQ(z.successCount(), z.count());
    if (orvtest::peerCheck("7z")) {
        std::string out;
        EXPECT_EQ(runCommand("7z t " + quote(archive.string()), &out), 0) << out;
    }

    // An add without spanning rewrites it as one file and removes the old parts.
    z.writeOptions = 0;
    sandbox.writeFile("one/more.txt", "more");
    z.fSpecArgs = {(sandbox.work() / "one/more.txt").string()};
    ASSERT_FALSE(z.Add());
    EXPECT_FALSE(fs::exists(sandbox.work() / "ours.z01"));
    EXPECT_EQ(z.volumeCount(), 1);
    peersAccept(archive);
}

// Options of the last add never leak into a delete or rename: each keeps the
// archive's own form (an ordinary archive once became an unreadable split set, and
// rewriting a split set as one removed all its new parts).
TEST_F(ZipWriteTest, DeleteAndRenameKeepTheArchivesForm) {
    for (bool split : {false, true}) {
        SCOPED_TRACE(split ? "split set" : "one file");
        // Leftovers of the previous round, ours.zip and parts up to .z39, are removed so each
        // round starts empty.
        fs::remove(archive);
        for (int i = 1; i < 40; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "ours.z%02d", i);
            fs::remove(sandbox.work() / name);
        }
        z.writeOptions = split ? zip::ZwoDiskSpan : 0u;
        z.maxVolumeSize = 64 * 1024;
        ASSERT_FALSE(addTree());
        const int volumes = z.volumeCount();
        // Whatever the next operation would add with.
        z.writeOptions = split ? 0u : zip::ZwoDiskSpan;
        // This is an entry name inside the archive, not a path on disk.
        z.fSpecArgs = {"src/readme.txt"};
        zip::Error deleted = z.Delete();
        ASSERT_FALSE(deleted) << deleted.message;
        EXPECT_EQ(z.volumeCount() > 1, split)
            << z.volumeCount() << " parts after delete, " << volumes << " before";
        ASSERT_FALSE(z.Rename({{"src/docs/big.log", "src/big.log", "", 0}}));
        EXPECT_EQ(z.volumeCount() > 1, split) << z.volumeCount() << " parts after rename";
        EXPECT_EQ(fs::exists(sandbox.work() / "ours.z01"), split);
        z.fSpecArgs.clear();
        zip::Error tested = z.Test();
        EXPECT_FALSE(tested) << tested.message;
        // Only the single-file form is handed to the peers.
        if (!split) peersAccept(archive);
    }
}

TEST_F(ZipWriteTest, ASplitSetThatCannotBeReplacedWholeStaysAsItWas) {
    z.writeOptions = zip::ZwoDiskSpan;
    z.maxVolumeSize = 64 * 1024;
    ASSERT_FALSE(addTree());
    int volumes = z.volumeCount();
    ASSERT_GE(volumes, 3);
    int entries = z.count();
    // The new set needs a part name the old one did not use; something in the way stops it midway.
    char name[32];
    // The old set used parts .z01 up to one below volumes; a folder named like the next part stops
    // the new set from creating it.
    std::snprintf(name, sizeof name, "ours.z%02d", volumes);
    sandbox.writeFile(name + std::string("/blocker"), "x");
    sandbox.writeFile("more/noise.bin", noiseData(300 * 1024, 3));
    z.fSpecArgs = {(sandbox.work() / "more/noise.bin").string()};
    // An Error converts to true when it carries a failure, so the add is expected to fail.
    EXPECT_TRUE(z.Add());
    // Reloading reads the archive from disk, so the counts below describe what is really there.
    ASSERT_FALSE(z.reload());
    EXPECT_EQ(z.volumeCount(), volumes);
    EXPECT_EQ(z.count(), entries);
    z.fSpecArgs.clear();
    zip::Error tested = z.Test();
    EXPECT_FALSE(tested) << tested.message;
    // No file left in the work folder may carry the "orvzip-old" name once the failed add is over.
    for (const auto& entry : fs::directory_iterator(sandbox.work()))
        EXPECT_EQ(entry.path().filename().string().find("orvzip-old"), std::string::npos) << entry.path();
}

// Folder entries are not files, and a kept file is neither written nor failed.
TEST_F(ZipWriteTest, ExtractCountsFilesFoldersKeptAndFailedApart) {
    ASSERT_FALSE(addTree());
    int files = 0, folders = 0;
    for (const auto& e : z.entries())
        (e.isFolder() ? folders : files)++;
    ASSERT_GT(folders, 0);
    z.fSpecArgs.clear();
    z.extrBaseDir = (sandbox.work() / "out").string();
    z.extrOptions = zip::ExtrDirNames | zip::ExtrForceDirs;
    // Unattended, so nothing is asked about existing files; the empty spec list extracts every
    // entry.
    z.unattended = true;
    ASSERT_FALSE(z.Extract());
    EXPECT_EQ(z.extractCounts().files, files);
    EXPECT_EQ(z.extractCounts().folders, folders);
    EXPECT_EQ(z.extractCounts().kept + z.extractCounts().failed, 0);

    // Again without replacing: every file is kept as it is.
    sandbox.writeFile("out/src/readme.txt", "mine");
    // The result is not checked; only the counts and the file contents are.
    z.Extract();
    EXPECT_EQ(z.extractCounts().files, 0);
    EXPECT_EQ(z.extractCounts().kept, files);
    EXPECT_EQ(z.extractCounts().failed, 0);
    EXPECT_EQ(readFile(sandbox.work() / "out/src/readme.txt"), "mine");
}

TEST_F(ZipWriteTest, DeleteAndRenamePassPeers) {
    ASSERT_FALSE(addTree());
    // A folder is named with its trailing slash, as stored.
    z.fSpecArgs = {"src/docs/noise.bin", "src/docs/emptydir/"};
    ASSERT_FALSE(z.Delete());
    EXPECT_EQ(z.successCount(), 2);
    EXPECT_FALSE(names().count("src/docs/noise.bin"));
    peersAccept(archive);

    // Backslashes in names are taken as separators. The missing name makes the call return
    // NotFound, but the other three renames still happen, as successCount 3 shows. They run in
    // order, so empty.txt can take the name big.log left moments before.
    zip::Error r =
        z.Rename({{"src\\readme.txt", "src\\READ ME \xc3\xa9.txt", "", 0},
                  {"src/docs/big.log", "src/logs/big.log", "", 0},
                  {"src/missing.txt", "x.txt", "", 0},
                  {"src/docs/empty.txt", "src/docs/big.log", "", 0}}); // taken by now? no: freed above
    EXPECT_EQ(r.code, zip::ErrorCode::NotFound) << r.message;
    EXPECT_EQ(z.successCount(), 3);
    auto n = names();
    EXPECT_TRUE(n.count("src/READ ME \xc3\xa9.txt"));
    EXPECT_TRUE(n.count("src/logs/big.log"));
    EXPECT_TRUE(n.count("src/docs/big.log")); // the former empty.txt
    peersAccept(archive);
    std::string data;
    ASSERT_FALSE(z.ExtractFileToMemory("src/logs/big.log", data));
    EXPECT_EQ(data, readFile(src / "docs/big.log"));

    // A rename onto an existing name is refused and changes nothing.
    std::string before = readFile(archive);
    // By now src/docs/big.log exists again, so this rename collides and the bytes on disk stay the
    // same.
    EXPECT_EQ(z.Rename({{"src/logs/big.log", "src/docs/big.log", "", 0}}).code,
              zip::ErrorCode::InvalidArgument);
    EXPECT_EQ(readFile(archive), before);
}

TEST_F(ZipWriteTest, RewritingManyEntriesWritesZip64EndRecords) {
    std::vector<orvtest::RawEntry> entries;
    // 66,000 entries are more than the 65,535 the classic end record can count.
    for (int i = 0; i < 66000; ++i)
        entries.push_back({"f" + std::to_string(i), std::to_string(i)});
    orvtest::writeRawZip(archive, entries);
    ASSERT_FALSE(z.setZipFileName(archive.string()));
    z.fSpecArgs = {"f0"};
    ASSERT_FALSE(z.Delete());
    EXPECT_EQ(z.count(), 65999);
    // The classic end record counts to 65,535: the rewritten one must point to a Zip64 record.
    const std::string bytes = readFile(archive);
    // PK\x06\x06 is the Zip64 end record and PK\x06\x07 its locator; both are sought only in the
    // last 200 bytes.
    EXPECT_NE(bytes.find("PK\x06\x06", bytes.size() - 200), std::string::npos);
    EXPECT_NE(bytes.find("PK\x06\x07", bytes.size() - 200), std::string::npos);
    zip::ZipMaster reader;
    ASSERT_FALSE(reader.setZipFileName(archive.string()));
    EXPECT_EQ(reader.count(), 65999);
    std::string data;
    // f65999 is the last entry written, and its content is its own number.
    ASSERT_FALSE(reader.ExtractFileToMemory("f65999", data));
    EXPECT_EQ(data, "65999");
    if (orvtest::peerCheck("python3")) {
        std::string out;
        ASSERT_EQ(python("import zipfile,sys\n"
                         "z=zipfile.ZipFile(sys.argv[1])\n"
                         "assert z.testzip() is None\n"
                         "print(len(z.namelist()), z.read('f65999').decode())\n",
                         archive, &out),
                  0)
            << out;
        EXPECT_EQ(out, "65999 65999\n");
    }
}

TEST_F(ZipWriteTest, UpdateFreshenAndMove) {
    // Moving a file's time back makes any later write clearly newer than the time stored in the
    // archive.
    auto stamp = [&](const char* rel, int hoursAgo) {
        fs::last_write_time(src / rel, fs::file_time_type::clock::now() - std::chrono::hours(hoursAgo));
    };
    stamp("readme.txt", 48);
    stamp("docs/big.log", 48);
    ASSERT_FALSE(addTree());
    // Freshen: only the entry whose file became newer is replaced; new files are not added.
    sandbox.writeFile("src/docs/big.log", "changed");
    sandbox.writeFile("src/added.txt", "added");
    zip::Error freshened = addTree(zip::AddFreshen);
    ASSERT_FALSE(freshened) << freshened.message;
    // Only big.log was rewritten; the other files are not newer than their entries, and added.txt
    // has no entry.
    EXPECT_EQ(z.successCount(), 1);
    EXPECT_FALSE(names().count("src/added.txt"));
    std::string data;
    ASSERT_FALSE(z.ExtractFileToMemory("src/docs/big.log", data));
    EXPECT_EQ(data, "changed");

    // Update: new files are added, unchanged ones left alone.
    ASSERT_FALSE(addTree(zip::AddUpdate));
    // The single success is added.txt; nothing else changed since the freshen.
    EXPECT_EQ(z.successCount(), 1);
    EXPECT_TRUE(names().count("src/added.txt"));

    // Move: the sources go once the archive is written.
    sandbox.writeFile("movable/a.txt", "a");
    z.fSpecArgs = {(sandbox.work() / "movable/a.txt").string()};
    // Without recursion only the named file is added; with AddDirNames and rootDir still set it
    // keeps its "movable/" prefix.
    z.addOptions = zip::AddDirNames | zip::AddMove;
    ASSERT_FALSE(z.Add());
    EXPECT_TRUE(names().count("movable/a.txt"));
    EXPECT_FALSE(fs::exists(sandbox.work() / "movable/a.txt"));
}

// A source written to after it was read keeps its newer data: Move removes only
// what went into the archive as it was listed.
TEST_F(ZipWriteTest, MoveKeepsASourceChangedAfterItWasListed) {
    // On the NewFile report for b.txt, a.txt has already been read, so the append lands after its
    // data was taken.
    struct ChangeOnSecond : Recorder {
        fs::path first;
        void progress(const zip::ProgressDetails& d) override {
            Recorder::progress(d);
            if (d.kind == zip::ProgressType::NewFile && d.itemName.find("b.txt") != std::string::npos)
                std::ofstream(first, std::ios::app) << " and an edit made while archiving";
        }
    } changer;
    sandbox.writeFile("movable/a.txt", "a");
    sandbox.writeFile("movable/b.txt", "b");
    changer.first = sandbox.work() / "movable/a.txt";
    z.setObserver(&changer);
    z.setZipFileName(archive.string());
    z.fSpecArgs = {(sandbox.work() / "movable/a.txt").string(), (sandbox.work() / "movable/b.txt").string()};
    z.addOptions = zip::AddMove;
    // The result is not checked: the test looks at which sources remain and at the last message.
    z.Add();
    EXPECT_FALSE(fs::exists(sandbox.work() / "movable/b.txt"));
    EXPECT_EQ(readFile(sandbox.work() / "movable/a.txt"), "a and an edit made while archiving");
    ASSERT_FALSE(changer.messages.empty());
    EXPECT_NE(changer.messages.back().message.find("changed since it was listed"), std::string::npos)
        << changer.messages.back().message;
}

TEST_F(ZipWriteTest, NamesWithoutRootDirDropTheLeadingSeparator) {
    z.setZipFileName(archive.string());
    z.addOptions = zip::AddDirNames;
    z.fSpecArgs = {(src / "readme.txt").string()};
    ASSERT_FALSE(z.Add());
    // With no rootDir set, the name is the full path without its root part, in generic form.
    std::string expected = (src / "readme.txt").relative_path().generic_string();
    EXPECT_EQ(z.entries().at(0).FileName, expected);

    // Without directory names only the file name is kept.
    z.addOptions = 0;
    z.fSpecArgs = {(src / "docs/empty.txt").string()};
    ASSERT_FALSE(z.Add());
    EXPECT_TRUE(names().count("empty.txt"));
}

TEST_F(ZipWriteTest, CancelledChangesLeaveTheArchiveAsItWas) {
    ASSERT_FALSE(addTree());
    std::string before = readFile(archive);
    auto listing = [&] {
        std::set<std::string> files;
        for (const auto& f : fs::directory_iterator(sandbox.work()))
            files.insert(f.path().filename().string());
        return files;
    };
    auto filesBefore = listing();
    // 2 MiB of new text gives the add enough progress reports to reach the cancel point.
    sandbox.writeFile("src/docs/big2.log", textData(2 << 20, 3));
    filesBefore.insert("src"); // already there; big2.log lies inside it

    struct Case {
        const char* label;
        std::function<zip::Error()> run;
    };
    std::vector<Case> cases = {
        {"add", [&] { return addTree(); }},
        {"delete",
         [&] {
             z.fSpecArgs = {"src/readme.txt"};
             return z.Delete();
         }},
        {"rename",
         [&] {
             return z.Rename({{"src/readme.txt", "x.txt", "", 0}});
         }},
    };
    for (const auto& c : cases) {
        rec.reports.clear();
        // checkTerminate() turns true once five reports are recorded; clearing the reports first
        // makes each case count from zero.
        rec.cancelAfterReports = 5;
        zip::Error e = c.run();
        EXPECT_EQ(e.code, zip::ErrorCode::Cancelled) << c.label << ": " << e.message;
        EXPECT_EQ(readFile(archive), before) << c.label;
        // Only the top-level names of the work folder are compared.
        EXPECT_EQ(listing(), filesBefore) << c.label << ": a temporary file was left behind";
    }
    // Later code in this test would otherwise still see the cancel request.
    rec.cancelAfterReports = -1;
}

TEST_F(ZipWriteTest, BusyInstanceRefusesReentry) {
    ASSERT_FALSE(addTree());
    struct Reenter : Recorder {
        zip::ZipMaster* z = nullptr;
        zip::Error inner;
        void progress(const zip::ProgressDetails& d) override {
            // The default Error is falsey, so only the first NewFile attempts the nested Delete;
            // once it holds Busy no further calls are made. Recorder::progress is not called, so
            // nothing is recorded.
            if (d.kind == zip::ProgressType::NewFile && !inner) inner = z->Delete();
        }
    } reenter;
    reenter.z = &z;
    z.setObserver(&reenter);
    EXPECT_FALSE(z.busy());
    z.fSpecArgs.clear();
    zip::Error tested = z.Test();
    ASSERT_FALSE(tested) << tested.message;
    // The nested call is refused while the outer Test is still running.
    EXPECT_EQ(reenter.inner.code, zip::ErrorCode::Busy);
}

} // namespace
