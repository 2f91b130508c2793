// Storage facts from /proc/self/mountinfo (the file system and its source) and
// sysfs (whether the block device under it spins).
#include "platform/storage_facts.h"
#include "platform/posix/fd_calls.h"
#include "platform/posix/mount_table.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace platform {

namespace mounts {

namespace {

// mountinfo escapes blanks, tabs, newlines and backslashes as \ooo.
std::string unescape(std::string_view field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // Only a backslash followed by exactly three octal digits is decoded, so "\040" becomes a
        // blank. Any other backslash is copied as it is.
        if (field[i] == '\\' && i + 3 < field.size() &&
            field.substr(i + 1, 3).find_first_not_of("01234567") == std::string_view::npos) {
            out += static_cast<char>(std::stoi(std::string(field.substr(i + 1, 3)), nullptr, 8));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

// Only blanks separate fields, and runs of blanks produce no empty fields.
std::vector<std::string_view> splitBlanks(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ')
            ++i;
        std::size_t start = i;
        while (i < line.size() && line[i] != ' ')
            ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

// The mount point must match on a whole path component: "/mnt/a" holds "/mnt/a" and "/mnt/a/x" but
// not "/mnt/ab". "/" holds every absolute path.
bool holds(const std::string& mountPoint, const std::string& path) {
    if (mountPoint == "/") return !path.empty() && path[0] == '/';
    return path.compare(0, mountPoint.size(), mountPoint) == 0 &&
           (path.size() == mountPoint.size() || path[mountPoint.size()] == '/');
}

} // namespace

std::vector<MountEntry> parseMountInfo(std::string_view text) {
    std::vector<MountEntry> out;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        const auto fields = splitBlanks(line);
        // id parent major:minor root mountpoint options [optional...] - fstype source superoptions
        std::size_t dash = 6;
        while (dash < fields.size() && fields[dash] != "-")
            ++dash;
        // A line is skipped unless it reaches the mount point and has both file system and source
        // after the "-".
        if (fields.size() < 5 || dash + 2 >= fields.size()) continue;
        const std::string_view dev = fields[2];
        const std::size_t colon = dev.find(':');
        if (colon == std::string_view::npos) continue;
        MountEntry entry;
        try {
            entry.major = static_cast<unsigned>(std::stoul(std::string(dev.substr(0, colon))));
            entry.minor = static_cast<unsigned>(std::stoul(std::string(dev.substr(colon + 1))));
        } catch (const std::exception&) {
            continue;
        }
        entry.mountPoint = unescape(fields[4]);
        entry.fileSystem = unescape(fields[dash + 1]);
        entry.source = unescape(fields[dash + 2]);
        out.push_back(std::move(entry));
    }
    return out;
}

// The innermost mount is the longest mount point that holds realPath. The ofDevice fallback is the
// first line whose device numbers match.
const MountEntry* mountOf(const std::vector<MountEntry>& table, unsigned major, unsigned minor,
                          const std::string& realPath) {
    const MountEntry* innermost = nullptr;
    const MountEntry* ofDevice = nullptr;
    for (const MountEntry& entry : table) {
        // Later lines mount over earlier ones at the same place.
        if (holds(entry.mountPoint, realPath) &&
            (!innermost || entry.mountPoint.size() >= innermost->mountPoint.size()))
            innermost = &entry;
        if (entry.major == major && entry.minor == minor && !ofDevice) ofDevice = &entry;
    }
    // A btrfs subvolume has a device number of its own: the innermost mount still tells its type.
    if (innermost) return innermost;
    return ofDevice;
}

// A source counts as a device, server or share if it starts with "/dev/", contains ":/" as in
// "server:/export", or starts with "//". Loop devices and "/" itself are skipped.
std::vector<std::string> browsableVolumes(const std::vector<MountEntry>& table) {
    static const std::vector<std::string_view> systemPrefixes = {"/proc", "/sys",  "/dev",    "/run/user",
                                                                 "/boot", "/snap", "/var/lib"};
    std::vector<std::string> out;
    for (const MountEntry& m : table) {
        const bool fromDevice = m.source.rfind("/dev/", 0) == 0 || m.source.find(":/") != std::string::npos ||
                                m.source.rfind("//", 0) == 0;
        if (!fromDevice || m.mountPoint == "/" || m.source.rfind("/dev/loop", 0) == 0) continue;
        bool system = false;
        for (std::string_view prefix : systemPrefixes)
            if (m.mountPoint.rfind(prefix, 0) == 0) system = true;
        // A mount point mounted more than once is listed only once, at its first position.
        if (!system && std::find(out.begin(), out.end(), m.mountPoint) == out.end())
            out.push_back(m.mountPoint);
    }
    return out;
}

} // namespace mounts

namespace {

// A file that cannot be opened yields an empty string, which callers read as no data.
std::string readAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// Whether the block device (or the disk its partition is on) spins.
std::optional<bool> rotationalOf(unsigned major, unsigned minor) {
    std::error_code ec;
    // canonical follows the /sys/dev/block link to the device's own folder in sysfs.
    auto dir = std::filesystem::canonical(
        "/sys/dev/block/" + std::to_string(major) + ":" + std::to_string(minor), ec);
    if (ec) return std::nullopt;
    // A partition's folder has a "partition" file; its parent is the whole disk, which holds the
    // queue settings.
    if (std::filesystem::exists(dir / "partition", ec)) dir = dir.parent_path();
    const std::string text = readAll((dir / "queue" / "rotational").string());
    if (text.empty()) return std::nullopt;
    // "1" means rotational, any other first character means not; an empty read gives no answer.
    return text[0] == '1';
}

// The block device a mount reads from: its source when that is a device node,
// else its own st_dev when that is a real (non-anonymous) device.
std::optional<std::pair<unsigned, unsigned>> blockDeviceOf(const mounts::MountEntry& entry) {
    struct stat st {};
    if (entry.source.rfind("/dev/", 0) == 0 && ::stat(entry.source.c_str(), &st) == 0 && S_ISBLK(st.st_mode))
        return std::pair{static_cast<unsigned>(major(st.st_rdev)), static_cast<unsigned>(minor(st.st_rdev))};
    // Major 0 is the anonymous device number, which has no block device behind it.
    if (entry.major != 0) return std::pair{entry.major, entry.minor};
    return std::nullopt;
}

} // namespace

// lstat gives the entry's own device, so a symlink reports where the link lives. Only the parent
// is canonicalised and the final name is kept, so a symlink as the last part is not followed.
Result<StorageFacts> storageFacts(const std::filesystem::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return systemFailure("read the details of", path.string());
    std::error_code ec;
    const auto absolute = std::filesystem::absolute(path, ec);
    if (ec) return systemFailure("resolve", path.string(), ec.value());
    auto folder = std::filesystem::weakly_canonical(absolute.parent_path(), ec);
    // If canonicalisation fails, the absolute but unresolved parent is used instead.
    if (ec) folder = absolute.parent_path();
    const std::string realPath = (folder / absolute.filename()).string();

    StorageFacts facts;
    // The mount table is read again on each call, so the answer reflects mounts as they are now.
    const auto table = mounts::parseMountInfo(readAll("/proc/self/mountinfo"));
    const auto* mount = mounts::mountOf(table, major(st.st_dev), minor(st.st_dev), realPath);
    if (mount) {
        facts.fileSystem = mount->fileSystem;
        facts.mountPoint = mount->mountPoint;
        facts.source = mount->source;
        if (auto device = blockDeviceOf(*mount))
            facts.rotational = rotationalOf(device->first, device->second);
    }
    // Caveats are worked out even when no mount was found, from an empty file system name and an
    // unknown rotational value.
    facts.caveats = caveatsFor(facts.fileSystem, facts.rotational);
    return facts;
}

std::vector<std::string> mountedVolumes() {
    std::vector<std::string> out;
    for (std::string& point :
         mounts::browsableVolumes(mounts::parseMountInfo(readAll("/proc/self/mountinfo")))) {
        // Containers bind single files (/etc/hosts) from the host's disk.
        struct stat st {};
        // stat follows the mount point, and only folders are kept.
        if (::stat(point.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) out.push_back(std::move(point));
    }
    return out;
}

} // namespace platform
