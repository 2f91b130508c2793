/*
 * Walks a folder tree depth first, reporting each item to a callback that can stop the walk, skip
 * a folder or let it be entered. walk() opens the root and hands it to a Walker. walkFolder lists
 * one folder, reports all its items, then recurses into the folders chosen for descent, so
 * siblings are reported before any of their contents. Walker keeps one path string that each level
 * extends with an item's name and cuts back to its own length. Every entry points at that string,
 * so an entry's path is valid only during the callback.
 */
#include "platform/walker.h"
#include "platform/posix/fd_calls.h"

#include "platform/folder_reader.h"

#include <algorithm>
#include <cerrno>
#include <sys/vfs.h>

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

class Walker {
public:
    Walker(const WalkOptions& options, const WalkCallback& callback)
        : options_(options), callback_(callback) {}

    // Returns false when the walk must stop.
    bool walkFolder(FolderReader& folder, int depth) {
        std::vector<FolderItem> items;
        std::error_code readError;
        // A failed listing is reported as an error on this folder, at the depth its own entry had.
        // When the callback lets the walk go on, whatever readAll left in items is still walked.
        bool go = folder.readAll(items, readError) || reportError(depth - 1, readError);
        if (options_.sorted)
            std::sort(items.begin(), items.end(),
                      [](const FolderItem& a, const FolderItem& b) { return a.name < b.name; });

        const std::size_t base = path.size();
        // After walk() trims the root, only "/" ends in a separator, so its children become "/etc"
        // rather than "//etc".
        const bool atRoot = base == 1 && path[0] == '/';
        std::vector<std::size_t> descend;
        for (std::size_t i = 0; go && i < items.size(); ++i) {
            FolderItem& item = items[i];
            setPath(base, atRoot, item.name);
            WalkEntry entry;
            entry.path = &path;
            // For base "/home" (5 chars) the name starts at 6; for "/" it starts at 1.
            entry.nameOffset = atRoot ? 1 : base + 1;
            entry.depth = depth;
            entry.kind = item.kind;
            entry.folder = &folder;
            FileDetails details;
            // Details are fetched when asked for, or when the listing could not tell the kind. The
            // item's kind is updated too, so the descent check below uses the fetched kind.
            if (options_.details || item.kind == FileKind::Unknown) {
                std::error_code ec;
                if (auto d = folder.details(item.name, ec, options_.creationTime)) {
                    details = *d;
                    entry.kind = item.kind = d->kind;
                    if (options_.details) entry.details = &details;
                } else if (ec == std::errc::no_such_file_or_directory) {
                    continue; // vanished since the listing
                } else {
                    // The entry is still reported, with its error set and no details.
                    entry.error = ec;
                }
            }
            WalkAction action = callback_(entry);
            if (action == WalkAction::Stop)
                go = false;
            else if (item.kind == FileKind::Directory && action == WalkAction::Continue &&
                     (options_.maxDepth < 0 || depth < options_.maxDepth))
                descend.push_back(i);
        }

        for (std::size_t k = 0; go && k < descend.size(); ++k) {
            setPath(base, atRoot, items[descend[k]].name);
            FolderReader child;
            std::error_code ec;
            // A false return without an error code skips the folder without any report.
            if (child.openChild(folder, items[descend[k]].name, path, ec, !options_.skipPseudoFileSystems)) {
                // A folder on another device was already reported as an entry but is not entered.
                if (!options_.oneFileSystem || child.device() == folder.device())
                    go = walkFolder(child, depth + 1);
            } else if (ec)
                go = reportError(depth, ec);
        }
        // Cuts back to this folder's own path, for the leave entry and for the caller's next
        // sibling.
        path.resize(base);
        // The root, at depth 1, gets no leave entry; a folder walked at depth d is left at depth
        // d-1, the depth of its own entry.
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

    std::string path;

private:
    // Cuts the path to the folder's length, then appends the item's name, so every item reuses the
    // same buffer.
    void setPath(std::size_t base, bool atRoot, const std::string& name) {
        path.resize(base);
        if (!atRoot) path += '/';
        path += name;
    }

    bool reportError(int depth, std::error_code error) {
        WalkEntry entry;
        entry.visit = WalkVisit::Error;
        entry.path = &path;
        entry.nameOffset = path.find_last_of('/') + 1;
        entry.depth = depth;
        entry.kind = FileKind::Directory;
        entry.error = error;
        return callback_(entry) != WalkAction::Stop;
    }

    // Held by reference, so a Walker must not outlive the options and callback passed to walk().
    const WalkOptions& options_;
    const WalkCallback& callback_;
};

} // namespace

std::optional<FileDetails> WalkEntry::readDetails(std::error_code& error, bool creationTime) const {
    // An entry whose folder pointer is null gets bad_file_descriptor instead of details.
    if (!folder) {
        error = std::make_error_code(std::errc::bad_file_descriptor);
        return std::nullopt;
    }
    return folder->details(std::string(name()), error, creationTime);
}

bool isPseudoFileSystem(int fd) {
    struct statfs sfs {};
    // A failing fstatfs counts as not pseudo, so that folder is walked.
    if (fstatfs(fd, &sfs) != 0) return false;
    // f_type may be signed, so a magic such as 0xcafe4a11 could widen with high bits set; keeping
    // the low 32 bits makes it match the table.
    auto magic = static_cast<unsigned long>(sfs.f_type) & 0xffffffffUL;
    return std::find(std::begin(kPseudoMagics), std::end(kPseudoMagics), magic) != std::end(kPseudoMagics);
}

WalkResult walk(const std::string& root, const WalkOptions& options, const WalkCallback& callback,
                std::error_code* rootError) {
    FolderReader folder;
    std::error_code ec;
    if (!folder.open(root, ec)) {
        if (rootError) *rootError = ec;
        return WalkResult::RootError;
    }
    Walker walker(options, callback);
    // Trailing slashes go except on "/", so "/tmp//" becomes "/tmp" and "/" stays as it is.
    walker.path = root;
    while (walker.path.size() > 1 && walker.path.back() == '/')
        walker.path.pop_back();
    // The root itself is not reported; its items come at depth 1.
    return walker.walkFolder(folder, 1) ? WalkResult::Completed : WalkResult::Stopped;
}

} // namespace platform
