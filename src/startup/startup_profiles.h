#pragma once
// Named profiles of the Startup Manager: a saved set of enabled (or disabled)
// entries that can be restored onto the current list. Profiles live in the
// settings file as sections "profile" + name.
#include "startup/startup_entry.h"
#include "startup/startup_settings.h"

#include <string>
#include <vector>

namespace startup {

inline constexpr int kProfileNameLength = 16;

struct ProfileInfo {
    std::string name;
    int kind = StateEnabled; // StateEnabled: a profile of enabled entries; StateDisabled: of disabled ones
};

enum class RestoreOutcome {
    Restored,
    Missing,   // "does not exist"
    Corrupted, // "is corrupted"
    Empty,     // "is empty"
};
const char* restoreFailureText(RestoreOutcome outcome);

// The text with every character but letters A-Z, a-z, digits and the space
// removed, at most 16 characters.
std::string filterProfileName(std::string_view text);

// Every profile, sorted by name ignoring case.
std::vector<ProfileInfo> listProfiles(const StartupSettings& settings);
bool profileExists(const StartupSettings& settings, std::string_view name);

// Replaces the profile: "State" = kind, then one key per entry in that state.
void saveProfile(StartupSettings& settings, std::string_view name, int kind,
                 const std::vector<StartupEntry>& entries);
void deleteProfile(StartupSettings& settings, std::string_view name);

// The profile's items as the content list shows them (keys without the type digit).
std::vector<std::string> profileItems(const StartupSettings& settings, std::string_view name);
int profileKind(const StartupSettings& settings, std::string_view name);

// Sets the entries' wanted states from the profile; nothing changes unless Restored.
RestoreOutcome restoreProfile(const StartupSettings& settings, std::string_view name,
                              std::vector<StartupEntry>& entries);

// Enabled and disabled counts over the changeable entries (for the save page).
int countInState(const std::vector<StartupEntry>& entries, int state);

} // namespace startup
