#pragma once
// What the session itself makes of an autostart entry or a unit: the rules the
// session's autostart reader applies (OnlyShowIn / NotShowIn against
// XDG_CURRENT_DESKTOP, TryExec) and a unit masked by a link to /dev/null.
#include "startup/desktop_file.h"

#include <filesystem>
#include <string>
#include <vector>

namespace startup {

// The desktops of this session, from XDG_CURRENT_DESKTOP (":"-separated).
std::vector<std::string> currentDesktops();

// Why the session will not start an entry its keys leave enabled; empty when it will.
std::string notStartedReason(const DesktopFacts& facts);

// True when program (a path, or a name looked up in PATH) is an executable file.
bool programFound(const std::string& program);

// True when the unit file at path is masked (a link to /dev/null).
bool isMaskedUnit(const std::filesystem::path& path);

} // namespace startup
