// verlane-cli driven as a script would drive it: the built program on small
// fixtures in a sandbox, reading its exit code, stdout and stderr.
#include "sandbox.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdlib>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// Quotes an argument for a POSIX shell. Each ' becomes '\'' (close quote, escaped quote, reopen),
// so it's becomes 'it'\''s'.
std::string quote(const std::string& s) {
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

struct Outcome {
    // Stays -1 if the command is never run.
    int code = -1;
    std::string out, err;
};

class CliTest : public orvtest::SandboxTest {
protected:
    void SetUp() override {
        // The system's own temporary and log folders stay out of any junk scan.
        for (const char* name : {"ORV_SYSTEM_TEMP", "ORV_CRASH_DIR", "ORV_SYSTEM_LOG"}) {
            // Each variable points at its own folder under the sandbox root, created first, so the
            // CLI never scans the system's real folders. The 1 overwrites any value already set.
            fs::create_directories(sandbox.root() / name);
            setenv(name, (sandbox.root() / name).c_str(), 1);
        }
    }
    void TearDown() override {
        // Unset so tests outside this fixture do not inherit sandbox paths.
        for (const char* name : {"ORV_SYSTEM_TEMP", "ORV_CRASH_DIR", "ORV_SYSTEM_LOG"})
            unsetenv(name);
    }

    // Runs verlane-cli in the work folder with stdin from /dev/null (no terminal).
    Outcome cli(const std::vector<std::string>& args) {
        // Runs from the work folder so relative arguments such as "a" resolve there. The program
        // is taken from ORV_BIN_DIR.
        std::string command = "cd " + quote(sandbox.work().string()) + " && " +
                              quote(std::string(std::getenv("ORV_BIN_DIR")) + "/verlane-cli");
        for (const auto& a : args)
            command += " " + quote(a);
        const fs::path errFile = sandbox.root() / "stderr.txt";
        // Stdin comes from /dev/null, so the CLI has no terminal to ask. Stderr goes to a file
        // under the root, outside the work folder, so it never appears in the folders being
        // scanned, and runCommand captures stdout only.
        command += " </dev/null 2>" + quote(errFile.string());
        Outcome r;
        r.code = orvtest::runCommand(command, &r.out);
        r.err = orvtest::readFile(errFile);
        return r;
    }

    QJsonObject parseJson(const Outcome& r) {
        QJsonParseError error;
        // Parse failures are recorded as non-fatal expectations, so the test goes on with whatever
        // object results.
        QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(r.out), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << r.out;
        EXPECT_TRUE(doc.isObject()) << r.out;
        return doc.object();
    }

    std::string work(const std::string& relative) { return (sandbox.work() / relative).string(); }

    // a/one.txt, a/sub/one.txt and b/copy.txt hold the same bytes; b/other.txt differs.
    void copiesFixture() {
        // "same bytes\n" is 11 bytes, which is the size 11 expected in the duplicate and zip
        // listings below.
        sandbox.writeFile("a/one.txt", "same bytes\n");
        sandbox.writeFile("a/sub/one.txt", "same bytes\n");
        sandbox.writeFile("b/copy.txt", "same bytes\n");
        sandbox.writeFile("b/other.txt", "other bytes\n");
    }
};

TEST_F(CliTest, UsageErrorsExitTwoAndDoNothing) {
    copiesFixture();
    // Each case is missing an argument, has an unknown command or option, or has a bad option
    // value.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"no-such-command"},
        {"duplicates"},
        {"duplicates", "a", "--content", "sha1"},
        {"duplicates", "a", "--min-size", "12k"},
        {"duplicates", "a", "--no-such-option"},
        {"duplicates", "a", "--reference"},
        {"find", "a"},
        {"zip", "stretch", "x.zip"},
        {"zip", "extract", "x.zip"},
        {"startup", "remove"},
        {"junk", "extra"},
        {"shred"},
        {"empty-folders", "a", "--permanent"},
    };
    for (const auto& args : cases) {
        Outcome r = cli(args);
        std::string shown;
        for (const auto& a : args)
            shown += a + " ";
        // A usage error exits with 2, writes nothing to stdout and explains itself on stderr.
        EXPECT_EQ(r.code, 2) << shown;
        EXPECT_EQ(r.out, "") << shown;
        EXPECT_FALSE(r.err.empty()) << shown;
    }
    // The fixture is still intact, so no command acted.
    EXPECT_TRUE(fs::exists(work("b/other.txt")));
}

