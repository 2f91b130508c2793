// The clean: checked files go to the Trash once, rows and totals follow what
// really happened, running browsers keep their files.
#include "junk/junk_home.h"

#include "junk/clean.h"
#include "junk/scan.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace orvtest;
namespace fs = std::filesystem;

// JunkHome places the home, cache and data folders inside the sandbox. make fills result, which
// cleanCheckedFiles then changes in place.
struct CleanFixture : SandboxTest {
    JunkHome h{sandbox};
    junk::JunkResult result;

    // A result with one category per list of files, as the scan would build it (with what it saw of each).
    void make(const std::vector<std::vector<std::string>>& categories,
              junk::Browser browser = junk::Browser::None) {
        // Each inner list becomes one category named "Group" / "Category i", so held-back entries
        // read like "Group: Category 0".
        for (std::size_t i = 0; i < categories.size(); ++i) {
            junk::TSearchGroups c;
            c.fGroup = "Group";
            c.Description = "Category " + std::to_string(i);
            c.browser = browser;
            for (const auto& path : categories[i]) {
                junk::TJunkFileRecord r;
                r.Caption = path;
                // A failed record marks the test, and the row is still added without its item.
                auto item = platform::recordNamedItem(path);
                EXPECT_TRUE(item) << item.failure().message;
                if (item) r.item = *item;
                // Sizes are file lengths at make time; for a, b and c that is 2000 + 12288 + 10 =
                // 14298.
                r.Size = static_cast<std::int64_t>(fs::file_size(path));
                c.Size += r.Size;
                c.Details.push_back(r);
            }
            c.fChildren = static_cast<std::int64_t>(c.Details.size());
            // Totals add up across categories, so a file listed in two categories counts twice.
            result.GrandCnt += c.fChildren;
            result.GrandSz += c.Size;
            result.FIDLIST.push_back(c);
        }
    }
    // Trashed files land here under their base names.
    fs::path trashFiles() const { return h.data / "Trash/files"; }
};

TEST_F(CleanFixture, OnlyCheckedFilesGoToTheTrashAndTheRowsFollow) {
    auto a = JunkHome::put(h.home / "j/a.tmp", std::string(2000, 'a'));
    auto b =
        JunkHome::put(h.home / "j/b.tmp", std::string(3 * 4096, 'b')); // whole blocks: length is disk use
    auto c = JunkHome::put(h.home / "j/c.tmp", std::string(10, 'c'));
    make({{a, b, c}});
    // Only a and c are checked; b stays unchecked.
    result.FIDLIST[0].Details[0].checked = true;
    result.FIDLIST[0].Details[2].checked = true;

    auto report = junk::cleanCheckedFiles(result, {});
    EXPECT_EQ(report.removedCount, 2);
    // 2000 + 10 bytes for a and c.
    EXPECT_EQ(report.removedBytes, 2010);
    EXPECT_TRUE(report.failures.empty());
    EXPECT_FALSE(fs::exists(a));
    EXPECT_TRUE(fs::exists(b));
    EXPECT_TRUE(fs::exists(trashFiles() / "a.tmp")) << "restorable from the Trash";
    const auto& cat = result.FIDLIST[0];
    ASSERT_EQ(cat.Details.size(), 1u);
    EXPECT_EQ(cat.Details[0].Caption, b);
    EXPECT_EQ(cat.fChildren, 1);
    // The remaining 12288 bytes of b show as "12 KB".
    EXPECT_EQ(cat.StaticTxt, "12 KB in 1 files");
    EXPECT_EQ(cat.Footer, "12 KB can be freed.");
    // Category Size keeps 14298 while GrandSz drops to 12288, so the grand totals follow what
    // remains.
    EXPECT_EQ(cat.Size, 14298) << "the scan's figure stays for the hint";
    EXPECT_EQ(result.GrandCnt, 1);
    EXPECT_EQ(result.GrandSz, 12288);
}

