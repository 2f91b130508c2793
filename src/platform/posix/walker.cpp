#include "platform/walker.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace platform {

namespace {

// Kernel file systems with nothing a person stores (magic numbers from linux/magic.h).
constexpr unsigned long kPseudoMagics[] = {
    0x9fa0,     // proc
    0x62656572, // sysfs
    0x1cd1,     // devpts
    0x27e0eb,   // cgroup
    0x63677270, // cgroup2
    0x64626720, // debugfs
    0x74726163, // tracefs
    0x73636673, // securityfs
    0x6165676c, // pstore
    0xcafe4a11, // bpf
    0x62656570, // configfs
    0x65735543, // fusectl
    0x19800202, // mqueue
    0x42494e4d, // binfmt_misc
    0x958458f6, // hugetlbfs
    0x0187,     // autofs
    0xde5e81e4, // efivarfs
    0xf97cff8c, // selinuxfs
    0x6e736673, // nsfs
};

// Mounts below "/" that hold devices and run-time state, whatever their type.
bool isSystemMountPath(const std::string& path) {
    return path == "/proc" || path == "/sys" || path == "/dev" || path == "/run";
}

FileKind kindFromDirent(unsigned char type) {
    switch (type) {
    case DT_REG:
        return FileKind::Regular;
    case DT_DIR:
        return FileKind::Directory;
    case DT_LNK:
        return FileKind::Symlink;
    case DT_FIFO:
        return FileKind::Fifo;
    case DT_SOCK:
        return FileKind::Socket;
    case DT_CHR:
        return FileKind::CharDevice;
    case DT_BLK:
        return FileKind::BlockDevice;
    default:
        return FileKind::Unknown;
    }
}

struct Item {
    std::string name;
    FileKind kind;
};

class Walker {
public:
    Walker(const WalkOptions& options, const WalkCallback& callback)
        : options_(options), callback_(callback) {}

    bool run(int fd, std::uint64_t device) { return walkFolder(fd, 1, device); }

    std::string path;

private:
    // Returns false when the walk must stop.
    bool walkFolder(int fd, int depth, std::uint64_t device) {
        DIR* dir = fdopendir(fd);
        if (!dir) {
            close(fd);
            return reportError(depth - 1, errno);
        }
        std::vector<Item> items;
        errno = 0;
        while (dirent* e = readdir(dir)) {
            const char* n = e->d_name;
            if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
            items.push_back({n, kindFromDirent(e->d_type)});
            errno = 0;
        }
        int readError = errno;
        if (options_.sorted)
            std::sort(items.begin(), items.end(),
                      [](const Item& a, const Item& b) { return a.name < b.name; });

        const std::size_t base = path.size();
        const bool atRoot = base == 1 && path[0] == '/';
        std::vector<std::pair<std::size_t, std::uint64_t>> descend; // item index, device if known
        bool go = true;
        if (readError != 0) go = reportError(depth - 1, readError);
        for (std::size_t i = 0; go && i < items.size(); ++i) {
            Item& item = items[i];
            setPath(base, atRoot, item.name);
            WalkEntry entry;
            entry.path = &path;
            entry.nameOffset = atRoot ? 1 : base + 1;
            entry.depth = depth;
            entry.kind = item.kind;
            FileDetails details;
            std::uint64_t childDevice = device;
            if (options_.details || item.kind == FileKind::Unknown) {
                std::error_code ec;
                if (auto d = fileDetailsAt(dirfd(dir), item.name.c_str(), item.name.c_str(), ec,
                                           options_.creationTime)) {
                    details = *d;
                    entry.kind = item.kind = d->kind;
                    childDevice = d->device;
                    if (options_.details) entry.details = &details;
                } else {
                    if (ec == std::errc::no_such_file_or_directory) continue; // vanished since the listing
                    entry.error = ec;
                }
            }
            WalkAction action = callback_(entry);
            if (action == WalkAction::Stop) {
                go = false;
                break;
            }
            if (item.kind == FileKind::Directory && action == WalkAction::Continue &&
                (options_.maxDepth < 0 || depth < options_.maxDepth))
                descend.emplace_back(i, entry.details ? childDevice : ~std::uint64_t(0));
        }

        for (std::size_t k = 0; go && k < descend.size(); ++k) {
            const Item& item = items[descend[k].first];
            setPath(base, atRoot, item.name);
            int child = openat(dirfd(dir), item.name.c_str(),
                               O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
            if (child < 0) {
                // A folder replaced by a link or removed meanwhile is simply gone.
                if (errno != ENOENT && errno != ELOOP && errno != ENOTDIR) go = reportError(depth, errno);
                continue;
            }
            std::uint64_t childDevice = descend[k].second;
            if (childDevice == ~std::uint64_t(0)) {
                struct stat st {};
                childDevice = fstat(child, &st) == 0 ? st.st_dev : device;
            }
            if (childDevice != device && options_.skipPseudoFileSystems &&
                (isPseudoFileSystem(child) || isSystemMountPath(path))) {
                close(child);
                continue;
            }
            go = walkFolder(child, depth + 1, childDevice);
        }
        path.resize(base);
        closedir(dir);
        if (go && options_.postOrder && depth > 1) {
            WalkEntry leave;
            leave.visit = WalkVisit::Leave;
            leave.path = &path;
            leave.nameOffset = path.find_last_of('/') + 1;
            leave.depth = depth - 1;
            leave.kind = FileKind::Directory;
            go = callback_(leave) != WalkAction::Stop;
        }
        return go;
    }

    void setPath(std::size_t base, bool atRoot, const std::string& name) {
        path.resize(base);
        if (!atRoot) path += '/';
        path += name;
    }

    bool reportError(int depth, int err) {
        WalkEntry entry;
        entry.visit = WalkVisit::Error;
        entry.path = &path;
        entry.nameOffset = path.find_last_of('/') + 1;
        entry.depth = depth;
        entry.kind = FileKind::Directory;
        entry.error = std::error_code(err, std::generic_category());
        return callback_(entry) != WalkAction::Stop;
    }

    const WalkOptions& options_;
    const WalkCallback& callback_;
};

} // namespace

bool isPseudoFileSystem(int fd) {
    struct statfs sfs {};
    if (fstatfs(fd, &sfs) != 0) return false;
    auto magic = static_cast<unsigned long>(sfs.f_type) & 0xffffffffUL;
    return std::find(std::begin(kPseudoMagics), std::end(kPseudoMagics), magic) != std::end(kPseudoMagics);
}

WalkResult walk(const std::string& root, const WalkOptions& options, const WalkCallback& callback,
                std::error_code* rootError) {
    int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (rootError) *rootError = std::error_code(errno, std::generic_category());
        return WalkResult::RootError;
    }
    struct stat st {};
    fstat(fd, &st);
    Walker walker(options, callback);
    walker.path = root;
    while (walker.path.size() > 1 && walker.path.back() == '/')
        walker.path.pop_back();
    return walker.run(fd, st.st_dev) ? WalkResult::Completed : WalkResult::Stopped;
}

} // namespace platform
