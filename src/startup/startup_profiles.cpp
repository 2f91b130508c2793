/*
 * Keeps named profiles as sections of the settings file, each called "profile" followed by the
 * name. saveProfile replaces a section with a State key and one key per entry in the chosen state,
 * keyed by entryKey and holding the entry's command; restoreProfile reads such a section back and
 * sets each changeable entry to the profile's state or to the opposite one. listProfiles and
 * profileItems read the same sections for display, and countInState gives the counts shown when
 * saving.
 */
#include "startup/startup_profiles.h"

#include <algorithm>
#include <cctype>

namespace startup {

namespace {

constexpr std::string_view kPrefix = "profile";

std::string sectionOf(std::string_view name) {
    return std::string(kPrefix) + std::string(name);
}

} // namespace

// Restored is not a failure, so it gives empty text.
const char* restoreFailureText(RestoreOutcome outcome) {
    switch (outcome) {
    case RestoreOutcome::Missing:
        return "does not exist";
    case RestoreOutcome::Corrupted:
        return "is corrupted";
    case RestoreOutcome::Empty:
        return "is empty";
    case RestoreOutcome::Restored:
        break;
    }
    return "";
}

// Bytes of non-ASCII characters are dropped too, and allowed characters past the sixteenth kept
// one are ignored; for example "My-Setup #2" gives "MySetup 2".
std::string filterProfileName(std::string_view text) {
    std::string out;
    for (char c : text) {
        bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ';
        if (allowed && out.size() < kProfileNameLength) out += c;
    }
    return out;
}

std::vector<ProfileInfo> listProfiles(const StartupSettings& settings) {
    std::vector<ProfileInfo> out;
    for (const std::string& section : settings.sectionNames()) {
        // The prefix matches ignoring case, and a section named only "profile" is skipped, so
        // every listed name is non-empty.
        if (section.size() <= kPrefix.size() || lowerAscii(section.substr(0, kPrefix.size())) != kPrefix)
            continue;
        std::string name = section.substr(kPrefix.size());
        out.push_back({name, profileKind(settings, name)});
    }
    std::sort(out.begin(), out.end(),
              [](const auto& a, const auto& b) { return lowerAscii(a.name) < lowerAscii(b.name); });
    return out;
}

bool profileExists(const StartupSettings& settings, std::string_view name) {
    return settings.hasSection(sectionOf(name));
}

int profileKind(const StartupSettings& settings, std::string_view name) {
    // A missing State counts as enabled; any value other than "1" counts as disabled.
    return settings.value(sectionOf(name), "State").value_or("1") == "1" ? StateEnabled : StateDisabled;
}

void saveProfile(StartupSettings& settings, std::string_view name, int kind,
                 const std::vector<StartupEntry>& entries) {
    std::string section = sectionOf(name);
    // Erasing first keeps no keys of entries that have left the state since the last save.
    settings.eraseSection(section);
    settings.setValue(section, "State", std::to_string(kind));
    for (const StartupEntry& e : entries)
        if (e.state == kind && !isUnit(e.type)) settings.setValue(section, entryKey(e), e.command);
}

void deleteProfile(StartupSettings& settings, std::string_view name) {
    settings.eraseSection(sectionOf(name));
}

std::vector<std::string> profileItems(const StartupSettings& settings, std::string_view name) {
    std::vector<std::string> out;
    for (const auto& [key, value] : settings.entries(sectionOf(name)))
        if (!key.empty() && key[0] >= '0' && key[0] <= '6') out.push_back(key.substr(1));
    return out;
}

RestoreOutcome restoreProfile(const StartupSettings& settings, std::string_view name,
                              std::vector<StartupEntry>& entries) {
    std::string section = sectionOf(name);
    if (!settings.hasSection(section)) return RestoreOutcome::Missing;
    auto keys = settings.entries(section);
    // A section with no keys at all is Empty; one with keys but no State is Corrupted.
    if (keys.empty()) return RestoreOutcome::Empty;
    auto state = settings.value(section, "State");
    if (!state) return RestoreOutcome::Corrupted;
    int s = *state == "1" ? StateEnabled : StateDisabled;
    // With enabled as 1 and disabled as 2, 3 - s is the opposite state.
    int other = 3 - s;
    for (StartupEntry& e : entries) {
        // Protected entries are enabled whatever the profile holds.
        if (isProtected(e)) {
            e.state = StateEnabled;
            continue;
        }
        // Entries in any other state, such as removed ones, keep their state.
        if (!isChangeable(e) || (e.state != StateEnabled && e.state != StateDisabled)) continue;
        auto value = settings.value(section, entryKey(e));
        // A stored command also matches the entry's command wrapped in double quotes; every
        // changeable entry the profile does not match gets the opposite state.
        bool match = value && (*value == e.command || "\"" + *value + "\"" == e.command);
        e.state = match ? s : other;
    }
    return RestoreOutcome::Restored;
}

int countInState(const std::vector<StartupEntry>& entries, int state) {
    // Only changeable entries count, the same ones restoreProfile may change.
    return static_cast<int>(std::count_if(entries.begin(), entries.end(), [&](const StartupEntry& e) {
        return isChangeable(e) && e.state == state;
    }));
}

} // namespace startup