TEST_F(CleanFixture, AFileInTwoCategoriesGoesOnceAndAVanishedOneIsOnlyUnchecked) {
    auto shared = JunkHome::put(h.home / "j/shared.tmp", "shared");
    auto gone = JunkHome::put(h.home / "j/gone.tmp", "gone");
    // shared is in both categories and gone only in the second; every record is checked below.
    make({{shared}, {shared, gone}});
    for (auto& cat : result.FIDLIST)
        for (auto& r : cat.Details)
            r.checked = true;
    // gone disappears after the scan saw it.
    fs::remove(gone);

    auto report = junk::cleanCheckedFiles(result, {});
    EXPECT_TRUE(report.failures.empty()) << report.failures.front().message;
    // gone counts as missing. shared goes once (one Trash entry), and both of its rows leave their
    // categories.
    EXPECT_EQ(report.missingCount, 1);
    EXPECT_EQ(result.FIDLIST[0].Details.size(), 0u) << "an emptied category stays with zero files";
    ASSERT_EQ(result.FIDLIST[1].Details.size(), 1u);
    EXPECT_EQ(result.FIDLIST[1].Details[0].Caption, gone);
    EXPECT_FALSE(result.FIDLIST[1].Details[0].checked);
    // GrandCnt was 3; only gone's row remains.
    EXPECT_EQ(result.GrandCnt, 1);
    EXPECT_EQ(std::distance(fs::directory_iterator(trashFiles()), fs::directory_iterator()), 1);
}

TEST_F(CleanFixture, ARunningBrowserKeepsItsCategoriesUntouched) {
    auto cache = JunkHome::put(h.cache / "google-chrome/Default/Cache/f_1", "c");
    make({{cache}}, junk::Browser::Chrome);
    result.FIDLIST[0].Details[0].checked = true;

    // The second argument names running browsers. Chrome running holds back its category and
    // leaves the file in place.
    auto report = junk::cleanCheckedFiles(result, {junk::Browser::Chrome});
    EXPECT_TRUE(fs::exists(cache));
    ASSERT_EQ(report.heldBack.size(), 1u);
    EXPECT_EQ(report.heldBack[0], "Group: Category 0");
    EXPECT_TRUE(result.FIDLIST[0].Details[0].checked) << "still checked for the next clean";

    // With only Firefox running, the Chrome category is no longer held back.
    report = junk::cleanCheckedFiles(result, {junk::Browser::Firefox});
    EXPECT_FALSE(fs::exists(cache)) << "once closed, its files go";
    EXPECT_TRUE(report.heldBack.empty());
}

TEST_F(CleanFixture, FailuresAreListedAndStayChecked) {
    auto locked = JunkHome::put(h.home / "ro/locked.tmp", "l");
    make({{locked}});
    result.FIDLIST[0].Details[0].checked = true;
    // A file in the Trash's place makes every move there fail.
    fs::create_directories(h.data);
    // A plain file named Trash means nothing can be put under Trash/files.
    JunkHome::put(h.data / "Trash", "not a folder");

    auto report = junk::cleanCheckedFiles(result, {});
    ASSERT_EQ(report.failures.size(), 1u);
    EXPECT_EQ(report.failures[0].path, locked);
    EXPECT_EQ(report.removedCount, 0);
    EXPECT_TRUE(fs::exists(locked));
    EXPECT_EQ(result.FIDLIST[0].Details.size(), 1u);
    EXPECT_TRUE(result.FIDLIST[0].Details[0].checked);
    // The row, its check and the totals stay as before the clean.
    EXPECT_EQ(result.GrandCnt, 1);
}

TEST_F(CleanFixture, TheRecentListIsReplacedByAnEmptyValidOne) {
    auto recent =
        JunkHome::put(h.data / "recently-used.xbel", "<xbel><bookmark href='file:///secret'/></xbel>");
    make({{recent}});
    // TrashAndRecreate trashes the file and then writes the empty list in its place.
    result.FIDLIST[0].action = junk::CleanAction::TrashAndRecreate;
    result.FIDLIST[0].Details[0].checked = true;

    auto report = junk::cleanCheckedFiles(result, {});
    EXPECT_TRUE(report.failures.empty());
    EXPECT_EQ(readFile(recent), junk::emptyRecentList());
    EXPECT_NE(readFile(recent).find("<xbel version=\"1.0\""), std::string::npos);
    // The row is removed even though the path exists again.
    EXPECT_TRUE(result.FIDLIST[0].Details.empty());
}

TEST_F(CleanFixture, StoppingLeavesTheRestListed) {
    auto a = JunkHome::put(h.home / "j/a.tmp", "a");
    auto b = JunkHome::put(h.home / "j/b.tmp", "b");
    make({{a, b}});
    for (auto& r : result.FIDLIST[0].Details)
        r.checked = true;
    auto report = junk::cleanCheckedFiles(
        result, {}, [](std::size_t i, std::size_t, const std::string&) { return i == 0; });
    EXPECT_TRUE(report.stopped);
    EXPECT_FALSE(fs::exists(a));
    EXPECT_TRUE(fs::exists(b));
    ASSERT_EQ(result.FIDLIST[0].Details.size(), 1u);
    EXPECT_EQ(result.FIDLIST[0].Details[0].Caption, b);
}

} // namespace
