/*
 * Tests browsing. It covers listing one level of an archive's flat entry list, choosing entry
 * indices for selected items, and moving between computer, folder and archive locations with enter
 * and parent. It also lists a real folder and the computer's places. entries() builds archive
 * entries from bare names, and names() turns a listing into one line with a trailing slash on
 * folders, so each case compares a single string.
 */
#include "zipmanager/browse_location.h"

#include "support/sandbox.h"
#include "support/system.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using namespace zipmanager;
using Kind = BrowseLocation::Kind;

std::vector<zip::ZipEntry> entries(std::initializer_list<const char*> names) {
    std::vector<zip::ZipEntry> out;
    for (const char* n : names) {
        zip::ZipEntry e;
        e.FileName = n;
        // Every entry gets the same size; only the names differ between cases.
        e.UncompressedSize = 7;
        out.push_back(e);
    }
    return out;
}

// Joins names with single spaces and marks folders, so a folder docs and a file a.txt give "docs/
// a.txt".
std::string names(const std::vector<BrowseItem>& items) {
    std::string out;
    for (const BrowseItem& i : items)
        out += (out.empty() ? "" : " ") + i.name + (i.kind == BrowseItem::Kind::Folder ? "/" : "");
    return out;
}

TEST(BrowseArchive, ListsOneLevelWithFoldersMadeFromDeeperNamesAndNothingThatClimbsOut) {
    const auto all = entries({"b.txt", "docs/", "docs/a.txt", "src/x/y.c", "A.txt", "../evil.txt",
                              "/etc/passwd", "docs/../../up.txt", "docs/sub/deep.txt"});
    // Expected listings put folders before files and A.txt before b.txt. ../evil.txt, /etc/passwd
    // and docs/../../up.txt never appear, docs appears once although it comes from three entries,
    // src/ exists only through a deeper name, and an unknown folder lists nothing.
    struct Case {
        std::string inner;
        std::string expected;
    } cases[] = {
        {"", "docs/ src/ A.txt b.txt"},
        {"docs/", "sub/ a.txt"},
        {"src/", "x/"},
        {"src/x/", "y.c"},
        {"none/", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(names(listArchiveFolder(all, c.inner)), c.expected) << c.inner;
    // Each file keeps its entry, so a name found twice or padded still finds its own.
    auto top = listArchiveFolder(all, "");
    // The top level is docs/, src/, A.txt and b.txt, so item 2 is A.txt, which is entry 4 of all,
    // and item 3 is b.txt, which is entry 0.
    EXPECT_EQ(top[2].entryIndex, 4);
    EXPECT_EQ(top[3].entryIndex, 0);
}

TEST(BrowseArchive, FoldersExtractEverythingBelowThemAndFilesTheirOwnEntry) {
    const auto all = entries({"docs/", "docs/a.txt", "docsx/b.txt", "docs/sub/c.txt", "top.txt"});
    const BrowseLocation at = BrowseLocation::archive("/z/a.zip");
    auto items = listArchiveFolder(all, "");
    ASSERT_EQ(names(items), "docs/ docsx/ top.txt");
    // The docs folder takes the docs/ entry itself and everything below it (indices 0, 1 and 3),
    // but not docsx/b.txt, which only shares the prefix.
    EXPECT_EQ(entriesOf(all, at, {items[0]}), (std::vector<int>{0, 1, 3}));
    // Selecting top.txt and then docs still gives one ascending list of indices, 0, 1, 3 and 4,
    // not the order of selection.
    EXPECT_EQ(entriesOf(all, at, {items[2], items[0]}), (std::vector<int>{0, 1, 3, 4}));
    // At a plain folder location there is no archive, so no entries are chosen.
    EXPECT_TRUE(entriesOf(all, BrowseLocation::folder("/z"), {items[2]}).empty());
}

TEST(BrowseLocationWalk, EnterAndParentKeepArchiveAndFolderApart) {
    auto item = [](BrowseItem::Kind kind, const char* name, const char* path) {
        BrowseItem i;
        i.kind = kind;
        i.name = name;
        i.path = path;
        return i;
    };
    // The archive's path runs through a real folder whose name ends in .zip, so the walk must tell
    // the two kinds apart by the item, not by the path.
    BrowseItem zipFile = item(BrowseItem::Kind::File, "a.zip", "/data/x.zip/a.zip");
    zipFile.isZip = true;
    BrowseItem plain = item(BrowseItem::Kind::File, "n.txt", "/data/n.txt");
    BrowseItem realFolder = item(BrowseItem::Kind::Folder, "x.zip", "/data/x.zip");
    BrowseItem innerFolder = item(BrowseItem::Kind::Folder, "docs", "");
    BrowseItem place = item(BrowseItem::Kind::Place, "/media/usb", "/media/usb");

    // innerFolder has an empty path. Inside an archive, entering it appends its name and a slash
    // to the inner path, so from docs/ it leads to docs/docs/. A plain file leads nowhere.
    struct Case {
        BrowseLocation at;
        BrowseItem item;
        std::optional<BrowseLocation> expected;
    } cases[] = {
        // A real folder called x.zip is a folder, an archive inside it is an archive.
        {BrowseLocation::folder("/data"), realFolder, BrowseLocation::folder("/data/x.zip")},
        {BrowseLocation::folder("/data/x.zip"), zipFile, BrowseLocation::archive("/data/x.zip/a.zip")},
        {BrowseLocation::archive("/data/x.zip/a.zip"), innerFolder,
         BrowseLocation::archive("/data/x.zip/a.zip", "docs/")},
        {BrowseLocation::archive("/data/a.zip", "docs/"), innerFolder,
         BrowseLocation::archive("/data/a.zip", "docs/docs/")},
        {BrowseLocation::computer(), place, BrowseLocation::folder("/media/usb")},
        {BrowseLocation::folder("/data"), plain, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(enter(c.at, c.item), c.expected) << c.at.displayText() << " + " << c.item.name;

    // parent removes one inner folder at a time, then leaves the archive for the real folder
    // holding it, climbs to /, and goes from / to the computer, which has no parent.
    struct Up {
        BrowseLocation at;
        std::optional<BrowseLocation> expected;
    } ups[] = {
        {BrowseLocation::archive("/data/x.zip/a.zip", "docs/sub/"),
         BrowseLocation::archive("/data/x.zip/a.zip", "docs/")},
        {BrowseLocation::archive("/data/x.zip/a.zip", "docs/"), BrowseLocation::archive("/data/x.zip/a.zip")},
        {BrowseLocation::archive("/data/x.zip/a.zip"), BrowseLocation::folder("/data/x.zip")},
        {BrowseLocation::folder("/data"), BrowseLocation::folder("/")},
        {BrowseLocation::folder("/"), BrowseLocation::computer()},
        {BrowseLocation::computer(), std::nullopt},
    };
    for (const Up& u : ups)
        EXPECT_EQ(u.at.parent(), u.expected) << u.at.displayText();
    // The display text joins the archive path and the inner path with a slash.
    EXPECT_EQ(BrowseLocation::archive("/d/a.zip", "docs/").displayText(), "/d/a.zip/docs/");
}

class BrowseFolderTest : public orvtest::SandboxTest {};

TEST_F(BrowseFolderTest, ARealFolderListsFoldersFirstAndMarksArchivesByNameInAnyCase) {
    // b.ZIP is never opened, so its bytes need not form an archive; x.zip is a real folder because
    // a file is written inside it.
    sandbox.writeFile("f/b.ZIP", "not read here");
    sandbox.writeFile("f/a.txt", "12345");
    sandbox.writeFile("f/x.zip/inside.txt", "folder named like an archive");
    // loop points back at f, so a listing that followed links would go round forever.
    orvtest::makeSymlink(sandbox.work() / "f", sandbox.work() / "f/loop");
    auto listed = listFolder((sandbox.work() / "f").string());
    ASSERT_TRUE(listed) << listed.failure().message;
    const std::vector<BrowseItem>& items = *listed;
    // Folders come first, then files and links, with a.txt before b.ZIP.
    EXPECT_EQ(names(items), "x.zip/ a.txt b.ZIP loop");
    EXPECT_FALSE(items[0].isZip);
    // The size is the five bytes written to a.txt.
    EXPECT_EQ(items[1].size, 5u);
    EXPECT_TRUE(items[2].isZip);
    EXPECT_FALSE(items[3].isZip); // a link is shown, never entered
    EXPECT_FALSE(enter(BrowseLocation::folder((sandbox.work() / "f").string()), items[3]));

    auto missing = listFolder((sandbox.work() / "missing").string());
    ASSERT_FALSE(missing);
    // A failed listing carries a nonzero error code and the exact path that was asked for.
    EXPECT_TRUE(missing.failure().code);
    EXPECT_EQ(missing.failure().path, (sandbox.work() / "missing").string());
}

TEST(BrowseComputer, ListsRootHomeAndVolumesOnce) {
    // /home/me is given both as home and as a volume but is listed once; the order is root, then
    // home, then the remaining volumes as given.
    EXPECT_EQ(names(listComputer("/home/me", {"/media/usb", "/home/me", "/mnt/share"})),
              "/ /home/me /media/usb /mnt/share");
}

} // namespace
