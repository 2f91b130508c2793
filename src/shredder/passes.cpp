#include "shredder/passes.h"

#include <algorithm>

namespace shredder {

int clampRounds(int rounds) {
    return std::clamp(rounds, kMinRounds, kMaxRounds);
}

std::vector<std::uint8_t> passPatterns(int rounds) {
    std::vector<std::uint8_t> out;
    // Counted down as the passes go: an even count writes 0x3E, an odd one 0xC1.
    for (int left = 2 * clampRounds(rounds); left > 0; --left)
        out.push_back(left % 2 == 0 ? 0x3E : 0xC1);
    return out;
}

} // namespace shredder
