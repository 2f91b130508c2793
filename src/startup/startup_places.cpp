#include "startup/startup_places.h"

#include "platform/known_folders.h"
#include "platform/paths.h"
#include "platform/profile.h"

#include <cstdlib>

namespace startup {

int placeIndex(int state) {
    return state <= StateEnabled ? 0 : state == StateDisabled ? 1 : 2;
}

std::string iniKey(EntryType type, int state) {
    static const char* load[] = {"Load", "NoLoad", "RemLoad"};
    static const char* run[] = {"Run", "NoRun", "RemRun"};
    return (type == EntryType::IniLoad ? load : run)[placeIndex(state)];
}

std::string registryPath(EntryType type, int state) {
    static const char* suffix[] = {"", "-", "X"};
    std::string base = type == EntryType::MachineServices
                           ? "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunServices"
                           : "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
    return base + suffix[placeIndex(state)];
}

bool isMachineHive(EntryType type) {
    return type == EntryType::MachineServices || type == EntryType::MachineRun;
}

std::filesystem::path userFolder(int state) {
    std::filesystem::path autostart = platform::knownFolder(platform::KnownFolder::UserStartup);
    if (autostart.empty()) return {};
    switch (placeIndex(state)) {
    case 0:
        return autostart;
    case 1:
        return autostart.parent_path() / kDisabledFolderName;
    default:
        return autostart.parent_path() / kRemovalsFolderName;
    }
}

namespace {

// Windows has one all-users Startup folder, real Run keys and WIN.INI, and no
// user service manager.
bool onWindows() {
    return platform::separator() == '\\';
}

// The folders of a ":"-separated list, each with sub appended.
std::vector<std::filesystem::path> folderList(const std::string& list, const char* sub) {
    std::vector<std::filesystem::path> out;
    std::size_t at = 0;
    while (at <= list.size()) {
        auto end = list.find(':', at);
        if (end == std::string::npos) end = list.size();
        std::string dir = list.substr(at, end - at);
        // Relative entries are invalid by the XDG rules and would depend on the current folder.
        if (!dir.empty() && dir.front() == '/') out.push_back(std::filesystem::path(dir) / sub);
        at = end + 1;
    }
    return out;
}

} // namespace

std::vector<std::filesystem::path> commonFolders() {
    const char* fixed = std::getenv("ORV_COMMON_AUTOSTART");
    if ((fixed && *fixed) || onWindows()) {
        std::filesystem::path common = platform::knownFolder(platform::KnownFolder::CommonStartup);
        if (common.empty()) return {};
        return {common};
    }
    const char* dirs = std::getenv("XDG_CONFIG_DIRS");
    return folderList(dirs && *dirs ? dirs : "/etc/xdg", "autostart");
}

std::filesystem::path userUnitFolder() {
    if (onWindows()) return {};
    std::filesystem::path config = platform::knownFolder(platform::KnownFolder::RoamingAppData);
    return config.empty() ? config : config / "systemd" / "user";
}

std::vector<std::filesystem::path> systemUnitFolders() {
    if (onWindows()) return {};
    const char* fixed = std::getenv("ORV_SYSTEM_UNIT_DIRS");
    return folderList(fixed ? fixed : "/etc/systemd/user:/usr/lib/systemd/user", "");
}

std::string locationText(EntryType type, int state) {
    const char* emulated =
        onWindows() ? "" : " (kept from a Windows profile; nothing on this system runs it)";
    switch (type) {
    case EntryType::IniLoad:
    case EntryType::IniRun: {
        std::string key = lowerAscii(iniKey(type, state));
        return platform::winIniPath().string() + " (" + key + "= line)" + emulated;
    }
    case EntryType::MachineServices:
    case EntryType::MachineRun:
    case EntryType::UserRun:
        return std::string(isMachineHive(type) ? "HKEY_LOCAL_MACHINE\\" : "HKEY_CURRENT_USER\\") +
               registryPath(type, state) + emulated;
    case EntryType::UserFolder:
    case EntryType::CommonFolder:
        return userFolder(state).string();
    case EntryType::UserUnit:
        return userUnitFolder().string();
    case EntryType::SystemUnit:
        return systemUnitFolders().empty() ? std::string() : systemUnitFolders().front().string();
    }
    return {};
}

} // namespace startup
