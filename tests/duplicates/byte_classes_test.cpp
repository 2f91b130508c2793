/*
 * Checks splitByBytes, which takes files in a given order and a reader made of a pairwise
 * comparison and a readability check. It returns the classes of files with matching bytes and
 * counts unreadable files in an out-parameter. The fake file set makes every comparison that
 * touches a vanished file Unreadable. A Cancelled answer makes the call return an empty result.
 */
#include "duplicates/byte_classes.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

using namespace duplicates;
using Classes = std::vector<std::vector<std::uint32_t>>;

// Files by content; a file in gone cannot be read (it vanished after its digest was taken).
struct Files {
    std::map<std::uint32_t, char> content;
    std::set<std::uint32_t> gone;
    ByteClassReader reader() {
        // The lambdas capture this, so the Files object must outlive the returned reader; in the
        // table loop both live within one iteration.
        return {[this](std::uint32_t a, std::uint32_t b) {
                    // A vanished file on either side makes the pair Unreadable before any contents
                    // are compared.
                    if (gone.count(a) || gone.count(b)) return ContentResult::Unreadable;
                    return content[a] == content[b] ? ContentResult::Equal : ContentResult::Different;
                },
                [this](std::uint32_t f) { return !gone.count(f); }};
    }
};

TEST(ByteClasses, SplitsAndSurvivesFilesThatCannotBeRead) {
    struct Case {
        const char* what;
        std::map<std::uint32_t, char> content;
        std::set<std::uint32_t> gone;
        Classes expected;
        std::size_t unreadable;
    } cases[] = {
        {"two classes", {{0, 'a'}, {1, 'b'}, {2, 'a'}, {3, 'b'}}, {}, {{0, 2}, {1, 3}}, 0},
        {"no two alike", {{0, 'a'}, {1, 'b'}, {2, 'c'}}, {}, {}, 0},
        {"the first file of a class vanished: the others still match",
         {{0, 'a'}, {1, 'a'}, {2, 'a'}, {3, 'a'}},
         {0},
         {{1, 2, 3}},
         1},
        {"first two vanished", {{0, 'a'}, {1, 'a'}, {2, 'a'}, {3, 'a'}}, {0, 1}, {{2, 3}}, 2},
        {"a later file vanished: it matches nothing", {{0, 'a'}, {1, 'a'}, {2, 'a'}}, {1}, {{0, 2}}, 1},
        {"the representative of the second class vanished",
         {{0, 'a'}, {1, 'b'}, {2, 'a'}, {3, 'b'}, {4, 'b'}},
         {1},
         {{0, 2}, {3, 4}},
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Files files{c.content, c.gone};
        std::vector<std::uint32_t> order;
        // The map yields ascending ids, so the first file of a class is the one with the smallest
        // id.
        for (const auto& [f, _] : c.content)
            order.push_back(f);
        std::size_t unreadable = 0;
        auto classes = splitByBytes(order, files.reader(), unreadable);
        ASSERT_TRUE(classes);
        EXPECT_EQ(*classes, c.expected);
        EXPECT_EQ(unreadable, c.unreadable);
    }
}

TEST(ByteClasses, CancelStopsAtOnce) {
    int calls = 0;
    ByteClassReader reader{[&](std::uint32_t, std::uint32_t) {
                               ++calls;
                               return ContentResult::Cancelled;
                           },
                           [](std::uint32_t) { return true; }};
    std::vector<std::uint32_t> files{0, 1, 2};
    std::size_t unreadable = 0;
    EXPECT_FALSE(splitByBytes(files, reader, unreadable));
    // Exactly one comparison is made: the Cancelled answer ends the split instead of going on to
    // the remaining pairs.
    EXPECT_EQ(calls, 1);
}

} // namespace
