#include "zipmanager/active_list.h"

#include "platform/atomic_file.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using namespace zipmanager;

using ActiveListTest = orvtest::SandboxTest;

TEST_F(ActiveListTest, OnlyAListThatLoadedWholeAndChangedIsWrittenBack) {
    fs::path good = sandbox.work() / "good.zal";
    ASSERT_TRUE(writeCatalogue(good, {{"/a/x.zip", "10", "1"}, {"/a/y.zip", "20", "2"}}, "/a"));
    fs::path missing = sandbox.work() / "missing.zal";
    fs::path damaged = sandbox.writeFile("damaged.zal", "half a record");

    ActiveList list;
    // Missing and damaged lists are never made or overwritten, whatever happens to them.
    for (const fs::path& file : {missing, damaged}) {
        EXPECT_EQ(bool(list.open(file)), file == damaged); // a damaged end still gives the whole records
        list.replaceSection("/a/", {{"/a/z.zip", "1", "1"}});
        EXPECT_TRUE(list.writeBack());
    }
    EXPECT_FALSE(fs::exists(missing));
    EXPECT_EQ(fs::file_size(damaged), 13u);

    // Unchanged: left alone (its time and bytes stay).
    ASSERT_TRUE(list.open(good));
    auto before = fs::last_write_time(good);
    EXPECT_TRUE(list.writeBack());
    EXPECT_EQ(fs::last_write_time(good), before);

    // Changed: written, keeping the folder; emptied: the empty list is written.
    list.removeRecord(0);
    ASSERT_TRUE(list.writeBack());
    auto read = readCatalogue(good);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->records.size(), 1u);
    EXPECT_EQ(read->records[0].Name, "/a/y.zip");
    EXPECT_EQ(read->records[0].Size, "20"); // the stored number, not a display text
    EXPECT_EQ(read->folder, "/a");
    list.removeRecord(0);
    ASSERT_TRUE(list.writeBack());
    EXPECT_EQ(fs::file_size(good), 0u);

    // Deleted from Places: forgotten, never recreated.
    list.removeRecord(0);
    fs::remove(good);
    list.forget();
    EXPECT_TRUE(list.writeBack());
    EXPECT_FALSE(fs::exists(good));
}

TEST(RatioText, ShowsItsSign) {
    struct Case {
        std::uint64_t compressed, uncompressed;
        std::string text;
    } cases[] = {
        {0, 0, "0% "}, {50, 100, "50%"}, {105, 100, "-5%"}, {100, 100, "0%"}, {1, 5'000'000'000ull, "100%"}};
    for (const auto& c : cases)
        EXPECT_EQ(ratioText(c.compressed, c.uncompressed), c.text) << c.compressed << "/" << c.uncompressed;
}

} // namespace