TEST_F(CliTest, EveryCommandHasHelpAndTheManPageCarriesTheSameText) {
    // The man page is read once and checked against every command below.
    Outcome man = cli({"--man-page"});
    ASSERT_EQ(man.code, 0);
    for (const std::string command :
         {"duplicates", "junk", "find", "zip", "startup", "shred", "empty-folders"}) {
        Outcome help = cli({command, "--help"});
        EXPECT_EQ(help.code, 0) << command;
        EXPECT_NE(help.out.find("usage: verlane-cli " + command), std::string::npos) << help.out;
        // roff writes a name's dashes as \-.
        std::string inRoff;
        // For example, "empty-folders" becomes "empty\-folders", so the search is for ".SS
        // empty\-folders ".
        for (char c : command)
            inRoff += c == '-' ? std::string("\\-") : std::string(1, c);
        EXPECT_NE(man.out.find(".SS " + inRoff + " "), std::string::npos) << command;
    }
    Outcome overview = cli({"--help"});
    EXPECT_EQ(overview.code, 0);
    EXPECT_NE(overview.out.find("empty-folders"), std::string::npos);
}

TEST_F(CliTest, DuplicatesPlainLinesAndJson) {
    copiesFixture();
    Outcome plain = cli({"duplicates", "a", "b"});
    ASSERT_EQ(plain.code, 0) << plain.err;
    // One line per copy, tab-separated, with 11 as the size of each file.
    EXPECT_EQ(plain.out, "0\t11\t" + work("a/one.txt") + "\n0\t11\t" + work("a/sub/one.txt") + "\n0\t11\t" +
                             work("b/copy.txt") + "\n");
    // Piped stderr gets messages but never a progress line.
    EXPECT_EQ(plain.err.find('\r'), std::string::npos);

    // With a reference folder only its copies elsewhere are listed.
    Outcome ref = cli({"duplicates", "a", "--reference", "b"});
    ASSERT_EQ(ref.code, 0) << ref.err;
    EXPECT_EQ(ref.out, "0\t11\t" + work("a/one.txt") + "\n0\t11\t" + work("a/sub/one.txt") + "\n");

    // By name and size only, the same bytes under other names are no copies.
    Outcome byName = cli({"duplicates", "a", "b", "--content", "none"});
    ASSERT_EQ(byName.code, 0);
    EXPECT_EQ(byName.out, "0\t11\t" + work("a/one.txt") + "\n0\t11\t" + work("a/sub/one.txt") + "\n");

    // 12 is above the 11-byte files, so nothing qualifies; that is still exit 0 with empty output.
    Outcome big = cli({"duplicates", "a", "b", "--min-size", "12"});
    EXPECT_EQ(big.code, 0);
    EXPECT_EQ(big.out, "");

    // Three files in one group; b/copy.txt comes last and is the only one marked as reference.
    QJsonObject doc = parseJson(cli({"duplicates", "a", "--reference", "b", "--json"}));
    QJsonArray groups = doc["groups"].toArray();
    ASSERT_EQ(groups.size(), 1);
    QJsonArray files = groups[0].toObject()["files"].toArray();
    ASSERT_EQ(files.size(), 3);
    EXPECT_EQ(groups[0].toObject()["size"].toInt(), 11);
    EXPECT_EQ(files[2].toObject()["path"].toString().toStdString(), work("b/copy.txt"));
    EXPECT_TRUE(files[2].toObject()["reference"].toBool());
    EXPECT_FALSE(files[0].toObject()["reference"].toBool());

    // A missing folder exits with 1 and names the folder on stderr.
    Outcome missing = cli({"duplicates", "a", "no-such-folder"});
    EXPECT_EQ(missing.code, 1);
    EXPECT_NE(missing.err.find("no-such-folder"), std::string::npos);
}

