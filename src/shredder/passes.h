#pragma once
// The overwrite passes of a shred: each round is two passes, 0x3E then 0xC1,
// so the last pass always writes 0xC1.
#include <cstdint>
#include <vector>

namespace shredder {

inline constexpr int kMinRounds = 1;
inline constexpr int kMaxRounds = 10;
inline constexpr int kDefaultRounds = 2;

// The byte each pass writes, in order, for rounds clamped to 1..10.
std::vector<std::uint8_t> passPatterns(int rounds);

// rounds brought into 1..10.
int clampRounds(int rounds);

} // namespace shredder
