/*
 * Maps a mounted file system type and the device's rotation to the reasons overwriting a file in
 * place may leave old contents behind, and turns each reason into one sentence for the user.
 * caveatsFor sets one flag per enum value and then collects the set flags by index, so the result
 * is in enum order with each caveat at most once. describeCaveat reads only the fileSystem and
 * source fields of the StorageFacts it is given.
 */
#include "platform/storage_facts.h"

#include <algorithm>
#include <array>

namespace platform {

namespace {

// substr clamps to the text's length, so a text shorter than the prefix simply compares unequal.
bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// Whole-name match only; an empty name matches nothing in these lists.
bool isOneOf(std::string_view name, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

std::vector<StorageCaveat> caveatsFor(std::string_view fs, std::optional<bool> rotational) {
    const bool fuse = fs == "fuse" || fs == "fuseblk" || startsWith(fs, "fuse.");
    // The name after "fuse.", e.g. "sshfs" from "fuse.sshfs"; empty for every other type, so the
    // second Network list matches nothing then.
    const std::string_view fuseName = startsWith(fs, "fuse.") ? fs.substr(5) : std::string_view{};
    std::array<bool, 5> has{};
    has[static_cast<int>(StorageCaveat::CopyOnWrite)] =
        isOneOf(fs, {"btrfs", "zfs", "bcachefs", "f2fs", "nilfs2", "apfs", "refs"});
    has[static_cast<int>(StorageCaveat::Layered)] = isOneOf(fs, {"overlay", "aufs", "unionfs"});
    // Unknown rotation (nullopt) gives no SolidState caveat; only a device known not to spin does.
    has[static_cast<int>(StorageCaveat::SolidState)] = rotational.has_value() && !*rotational;
    // A FUSE type can carry both Network and UserSpace, e.g. "fuse.sshfs".
    has[static_cast<int>(StorageCaveat::Network)] =
        isOneOf(fs, {"nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "9p", "ceph", "glusterfs", "afs",
                     "lustre", "davfs", "virtiofs", "vboxsf", "vmhgfs"}) ||
        isOneOf(fuseName, {"sshfs", "rclone", "s3fs", "gcsfuse", "glusterfs", "davfs", "vmhgfs-fuse"});
    has[static_cast<int>(StorageCaveat::UserSpace)] = fuse;
    std::vector<StorageCaveat> out;
    // Walking the flags by index yields enum order with no duplicates.
    for (std::size_t i = 0; i < has.size(); ++i)
        if (has[i]) out.push_back(static_cast<StorageCaveat>(i));
    return out;
}

std::string describeCaveat(StorageCaveat caveat, const StorageFacts& facts) {
    // An empty type is shown as "unknown".
    const std::string fs = facts.fileSystem.empty() ? std::string("unknown") : facts.fileSystem;
    switch (caveat) {
    case StorageCaveat::CopyOnWrite:
        return "The file system (" + fs +
               ") writes changes to new places on the disk, so the old contents may stay behind.";
    case StorageCaveat::Layered:
        return "The file is on a layered file system (" + fs +
               "): the original may stay untouched in a lower layer.";
    case StorageCaveat::SolidState:
        return "The drive (" + facts.source +
               ") is an SSD or flash memory: it moves every write to fresh cells, so the old contents may "
               "stay on the chip.";
    case StorageCaveat::Network:
        return "The file is on a network file system (" + fs + " from " + facts.source +
               "): the server decides where the bytes go and may keep copies.";
    case StorageCaveat::UserSpace:
        return "The file system (" + fs + ") is run by a program that decides where the bytes go.";
    }
    // Reached only for a value outside the enum: an empty sentence.
    return {};
}

} // namespace platform
