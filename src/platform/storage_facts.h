#pragma once
// Where a file's bytes live: the file system it is on and the device under it,
// and what that means for overwriting it in place. A shredder tells the user,
// before it starts, when writing over a file may leave the old contents
// somewhere it cannot reach.
#include "platform/failure.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Why writing over a file may not destroy what was there before.
enum class StorageCaveat : std::uint8_t {
    CopyOnWrite, // the file system writes new blocks and keeps the old ones (btrfs, ZFS, bcachefs,
                 // log-structured)
    Layered,     // a layered file system: the original may sit untouched in a lower layer (overlay)
    SolidState,  // an SSD or flash device: the device itself remaps writes to fresh cells
    Network,     // a network file system: the server decides where the bytes go and keeps snapshots
    UserSpace,   // a FUSE file system: a program in between decides where the bytes go
};

// What is known about the storage of one file.
struct StorageFacts {
    std::string fileSystem;             // type as mounted: "ext4", "btrfs", "fuse.sshfs"; empty when unknown
    std::string mountPoint;             // where that file system is mounted
    std::string source;                 // the device or server it comes from, as mounted
    std::optional<bool> rotational;     // the block device under it spins; nullopt when unknown or none
    std::vector<StorageCaveat> caveats; // in the order of the enum, each at most once
};

// The facts for a path (a symlink itself is looked at, not its target).
// A failure when the path cannot be examined.
Result<StorageFacts> storageFacts(const std::filesystem::path& path);

// The mount points of the volumes a person would browse: file systems on a device
// (disks, USB sticks, network shares), without "/", pseudo and system mounts.
std::vector<std::string> mountedVolumes();

// The caveats that follow from a file system type and the device's rotation.
std::vector<StorageCaveat> caveatsFor(std::string_view fileSystem, std::optional<bool> rotational);

// One sentence for a person, e.g. "The file system (btrfs) keeps old copies of changed blocks."
std::string describeCaveat(StorageCaveat caveat, const StorageFacts& facts);

} // namespace platform
