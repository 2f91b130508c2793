#pragma once
// Building the list of startup entries from every source. Listing only reads:
// entries met twice in one group are flagged as duplicates, never removed here
// (Apply merges identical ones after a backup). The only writes are the tested
// mark's records in the settings file and the boot marker.
#include "startup/startup_entry.h"
#include "startup/startup_settings.h"

#include <optional>
#include <string>
#include <vector>

namespace startup {

inline constexpr const char* kBootMarkerName = "Brastel Technologies Inc";
inline constexpr const char* kRemovalsSection = "Removals";

struct ListOptions {
    bool includeUnits = true; // the user's systemd units (read-only)
    bool markTested = true;   // run the tested-mark pass (writes Removals and the boot marker)
};

// Every entry in the order of the groups: type 2, 0, 1, 3, 4, 6, 5, then 7.
// warnings collects what could not be read (never fatal).
std::vector<StartupEntry> listStartupItems(StartupSettings& settings, const ListOptions& options = {},
                                           std::vector<std::string>* warnings = nullptr);

// The tested-mark pass over listed entries (exposed for tests).
void markTestedRemovals(std::vector<StartupEntry>& entries, StartupSettings& settings,
                        std::vector<std::string>* warnings = nullptr);

// Splits a WIN.INI line at ";" into trimmed, non-empty parts.
std::vector<std::string> splitIniLine(std::string_view line);

// The line without the part that is command (exact bytes first, then ignoring
// case), every other byte as it was; nullopt when no part is command.
std::optional<std::string> iniLineWithout(const std::string& line, const std::string& command);
// The line with command added at its end, separated as the line separates its parts.
std::string iniLineWith(const std::string& line, const std::string& command);

// The file-name part of a WIN.INI command (after the last "\" or ":" or "/").
std::string iniCaption(std::string_view command);

} // namespace startup
