#pragma once
// The mount table of this process (/proc/self/mountinfo), read for the storage
// facts of a file.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::mounts {

// One line of mountinfo.
struct MountEntry {
    unsigned major = 0; // st_dev of the files on this mount
    unsigned minor = 0;
    std::string mountPoint; // unescaped (\040 and the like decoded)
    std::string fileSystem; // "ext4", "fuse.sshfs"
    std::string source;     // "/dev/sda1", "server:/export"
};

// Lines that do not parse are left out.
std::vector<MountEntry> parseMountInfo(std::string_view text);

// The entry a file with this st_dev and real path is on: the innermost mount
// point that holds the path, else the first mount of that device; nullptr when
// neither exists.
const MountEntry* mountOf(const std::vector<MountEntry>& table, unsigned major, unsigned minor,
                          const std::string& realPath);

// The mount points a person would browse: file systems from a device, a server
// or a share, without "/", loop devices and system places (/boot, /snap ...).
std::vector<std::string> browsableVolumes(const std::vector<MountEntry>& table);

} // namespace platform::mounts
