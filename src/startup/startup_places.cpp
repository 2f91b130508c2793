/*
 * Maps each entry type and state to the place it lives in: a WIN.INI key, a registry key path
 * below its hive, or a folder on disk. placeIndex folds a state into one of three places (active,
 * disabled, removals), and iniKey, registryPath and placeBeside each pick one of their own three
 * names with it. The folder lookups first ask onWindows, which is decided by the path separator,
 * and read environment variables to choose between the Windows known folders and the XDG autostart
 * and systemd unit folders. locationText joins these into the readable text shown for an entry.
 */
#include "startup/startup_places.h"

#include "platform/known_folders.h"
#include "platform/paths.h"
#include "platform/profile.h"

#include <cstdlib>

namespace startup {

// States at or below StateEnabled give 0 and StateDisabled gives 1; every other state, including
// any above the removals state, falls into 2.
int placeIndex(int state) {
    return state <= StateEnabled ? 0 : state == StateDisabled ? 1 : 2;
}

std::string iniKey(EntryType type, int state) {
    static const char* load[] = {"Load", "NoLoad", "RemLoad"};
    static const char* run[] = {"Run", "NoRun", "RemRun"};
    // Any type other than IniLoad takes the Run names; for example IniLoad with StateDisabled
    // gives index 1, so "NoLoad".
    return (type == EntryType::IniLoad ? load : run)[placeIndex(state)];
}

// The key name comes from the type (RunServices, RunOnce or Run) and the suffix from the state;
// for example UserRun disabled gives "SOFTWARE\Microsoft\Windows\CurrentVersion\Run-".
std::string registryPath(EntryType type, int state) {
    static const char* suffix[] = {"", "-", "X"};
    const char* key = type == EntryType::MachineServices ? "RunServices"
                      : isRunOnce(type)                  ? "RunOnce"
                                                         : "Run";
    return std::string("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\") + key + suffix[placeIndex(state)];
}

bool isMachineHive(EntryType type) {
    return type == EntryType::MachineServices || type == EntryType::MachineRun ||
           type == EntryType::MachineRunOnce;
}

bool isRunOnce(EntryType type) {
    return type == EntryType::MachineRunOnce || type == EntryType::UserRunOnce;
}

namespace {

// A Startup folder (state 1) or its sibling for the state.
std::filesystem::path placeBeside(const std::filesystem::path& startup, int state) {
    // An unknown Startup folder stays empty in every state; otherwise its empty parent would turn
    // the sibling into a bare relative folder name.
    if (startup.empty()) return {};
    switch (placeIndex(state)) {
    case 0:
        return startup;
    case 1:
        return startup.parent_path() / kDisabledFolderName;
    default:
        return startup.parent_path() / kRemovalsFolderName;
    }
}

// Windows has one all-users Startup folder, real Run keys and WIN.INI, and no
// user service manager.
bool onWindows() {
    return platform::separator() == '\\';
}

// The folders of a ":"-separated list, each with sub appended.
std::vector<std::filesystem::path> folderList(const std::string& list, const char* sub) {
    std::vector<std::filesystem::path> out;
    std::size_t at = 0;
    // The "<=" visits the part after the last ":" too, and moving at past the end stops the loop;
    // for example "/a::b:/c" with "autostart" yields /a/autostart and /c/autostart.
    while (at <= list.size()) {
        auto end = list.find(':', at);
        if (end == std::string::npos) end = list.size();
        std::string dir = list.substr(at, end - at);
        // Relative entries are invalid by the XDG rules and would depend on the current folder.
        if (!dir.empty() && dir.front() == '/') out.push_back(platform::pathFromUtf8(dir) / sub);
        at = end + 1;
    }
    return out;
}

} // namespace

std::filesystem::path userFolder(int state) {
    return placeBeside(platform::knownFolder(platform::KnownFolder::UserStartup), state);
}

std::vector<std::filesystem::path> commonFolders() {
    const char* fixed = std::getenv("ORV_COMMON_AUTOSTART");
    // A non-empty ORV_COMMON_AUTOSTART makes the known all-users folder the only common folder
    // even off Windows; an unknown folder gives an empty list.
    if ((fixed && *fixed) || onWindows()) {
        std::filesystem::path common = platform::knownFolder(platform::KnownFolder::CommonStartup);
        if (common.empty()) return {};
        return {common};
    }
    const char* dirs = std::getenv("XDG_CONFIG_DIRS");
    // An unset or empty XDG_CONFIG_DIRS falls back to /etc/xdg, giving the single folder
    // /etc/xdg/autostart.
    return folderList(dirs && *dirs ? dirs : "/etc/xdg", "autostart");
}

std::filesystem::path entryFolder(EntryType type, int state) {
    // Off Windows, and for every type but CommonFolder, the user's folder and its siblings are
    // used.
    if (type != EntryType::CommonFolder || !onWindows()) return userFolder(state);
    std::vector<std::filesystem::path> common = commonFolders();
    // Only the first common folder gets the disabled and removals siblings.
    return common.empty() ? std::filesystem::path() : placeBeside(common.front(), state);
}

std::filesystem::path userUnitFolder() {
    if (onWindows()) return {};
    std::filesystem::path config = platform::knownFolder(platform::KnownFolder::RoamingAppData);
    // Empty when the known folder is unknown, so no unit folder is invented.
    return config.empty() ? config : config / "systemd" / "user";
}

std::vector<std::filesystem::path> systemUnitFolders() {
    if (onWindows()) return {};
    const char* fixed = std::getenv("ORV_SYSTEM_UNIT_DIRS");
    // Unlike ORV_COMMON_AUTOSTART, a set but empty value is used as it is and gives no folders.
    return folderList(fixed ? fixed : "/etc/systemd/user:/usr/lib/systemd/user", "");
}

std::string locationText(EntryType type, int state) {
    // Off Windows the registry and WIN.INI places are only emulated, so their text says nothing
    // runs them.
    const char* emulated =
        onWindows() ? "" : " (kept from a Windows profile; nothing on this system runs it)";
    switch (type) {
    case EntryType::IniLoad:
    case EntryType::IniRun: {
        // For example IniRun disabled gives the WIN.INI path followed by " (norun= line)".
        std::string key = lowerAscii(iniKey(type, state));
        return platform::utf8Of(platform::winIniPath()) + " (" + key + "= line)" + emulated;
    }
    case EntryType::MachineServices:
    case EntryType::MachineRun:
    case EntryType::UserRun:
    case EntryType::MachineRunOnce:
    case EntryType::UserRunOnce:
        return std::string(isMachineHive(type) ? "HKEY_LOCAL_MACHINE\\" : "HKEY_CURRENT_USER\\") +
               registryPath(type, state) + emulated;
    case EntryType::UserFolder:
    case EntryType::CommonFolder:
        return platform::utf8Of(entryFolder(type, state));
    case EntryType::UserUnit:
        return platform::utf8Of(userUnitFolder());
    case EntryType::SystemUnit:
        // Only the first system unit folder is named; an empty list gives empty text.
        return systemUnitFolders().empty() ? std::string() : platform::utf8Of(systemUnitFolders().front());
    }
    // Reached only for a value outside the enumerators handled above.
    return {};
}

} // namespace startup
