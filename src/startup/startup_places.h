#pragma once
// Where each type of entry lives in each state: registry keys and WIN.INI keys
// of the emulated store, the user's autostart folder and its two sibling
// folders, the system's autostart folders and the user's systemd folder.
#include "startup/startup_entry.h"

#include <filesystem>
#include <string>
#include <vector>

namespace startup {

inline constexpr const char* kDisabledFolderName = "Disabled Startup Items";
inline constexpr const char* kRemovalsFolderName = "Startup Manager Removals";
inline constexpr const char* kDesktopExtension = ".desktop";

// State 1, 2 and 3 (and 4, which shares the packed place) map to 0, 1, 2.
int placeIndex(int state);

// WIN.INI key in section "windows" ("Load", "NoLoad", "RemLoad" / "Run", ...).
std::string iniKey(EntryType type, int state);
// Registry key path below its hive ("SOFTWARE\...\Run", "...\Run-", "...\RunX").
std::string registryPath(EntryType type, int state);
bool isMachineHive(EntryType type);
// The RunOnce keys: the system runs each value once at the next logon and deletes it.
bool isRunOnce(EntryType type);

// The user's autostart folder and its siblings, by state.
std::filesystem::path userFolder(int state);
// The system's autostart folders, most important first: $ORV_COMMON_AUTOSTART
// when set, else "autostart" in every folder of $XDG_CONFIG_DIRS (default /etc/xdg).
// On Windows the all-users Startup folder; the unit folders below are empty there.
std::vector<std::filesystem::path> commonFolders();
// The folder a folder entry of this type lives in, in a state. On Windows the all-users
// Startup folder has its own siblings and its entries move between them (which needs the
// rights to change that folder); here its entries change through the user's folders.
std::filesystem::path entryFolder(EntryType type, int state);
// $XDG_CONFIG_HOME/systemd/user
std::filesystem::path userUnitFolder();
// The folders of units set up for every user, most important first:
// $ORV_SYSTEM_UNIT_DIRS (":"-separated) when set, else /etc/systemd/user, /usr/lib/systemd/user.
std::vector<std::filesystem::path> systemUnitFolders();

// The readable place of an entry in a state, for the details and reports.
std::string locationText(EntryType type, int state);

} // namespace startup
