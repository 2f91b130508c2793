// Replacing one listed copy by another (a hard link, or a clone where the file
// system makes them) through the item action, on every system.
#include "platform/item_action.h"
#include "platform/paths.h"
#include "support/sandbox.h"
#include "support/scanned_item.h"

#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

namespace {
namespace fs = std::filesystem;
using platform::ItemIdentity;
using platform::Status;
using platform::VerifiedItem;

class ItemReplaceTest : public orvtest::SandboxTest {
public:
    std::string work(const std::string& relative = "") const {
        return platform::utf8Of((sandbox.work() / relative).make_preferred());
    }
    ItemIdentity scan(const std::string& relative) {
        return orvtest::scannedItem(work("tree"), work("tree/" + relative));
    }
};

std::string reasonOf(const Status& done) {
    return done ? std::string() : done.failure().message;
}

bool sandboxClones(const fs::path& folder) {
    auto dir = platform::Directory::open(folder.string());
    return dir && platform::canCloneIn(*dir);
}

// The replacements act on the item only when both files still hold the same bytes,
// and leave nothing behind when they refuse.
TEST_F(ItemReplaceTest, ReplacingByAnotherCopyComparesAndKeepsTheName) {
    struct Case {
        const char* name;
        std::string item, kept;                          // contents when listed
        std::function<void(ItemReplaceTest&)> afterOpen; // after both were verified, before the action
        const char* reason;                              // "" when the replacement is made
    } cases[] = {
        {"equal copies", "same bytes", "same bytes", nullptr, ""},
        {"same size, other bytes", "same bytes", "SAME BYTES", nullptr, "no longer holds the same bytes"},
        {"the kept copy changed after it was verified", "same bytes", "same bytes",
         [](ItemReplaceTest& t) { std::ofstream(t.work("tree/keep/x.txt"), std::ios::app) << "!"; },
         "the copy that stays"},
        {"the kept copy replaced after it was verified", "same bytes", "same bytes",
         [](ItemReplaceTest& t) {
             fs::rename(t.work("tree/keep/x.txt"), t.work("tree/keep/old"));
             std::ofstream(t.work("tree/keep/x.txt")) << "same bytes";
         },
         "replaced by another file"},
        {"the item replaced after it was verified", "same bytes", "same bytes",
         [](ItemReplaceTest& t) {
             fs::rename(t.work("tree/dup/x.txt"), t.work("tree/x.old"));
             std::ofstream(t.work("tree/dup/x.txt")) << "same bytes";
         },
         "replaced by another file"},
    };
    const bool clones = sandboxClones(work());
    for (const Case& c : cases) {
        for (bool clone : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (clone ? " / clone" : " / hard link"));
            fs::remove_all(work());
            sandbox.writeFile("tree/dup/x.txt", c.item);
            sandbox.writeFile("tree/keep/x.txt", c.kept);
            fs::permissions(work("tree/dup/x.txt"), fs::perms::owner_read | fs::perms::owner_write);
            // A time the kept copy does not have, to tell whose times the name ends with.
            const auto listedTime = fs::last_write_time(work("tree/keep/x.txt")) - std::chrono::hours(24);
            fs::last_write_time(work("tree/dup/x.txt"), listedTime);
            ItemIdentity item = scan("dup/x.txt"), kept = scan("keep/x.txt");
            auto mine = VerifiedItem::open(item);
            auto theirs = VerifiedItem::open(kept);
            ASSERT_TRUE(mine && theirs);
            if (c.afterOpen) c.afterOpen(*this);
            Status done = clone ? mine->replaceWithCloneOf(*theirs) : mine->replaceWithLinkTo(*theirs);
            std::string reason = c.reason;
            if (reason.empty() && clone && !clones) reason = "not supported here";
            if (reason.empty()) {
                ASSERT_TRUE(done) << reasonOf(done);
                EXPECT_EQ(orvtest::readFile(work("tree/dup/x.txt")), c.kept);
                EXPECT_EQ(fs::equivalent(work("tree/dup/x.txt"), work("tree/keep/x.txt")), !clone);
                if (clone) { // the name keeps its own permissions and times
                    EXPECT_EQ(fs::status(work("tree/dup/x.txt")).permissions() & fs::perms::all,
                              fs::perms::owner_read | fs::perms::owner_write);
                    EXPECT_EQ(fs::last_write_time(work("tree/dup/x.txt")), listedTime);
                }
            } else {
                ASSERT_FALSE(done);
                EXPECT_NE(reasonOf(done).find(reason), std::string::npos) << reasonOf(done);
                EXPECT_EQ(done.failure().path, item.path);
                EXPECT_EQ(orvtest::readFile(work("tree/dup/x.txt")), c.item);
                EXPECT_FALSE(fs::equivalent(work("tree/dup/x.txt"), work("tree/keep/x.txt")));
            }
            // No temporary entry is left beside the item.
            EXPECT_EQ(std::distance(fs::directory_iterator(work("tree/dup")), fs::directory_iterator()), 1);
        }
    }
}

} // namespace
