/*
 * Runs the shell's delete and decides which folders a permanent delete refuses. shellDelete first
 * expands every path into items. A trailing "*" or "*.*" can become its folder's entries in sorted
 * order. It then calls the progress callback before each item and trashes or deletes that item
 * according to allowUndo. Listing and item failures are gathered in order without stopping the
 * run; only the callback stops it. protectedFolderReason resolves a path and says whether it is
 * the root folder or holds the home or data folder.
 */
#include "platform/file_ops.h"

#include "platform/file_info.h"
#include "platform/file_ops_backend.h"
#include "platform/folder_reader.h"
#include "platform/known_folders.h"
#include "platform/paths.h"

#include <algorithm>
#include <filesystem>
#include <utility>

namespace platform {

namespace {

bool isWildcard(std::string_view name) {
    return name == "*.*" || name == "*";
}

// Adds the entries a path stands for to items; false (with failure) when a
// wildcard's folder cannot be listed.
Status expand(const std::string& path, const DeleteFlags& flags, std::vector<std::string>& items) {
    if (!flags.expandWildcards || !isWildcard(fileNamePart(path))) {
        items.push_back(path);
        return {};
    }
    std::string folder = folderPart(path);
    // A wildcard with no folder part adds no items and fails, instead of listing some implied
    // folder.
    if (folder.empty())
        return Failure{std::make_error_code(std::errc::not_a_directory), "cannot list the folder " + folder,
                       path};
    auto listed = listDirectory(folder);
    if (!listed)
        return Failure{listed.failure().code,
                       "cannot list the folder " + folder + ": " + listed.failure().code.message(), path};
    std::vector<DirEntry>& entries = *listed;
    // A stable order makes partial failures reproducible.
    std::sort(entries.begin(), entries.end(),
              [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    for (const DirEntry& entry : entries) {
        // Entries come from lstat, so a symlink to a folder has kind Symlink and is kept even with
        // filesOnly.
        if (flags.filesOnly && entry.details.kind == FileKind::Directory) continue;
        items.push_back(joinPath(folder, entry.name));
    }
    return {};
}

} // namespace

FileOpResult shellDelete(const std::vector<std::string>& paths, const DeleteFlags& flags,
                         const FileOpProgress& progress) {
    FileOpResult result;
    if (paths.empty()) {
        result.failures.push_back(
            {std::make_error_code(std::errc::invalid_argument), "no files were given to delete", ""});
        return result;
    }
    std::vector<std::string> items;
    items.reserve(paths.size());
    for (const std::string& path : paths) {
        // A failed expansion is recorded and the remaining paths still run; its items are missing
        // from itemCount.
        if (Status listed = expand(path, flags, items); !listed) result.failures.push_back(listed.failure());
    }
    result.itemCount = items.size();
    for (std::size_t i = 0; i < items.size(); ++i) {
        // index counts expanded items, for example 0 of 3 first. A false answer stops before this
        // item is touched.
        if (progress && !progress(i, items.size(), items[i])) {
            result.aborted = true;
            break;
        }
        Status done = flags.allowUndo ? moveToTrash(items[i]) : deletePermanently(items[i]);
        if (done)
            ++result.handledCount;
        else
            result.failures.push_back(done.failure());
    }
    // A listing failure can leave handledCount equal to itemCount, so the empty-failures test is
    // what catches it.
    result.succeeded = !result.aborted && result.failures.empty() && result.handledCount == result.itemCount;
    return result;
}

const char* backend::protectedFolderReason(const std::string& item) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path real = fs::weakly_canonical(pathFromUtf8(item), ec);
    // A path that cannot be resolved gets no reason here.
    if (ec) return nullptr;
    if (real == real.root_path()) return "is the root folder and is never deleted";
    const std::pair<KnownFolder, const char*> kept[] = {
        {KnownFolder::Profile, "is or holds the home folder and is never deleted"},
        {KnownFolder::DataRoot, "is or holds the program's data folder and is never deleted"},
    };
    for (const auto& [which, reason] : kept) {
        fs::path folder = fs::weakly_canonical(knownFolder(which), ec);
        if (ec || folder.empty()) continue;
        // This compares real's components with the kept folder's. Reaching real's end means real
        // is that folder or an ancestor, for example "/home" against "/home/user".
        auto [end, inner] = std::mismatch(
            real.begin(), real.end(), folder.begin(), folder.end(),
            [](const fs::path& a, const fs::path& b) { return samePathText(utf8Of(a), utf8Of(b)); });
        if (end == real.end()) return reason;
    }
    return nullptr;
}

} // namespace platform