TEST_F(CliTest, JsonStaysValidForAnyFileName) {
    // A quote, a backslash, a tab, a line break and a byte that is no UTF-8.
    const std::string odd = "q\"b\\t\tn\nx\xff.txt";
    sandbox.writeFile("f/" + odd, "x");
    Outcome r = cli({"find", "f", "*.txt", "--json"});
    ASSERT_EQ(r.code, 0) << r.err;
    QJsonArray matches = parseJson(r)["matches"].toArray();
    ASSERT_EQ(matches.size(), 1);
    // In JSON the 0xff byte comes back as U+FFFD (bytes EF BF BD).
    EXPECT_EQ(matches[0].toObject()["path"].toString(),
              QString::fromStdString(work("f/")) + QString::fromUtf8("q\"b\\t\tn\nx\xef\xbf\xbd.txt"));
    // In plain output one file stays one line.
    Outcome plain = cli({"find", "f", "*.txt"});
    // In plain output the real tab and line break appear as \t and \n, while the literal backslash
    // and the 0xff byte pass through unchanged.
    EXPECT_EQ(plain.out, work("f/") + "q\"b\\t\\tn\\nx\xff.txt\n");
}

TEST_F(CliTest, FindByNameAndContents) {
    copiesFixture();
    // The content pattern "OTHER" matches the text "other bytes", and only b/other.txt holds it.
    Outcome r = cli({"find", ".", "*.txt", "--content", "OTHER"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, sandbox.work().string() + "/b/other.txt\n");
    Outcome missing = cli({"find", "no-such-folder", "*"});
    EXPECT_EQ(missing.code, 1);
    EXPECT_NE(missing.err.find("no-such-folder"), std::string::npos);
}

TEST_F(CliTest, ZipAddListTestExtract) {
    copiesFixture();
    Outcome add = cli({"zip", "add", "new.zip", "a"});
    ASSERT_EQ(add.code, 0) << add.err;
    // Adding reports one line per entry, starting with its storage method.
    EXPECT_NE(add.out.find("STORED\ta/sub/one.txt\n"), std::string::npos) << add.out;

    Outcome list = cli({"zip", "list", "new.zip"});
    ASSERT_EQ(list.code, 0);
    EXPECT_NE(list.out.find("a/one.txt\t11\t"), std::string::npos) << list.out;
    QJsonArray entries = parseJson(cli({"zip", "list", "new.zip", "--json"}))["entries"].toArray();
    bool found = false;
    for (const auto& e : entries)
        found =
            found || (e.toObject()["name"].toString() == "a/one.txt" && e.toObject()["size"].toInt() == 11);
    EXPECT_TRUE(found);

    EXPECT_EQ(cli({"zip", "test", "new.zip"}).code, 0);
    Outcome extract = cli({"zip", "extract", "new.zip", "out"});
    ASSERT_EQ(extract.code, 0) << extract.err;
    EXPECT_EQ(orvtest::readFile(work("out/a/sub/one.txt")), "same bytes\n");

    // A damaged archive fails with the reason on stderr.
    std::string bytes = orvtest::readFile(work("new.zip"));
    // XOR with 0x55 changes the first stored byte of the file data, so the archive's check fails.
    bytes[bytes.find("same bytes")] ^= 0x55;
    std::ofstream(work("bad.zip"), std::ios::binary) << bytes;
    Outcome bad = cli({"zip", "test", "bad.zip"});
    EXPECT_EQ(bad.code, 1);
    EXPECT_FALSE(bad.err.empty());
    EXPECT_EQ(cli({"zip", "list", "no-such.zip"}).code, 1);
}

// With stdin not a terminal and no --yes, destructive commands exit with 2 and leave the files
// alone.
TEST_F(CliTest, DestructiveCommandsRefuseWithoutTerminalOrYes) {
    sandbox.writeFile("s/secret.txt", "secret");
    fs::create_directories(work("e/x/y"));
    // The refusal message names --yes as the way forward.
    Outcome shred = cli({"shred", "s/secret.txt"});
    EXPECT_EQ(shred.code, 2);
    EXPECT_NE(shred.err.find("--yes"), std::string::npos);
    EXPECT_EQ(orvtest::readFile(work("s/secret.txt")), "secret");
    Outcome empty = cli({"empty-folders", "e", "--delete"});
    EXPECT_EQ(empty.code, 2);
    EXPECT_TRUE(fs::exists(work("e/x/y")));
}

TEST_F(CliTest, ShredWithYes) {
    sandbox.writeFile("s/secret.txt", "secret");
    sandbox.writeFile("s/linked.txt", "two names");
    fs::create_hard_link(work("s/linked.txt"), work("s/other-name.txt"));
    // One success and two failures make the exit code 1. The hard-linked file has a second name,
    // so it is reported FAILED and keeps its content.
    Outcome r = cli({"shred", "s/secret.txt", "s/linked.txt", "s/missing.txt", "--yes"});
    EXPECT_EQ(r.code, 1);
    EXPECT_FALSE(fs::exists(work("s/secret.txt")));
    EXPECT_EQ(orvtest::readFile(work("s/linked.txt")), "two names");
    EXPECT_NE(r.out.find("SHREDDED\ts/secret.txt\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("FAILED\ts/linked.txt\t"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("FAILED\ts/missing.txt\t"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("s/linked.txt"), std::string::npos);
}

TEST_F(CliTest, EmptyFoldersListAndDeleteToTrash) {
    fs::create_directories(work("e/x/y"));
    sandbox.writeFile("e/full/file.txt", "x");
    Outcome list = cli({"empty-folders", "e"});
    ASSERT_EQ(list.code, 0) << list.err;
    // Only e/x is listed, not e/x/y inside it. e/full holds a file, so it is not empty.
    EXPECT_EQ(list.out, "e/x\n");
    Outcome del = cli({"empty-folders", "e", "--delete", "--yes", "--json"});
    ASSERT_EQ(del.code, 0) << del.err;
    QJsonObject doc = parseJson(del);
    EXPECT_EQ(doc["deleted"].toArray().size(), 1);
    EXPECT_FALSE(fs::exists(work("e/x")));
    // Deleted folders go to the trash under the sandbox home, not away for good.
    EXPECT_TRUE(fs::exists(sandbox.home() / ".local/share/Trash/files/x"));
}

TEST_F(CliTest, JunkListsAndCleansToTheTrash) {
    // A thumbnail in the home's cache is the junk item used here.
    const fs::path thumb = sandbox.home() / ".cache/thumbnails/normal/0123.png";
    fs::create_directories(thumb.parent_path());
    std::ofstream(thumb) << "png";
    Outcome list = cli({"junk"});
    ASSERT_EQ(list.code, 0) << list.err;
    EXPECT_NE(list.out.find("\t" + thumb.string() + "\n"), std::string::npos) << list.out;
    QJsonArray items = parseJson(cli({"junk", "--json"}))["items"].toArray();
    EXPECT_FALSE(items.isEmpty());

    // Cleaning without --yes is refused with 2 and the thumbnail stays.
    EXPECT_EQ(cli({"junk", "--clean"}).code, 2);
    EXPECT_TRUE(fs::exists(thumb));
    Outcome clean = cli({"junk", "--clean", "--yes"});
    EXPECT_EQ(clean.code, 0) << clean.err;
    EXPECT_NE(clean.out.find("CLEANED\t" + thumb.string() + "\n"), std::string::npos) << clean.out;
    EXPECT_FALSE(fs::exists(thumb));
    EXPECT_TRUE(fs::exists(sandbox.home() / ".local/share/Trash/files/0123.png"));
}

TEST_F(CliTest, StartupListParses) {
    fs::create_directories(sandbox.home() / ".config/autostart");
    // The entry's Exec line is what the JSON reports as its command.
    std::ofstream(sandbox.home() / ".config/autostart/notes.desktop")
        << "[Desktop Entry]\nType=Application\nName=Notes\nExec=notes --quiet\n";
    Outcome r = cli({"startup", "list", "--json"});
    ASSERT_EQ(r.code, 0) << r.err;
    bool found = false;
    for (const auto& e : parseJson(r)["entries"].toArray())
        found = found || e.toObject()["command"].toString() == "notes --quiet";
    EXPECT_TRUE(found) << r.out;
}

} // namespace
