#pragma once
// Splitting files of equal digest into classes of equal bytes, apart from the
// reading itself so that a file vanishing halfway can be played in a test.
#include "duplicates/content.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace duplicates {

struct ByteClassReader {
    std::function<ContentResult(std::uint32_t a, std::uint32_t b)> compare;
    std::function<bool(std::uint32_t file)> readable; // asked only after a compare found one unreadable
};

// The classes of two or more files, members in the order given; nullopt on cancel.
// A file that cannot be read joins no class. When the file a class is compared
// against can no longer be read, the next member stands for it, so the files
// after it are still found. unreadable counts the files that could not be read.
std::optional<std::vector<std::vector<std::uint32_t>>>
splitByBytes(std::span<const std::uint32_t> files, const ByteClassReader& reader, std::size_t& unreadable);

} // namespace duplicates
