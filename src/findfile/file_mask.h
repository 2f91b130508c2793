#pragma once
// Wildcard masks as the file finder reads them (target masks and filters): case
// ignored, "?" one character, "*" any run, with the two deviations saved searches
// rely on (platform::mask::Finder).
#include "platform/wildcard.h"

#include <string_view>

namespace findfile {

class FileMask : public platform::WildcardMask {
public:
    FileMask() = default;
    explicit FileMask(std::string_view mask) : WildcardMask(mask, platform::mask::Finder) {}
};

} // namespace findfile
