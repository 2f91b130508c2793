#pragma once
// The one wildcard matcher of the suite: "*" is any run of characters (also
// none), "?" exactly one; the whole text must match; case is ignored through the
// system's lower-case mapping. The tools differ in a few rules, chosen by flags;
// each tool's flavour below names the rules its users rely on.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

namespace mask {
// A final ".*" may also match nothing at the end of the text, as Windows'
// find-first reads it: "*.*" matches every name, "x.*" also "x".
constexpr unsigned DotStarMayBeEmpty = 0x1;
// Archive entry paths: "/" and "\" are the same character, and spaces around
// the mask are not part of it.
constexpr unsigned ArchivePaths = 0x2;
// A "?" right after a "*" (or after "?"s that follow one) is absorbed by the "*".
constexpr unsigned StarAbsorbsQuestion = 0x4;
// The text may run out while only "?" and "*" remain in the mask ("abc?" matches "abc").
constexpr unsigned TrailingWildcardsMayBeEmpty = 0x8;

// Junk cleaner: nothing special, so "*.*" needs a dot and "*." a final dot.
constexpr unsigned Junk = 0;
// Duplicate scan: the recursive file search's masks, as on Windows.
constexpr unsigned Duplicates = DotStarMayBeEmpty;
// File finder: the two deviations saved searches rely on.
constexpr unsigned Finder = StarAbsorbsQuestion | TrailingWildcardsMayBeEmpty;
// Zip component: masks over entry paths, as on Windows.
constexpr unsigned Zip = DotStarMayBeEmpty | ArchivePaths;
} // namespace mask

// One mask, compiled once for many texts. Texts and masks are UTF-8; bytes
// that are not UTF-8 stand for themselves (and never equal a real character).
class WildcardMask {
public:
    WildcardMask() = default;
    WildcardMask(std::string_view pattern, unsigned rules);

    bool matches(std::string_view text) const;
    const std::string& text() const { return text_; } // as given
    bool empty() const { return folded_.empty(); }

    // For matching one text against many masks: the text folded as masks are.
    static void fold(std::string_view text, unsigned rules, std::u32string& out);
    bool matchesFolded(const std::u32string& text) const;

private:
    std::string text_;
    std::u32string folded_; // as matched: see compile() in the .cpp
    unsigned rules_ = 0;
};

// A list of masks that matches a text when any of its masks does. Empty masks
// are left out (no name is empty); an empty list matches nothing.
class WildcardMasks {
public:
    WildcardMasks() = default;
    WildcardMasks(const std::vector<std::string>& masks, unsigned rules);

    bool matches(std::string_view text) const;
    bool empty() const { return masks_.empty(); }

private:
    std::vector<WildcardMask> masks_;
    unsigned rules_ = 0;
};

// One text against one mask, compiled for this call.
bool matchesMask(std::string_view text, std::string_view pattern, unsigned rules);

} // namespace platform
