// The desktop trash: what lands in files/ and info/, unique names, odd names,
// per-volume trash folders, and a round trip through trash-cli.
#include "platform/file_ops.h"
#include "platform/paths.h"
#include "platform/posix/trash.h"
#include "support/sandbox.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {
namespace fs = std::filesystem;
using platform::Failure;

// Keeps what a file operation reported, for the checks that follow it.
bool ran(const platform::Status& done, platform::Failure& failure) {
    // A success clears failure, so a message left from an earlier call is never printed next to a
    // later result.
    failure = done ? Failure() : done.failure();
    return done.ok();
}
namespace trash = platform::trash;

// Undoes percent encoding: each % followed by two hex digits becomes one byte, so "a%20b" gives "a
// b". A % with fewer than two characters after it is kept as it is.
std::string decodePath(const std::string& encoded) {
    std::string out;
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        if (encoded[i] == '%' && i + 2 < encoded.size()) {
            out += static_cast<char>(std::stoi(encoded.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += encoded[i];
        }
    }
    return out;
}

// The Path= value of an info file, decoded.
std::string infoPath(const fs::path& infoFile) {
    std::smatch m;
    std::string text = orvtest::readFile(infoFile);
    // The Path line must sit between two newlines, so it cannot be the first line. Without a match
    // the result is empty, which then fails the comparison.
    if (!std::regex_search(text, m, std::regex("\nPath=([^\n]*)\n"))) return "";
    return decodePath(m[1]);
}

class TrashTest : public orvtest::SandboxTest {
protected:
    fs::path homeTrash() const { return sandbox.home() / ".local/share/Trash"; }

    // A failed trashItem is reported as a test failure, yet the Trashed filled so far is still
    // returned so that later checks run and fail on their own.
    trash::Trashed trashOk(const fs::path& path, const trash::Places& places = trash::defaultPlaces()) {
        trash::Trashed trashed;
        Failure failure;
        EXPECT_TRUE(ran(trash::trashItem(path.string(), places, &trashed), failure)) << failure.message;
        return trashed;
    }
};

TEST_F(TrashTest, FileAndFolderLandInHomeTrashWithInfo) {
    fs::path file = sandbox.writeFile("notes.txt", "keep me");
    sandbox.writeFile("album/disc 1/track.mp3", "la");
    fs::path folder = sandbox.work() / "album";

    Failure failure;
    ASSERT_TRUE(ran(platform::moveToTrash(file.string()), failure)) << failure.message;
    // The trailing slash must not change the entry name: the info file is still album.trashinfo.
    ASSERT_TRUE(ran(platform::moveToTrash(folder.string() + "/"), failure)) << failure.message;

    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_EQ(orvtest::readFile(homeTrash() / "files/notes.txt"), "keep me");
    EXPECT_EQ(orvtest::readFile(homeTrash() / "files/album/disc 1/track.mp3"), "la");
    std::string info = orvtest::readFile(homeTrash() / "info/notes.txt.trashinfo");
    // The info file holds exactly a header, a Path line and a DeletionDate with seconds and no
    // zone.
    EXPECT_TRUE(
        std::regex_match(info, std::regex("\\[Trash Info\\]\nPath=/[^\n]*\n"
                                          "DeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n")))
        << info;
    EXPECT_EQ(infoPath(homeTrash() / "info/notes.txt.trashinfo"), file.string());
    EXPECT_EQ(infoPath(homeTrash() / "info/album.trashinfo"), folder.string());
    // The home trash is created with owner-only rwx, which is 0700.
    EXPECT_EQ(fs::status(homeTrash()).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(TrashTest, NeverCreatesTrashFoldersInTheCurrentDirectory) {
    // The home trash does not exist yet and the current directory is writable.
    fs::path cwd = sandbox.work() / "cwd";
    fs::create_directories(cwd);
    fs::path old = fs::current_path();
    // The relative path below resolves against this directory. The old directory is restored
    // before any ASSERT can return early and leave the process somewhere else.
    fs::current_path(cwd);
    sandbox.writeFile("cwd/victim.txt", "x");
    Failure failure;
    bool ok = ran(platform::moveToTrash("victim.txt"), failure);
    fs::current_path(old);

    ASSERT_TRUE(ok) << failure.message;
    // Only the trashed file was in this folder, so an empty folder shows that the file moved away
    // and that no trash folders were made here.
    EXPECT_TRUE(fs::is_empty(cwd));
    // The info Path is absolute even though a relative path was given.
    EXPECT_EQ(infoPath(homeTrash() / "info/victim.txt.trashinfo"), (cwd / "victim.txt").string());
}

TEST_F(TrashTest, SameNamesGetUniqueNamesKeptInStep) {
    // A stray entry in files/ without its info file must not be overwritten.
    fs::create_directories(homeTrash() / "files");
    fs::create_directories(homeTrash() / "info");
    // files/same.txt.3 has no info file, so the fourth and later names must skip suffix 3.
    std::ofstream(homeTrash() / "files/same.txt.3") << "stray";

    std::vector<std::string> names;
    for (int i = 0; i < 4; ++i)
        names.push_back(
            trashOk(sandbox.writeFile("d" + std::to_string(i) + "/same.txt", std::to_string(i))).name);

    // Suffixes count up from 2 and skip any name already taken in files/, not only names taken in
    // info/.
    EXPECT_EQ(names, (std::vector<std::string>{"same.txt", "same.txt.2", "same.txt.4", "same.txt.5"}));
    EXPECT_EQ(orvtest::readFile(homeTrash() / "files/same.txt.3"), "stray");
    EXPECT_FALSE(fs::exists(homeTrash() / "info/same.txt.3.trashinfo"));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(orvtest::readFile(homeTrash() / "files" / names[i]), std::to_string(i));
        EXPECT_EQ(infoPath(homeTrash() / "info" / (names[i] + ".trashinfo")),
                  (sandbox.work() / ("d" + std::to_string(i)) / "same.txt").string());
    }

    // A crowded name moves on to other suffixes; every entry keeps its own info file.
    std::set<std::string> more;
    for (int i = 0; i < 30; ++i)
        more.insert(trashOk(sandbox.writeFile("more/same.txt", std::to_string(i))).name);
    EXPECT_EQ(more.size(), 30u);
    for (const std::string& name : more)
        EXPECT_TRUE(fs::exists(homeTrash() / "info" / (name + ".trashinfo"))) << name;
    // The counts are equal apart from the stray entry, which shows that no name got a file without
    // an info file or an info file without a file.
    EXPECT_EQ(std::distance(fs::directory_iterator(homeTrash() / "files"), {}),
              std::distance(fs::directory_iterator(homeTrash() / "info"), {}) + 1); // + the stray one
}

TEST_F(TrashTest, OddNamesAreStoredByteExactly) {
    std::string longName;
    // 127 two-byte characters make 254 bytes, which is too long once .trashinfo is added and the
    // result must still fit a 255-byte name.
    while (longName.size() < 253)
        longName += "\xC3\xA9"; // é, so a byte cut would split a character
    const std::vector<std::string> names = {"not utf8 \xFF\xFE.txt", "spaces % and # hash.txt", "new\nline",
                                            "-dash", longName};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        fs::path file = sandbox.writeFile(name, "data");
        trash::Trashed trashed = trashOk(file);
        // The stored name plus the 10 bytes of ".trashinfo" must fit in 255 bytes, so long names
        // are shortened.
        EXPECT_LE(trashed.name.size() + 10, 255u);
        // Shortening must not turn a valid UTF-8 name into an invalid one, nor make the non-UTF-8
        // name valid.
        EXPECT_EQ(platform::isValidUtf8(trashed.name), platform::isValidUtf8(name));
        EXPECT_EQ(orvtest::readFile(homeTrash() / "files" / trashed.name), "data");
        // Path= must decode back to the exact original bytes, including the newline and the raw
        // 0xFF 0xFE.
        EXPECT_EQ(infoPath(homeTrash() / "info" / (trashed.name + ".trashinfo")), file.string());
    }
}

TEST_F(TrashTest, PathEncoding) {
    // Space, %, # and ? are percent-encoded with upper-case hex, while the slashes stay as they
    // are.
    EXPECT_EQ(trash::encodePath("/home/a b/%#?.txt"), "/home/a%20b/%25%23%3F.txt");
    // Each byte of non-ASCII text is encoded on its own, whether it is part of valid UTF-8 or not.
    EXPECT_EQ(trash::encodePath("/x/\xC3\xA9\xFF"), "/x/%C3%A9%FF");
    // Letters, digits and the characters - _ . ~ pass through unchanged.
    EXPECT_EQ(trash::encodePath("/plain-name_1.2~"), "/plain-name_1.2~");
}

TEST_F(TrashTest, SymlinkIsTrashedAsItself) {
    fs::path target = sandbox.writeFile("real.txt", "target");
    fs::path link = sandbox.work() / "link";
    fs::create_symlink(target, link);
    trash::Trashed trashed = trashOk(link);
    EXPECT_TRUE(fs::is_symlink(homeTrash() / "files" / trashed.name));
    // The target keeps its content, because only the link was moved.
    EXPECT_EQ(orvtest::readFile(target), "target");
}

TEST_F(TrashTest, MissingFileFailsWithoutLeavingInfo) {
    Failure failure;
    std::string missing = (sandbox.work() / "gone.txt").string();
    EXPECT_FALSE(ran(platform::moveToTrash(missing), failure));
    // The failure names the path it was given and carries ENOENT, and no info file is left behind.
    EXPECT_EQ(failure.path, missing);
    EXPECT_EQ(failure.code, std::errc::no_such_file_or_directory);
    EXPECT_FALSE(fs::exists(homeTrash() / "info/gone.txt.trashinfo"));
}

// Items on another volume: the top folder is injected so the sandbox stands in for a mount.
TEST_F(TrashTest, VolumeTrashFolderChoice) {
    const std::string uid = std::to_string(getuid());
    struct Case {
        const char* what;
        std::function<void(const fs::path& top)> prepare;
        std::string expectedTrash; // relative to the top folder
    };
    // Only a real directory named .Trash with the sticky bit is used, through a per-user subfolder
    // named by uid. No .Trash, a .Trash without the sticky bit, or a symlink to a sticky folder
    // all fall back to .Trash-uid.
    const std::vector<Case> cases = {
        {"no .Trash", [](const fs::path&) {}, ".Trash-" + uid},
        {"sticky .Trash",
         [](const fs::path& top) {
             fs::create_directory(top / ".Trash");
             fs::permissions(top / ".Trash", fs::perms::all | fs::perms::sticky_bit);
         },
         ".Trash/" + uid},
        {".Trash without sticky bit", [](const fs::path& top) { fs::create_directory(top / ".Trash"); },
         ".Trash-" + uid},
        {".Trash as a symlink to a sticky folder",
         [](const fs::path& top) {
             fs::create_directory(top / "elsewhere");
             fs::permissions(top / "elsewhere", fs::perms::all | fs::perms::sticky_bit);
             fs::create_directory_symlink(top / "elsewhere", top / ".Trash");
         },
         ".Trash-" + uid},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        fs::path top = sandbox.root() / ("volume" + std::to_string(i));
        fs::path file = top / "photos/cat.jpg";
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "meow";
        cases[i].prepare(top);
        trash::Places places = trash::defaultPlaces();
        // Marking the home device as unknown and answering every topDirOf query with the sandbox
        // folder makes the file look like it sits on another volume.
        places.homeDeviceKnown = false;
        places.topDirOf = [&](const std::string&) { return top.string(); };

        trash::Trashed trashed = trashOk(file, places);
        EXPECT_EQ(trashed.trashDir, (top / cases[i].expectedTrash).string());
        EXPECT_EQ(orvtest::readFile(top / cases[i].expectedTrash / "files/cat.jpg"), "meow");
        // On a volume trash, Path is relative to the top folder.
        EXPECT_EQ(infoPath(top / cases[i].expectedTrash / "info/cat.jpg.trashinfo"), "photos/cat.jpg");
        EXPECT_EQ(fs::status(top / cases[i].expectedTrash).permissions() & fs::perms::all,
                  fs::perms::owner_all);
        // A volume item must not fall back to the home trash.
        EXPECT_FALSE(fs::exists(homeTrash()));
    }
}

TEST_F(TrashTest, NoUsableTrashLeavesTheFile) {
    // The volume's .Trash-$uid is taken by a plain file and there is no .Trash.
    fs::path top = sandbox.root() / "volume";
    fs::path file = top / "keep.txt";
    fs::create_directories(top);
    std::ofstream(file) << "precious";
    // .Trash-uid is a plain file, so that trash cannot be made, and with no .Trash the item has
    // nowhere to go.
    std::ofstream(top / (".Trash-" + std::to_string(getuid()))) << "not a folder";
    trash::Places places = trash::defaultPlaces();
    places.homeDeviceKnown = false;
    places.topDirOf = [&](const std::string&) { return top.string(); };

    Failure failure;
    EXPECT_FALSE(ran(trash::trashItem(file.string(), places, nullptr), failure));
    // The file stays in place with its content when no trash can be used.
    EXPECT_EQ(orvtest::readFile(file), "precious");
    EXPECT_NE(failure.message.find("no trash can take it"), std::string::npos) << failure.message;
}

TEST_F(TrashTest, MountTopDirStopsAtTheMount) {
    if (!fs::exists("/proc/sys")) GTEST_SKIP() << "/proc is not mounted";
    // /proc/sys lies on the /proc mount, so the walk up stops at /proc.
    EXPECT_EQ(trash::mountTopDir("/proc/sys"), "/proc");
    std::string top = trash::mountTopDir(fs::canonical(sandbox.work()).string());
    // The mount top found for the sandbox must be a leading part of its canonical path.
    EXPECT_EQ(fs::canonical(sandbox.work()).string().rfind(top, 0), 0u) << top;
}

// The done-criterion: a standard tool lists what we trashed and restores it.
TEST_F(TrashTest, TrashCliListsAndRestoresOurEntries) {
    ORV_REQUIRE_TOOL("trash-list");
    ORV_REQUIRE_TOOL("trash-restore");
    fs::path file = sandbox.writeFile("odd folder/report 100% #1.txt", "quarterly");
    Failure failure;
    ASSERT_TRUE(ran(platform::moveToTrash(file.string()), failure)) << failure.message;

    std::string listing;
    ASSERT_EQ(orvtest::runCommand("trash-list 2>&1", &listing), 0) << listing;
    // Each listing line is a date, a time and the original path. regex_replace escapes the path's
    // regex metacharacters, such as . and (, so the path matches literally.
    EXPECT_TRUE(std::regex_search(
        listing,
        std::regex("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d " +
                   std::regex_replace(file.string(), std::regex("[.^$|()\\[\\]{}*+?\\\\]"), "\\$&"))))
        << listing;

    std::string output;
    std::string folder = (sandbox.work() / "odd folder").string();
    // trash-restore, run in the file's folder, offers the entries trashed from there and reads 0
    // from the pipe to choose the first. Single quotes keep the space in the folder name intact.
    orvtest::runCommand("cd '" + folder + "' && echo 0 | trash-restore 2>&1", &output);
    EXPECT_EQ(orvtest::readFile(file), "quarterly") << output;
    // After the restore the info file is gone too, so trash-cli handled our entry as one of its
    // own.
    EXPECT_TRUE(fs::is_empty(homeTrash() / "info")) << output;
}

} // namespace
