#pragma once
// Junk file masks: the whole file name, case ignored, "*" and "?" and nothing
// else special, so "*.*" matches only names with a dot and "*." only names
// ending in one. An empty set matches nothing.
#include "platform/wildcard.h"

#include <string>
#include <vector>

namespace junk {

class MaskSet : public platform::WildcardMasks {
public:
    MaskSet() = default;
    explicit MaskSet(const std::vector<std::string>& masks) : WildcardMasks(masks, platform::mask::Junk) {}
};

} // namespace junk
