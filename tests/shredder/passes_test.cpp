// The passes of a shred: two per round, alternating, always ending on 0xC1.
#include "shredder/passes.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(Passes, RoundsGiveAlternatingPassesEndingOnC1) {
    struct Case {
        int rounds;
        Bytes expected;
    };
    const Case cases[] = {
        {1, {0x3E, 0xC1}},
        {2, {0x3E, 0xC1, 0x3E, 0xC1}},
        {0, {0x3E, 0xC1}},  // below the range: one round
        {-5, {0x3E, 0xC1}}, // never no pass at all
    };
    for (const auto& c : cases)
        EXPECT_EQ(shredder::passPatterns(c.rounds), c.expected) << c.rounds;
    const Bytes most = shredder::passPatterns(99);
    ASSERT_EQ(most.size(), 20u); // above the range: ten rounds
    EXPECT_EQ(most.back(), 0xC1);
}

} // namespace
