#pragma once
// Junk file masks: matched against the whole file name ignoring case; "*" is any
// run of characters (also none), "?" exactly one, nothing else is special. So
// "*.*" matches only names with a dot and "*." only names ending in one.
#include <string>
#include <string_view>
#include <vector>

namespace junk {

class MaskSet {
public:
    MaskSet() = default;
    explicit MaskSet(const std::vector<std::string>& masks);
    // True when any mask matches; an empty set matches nothing.
    bool matches(std::string_view name) const;
    bool empty() const { return masks_.empty(); }

private:
    std::vector<std::u32string> masks_; // lower-cased code points
};

bool matchesMask(std::string_view name, std::string_view mask);

} // namespace junk
