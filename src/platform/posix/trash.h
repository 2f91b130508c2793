#pragma once
// The desktop trash as file managers, gio and trash-cli share it: a trash folder
// holds files/NAME (the item itself) and info/NAME.trashinfo (where it came from
// and when it went). Items on the home volume go to $XDG_DATA_HOME/Trash; items
// on another volume go to $topdir/.Trash/$uid (when .Trash is a real folder with
// the sticky bit) or else $topdir/.Trash-$uid. Every trash path is absolute:
// nothing is ever created in the current directory.
#include "platform/file_ops.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace platform::trash {

// Where trashes are; tests replace the volume parts.
struct Places {
    std::string homeTrash;        // absolute; empty when there is no home
    std::uint64_t homeDevice = 0; // st_dev of the home trash (or its nearest existing parent)
    bool homeDeviceKnown = false; // false: every item goes to its volume's trash
    unsigned uid = 0;             // the user whose trash folders are used
    // The top folder of the mount that holds a folder (a real path in and out).
    std::function<std::string(const std::string& realFolder)> topDirOf;
};

// The places of the current user and environment.
Places defaultPlaces();

// The mount's top folder: the highest ancestor on the same device.
std::string mountTopDir(const std::string& realFolder);

// Where an item went.
struct Trashed {
    std::string trashDir; // the trash folder (holding files/ and info/)
    std::string name;     // files/name and info/name.trashinfo
};

// Moves one item (a symlink as itself) into the trash. On a failure it is untouched.
Status trashItem(const std::string& path, const Places& places, Trashed* trashed);

// Moves the entry name of the open folder parentFd (a symlink as itself) into the
// trash of the item's own volume. shown names it in failures. On a failure it is untouched.
Status trashAt(int parentFd, const std::string& name, const std::string& shown, const Places& places,
               Trashed* trashed);

// Percent-encodes a path for the Path= line ("/" and unreserved bytes stay).
std::string encodePath(std::string_view raw);

// The name used in the trash for an item named name, with a uniquifying suffix
// ("", ".2", ...), cut so that name.trashinfo fits in one file-name component.
std::string trashName(std::string_view name, std::string_view suffix);

} // namespace platform::trash
