/*
 * File helpers for startup places: reading a startup file with bounds, testing whether a path
 * exists, picking a free name, reading permission bits, and opening a folder. openPlace opens the
 * parent folder first and works from that handle. When the parent is missing and create is set, it
 * climbs to the nearest existing ancestor and builds the chain from there. Failures carry the
 * folder in both message and path, and failureText joins the two.
 */
#include "startup/startup_files.h"

#include "platform/atomic_file.h"
#include "platform/file_info.h"
#include "platform/item_action.h"
#include "platform/paths.h"

namespace startup {

std::optional<std::string> readStartupFile(const std::filesystem::path& path) {
    auto details = platform::fileDetails(path, true);
    // Kind and size are checked before reading, so folders, devices and files over 1 << 20 bytes
    // are never read.
    if (!details || details->kind != platform::FileKind::Regular || details->size > kLargestStartupFile)
        return std::nullopt;
    auto text = platform::readWholeFile(path);
    if (!text) return std::nullopt;
    return std::move(*text);
}

bool entryExists(const std::filesystem::path& path) {
    return platform::fileDetails(path, false).ok();
}

std::string freeName(const std::filesystem::path& folder, const std::string& name) {
    if (!entryExists(folder / platform::pathFromUtf8(name))) return name;
    std::string ext = platform::extensionPart(name);
    // For example, "foo.desktop" taken gives "foo (2).desktop", then "foo (3).desktop", stopping
    // at the first free name.
    std::string stem = name.substr(0, name.size() - ext.size());
    for (int n = 2;; ++n) {
        std::string candidate = stem + " (" + std::to_string(n) + ")" + ext;
        if (!entryExists(folder / platform::pathFromUtf8(candidate))) return candidate;
    }
}

std::optional<unsigned> fileMode(const std::filesystem::path& path) {
    auto file = platform::File::open(platform::utf8Of(path), platform::OpenMode::ReadNamed);
    if (!file) return std::nullopt;
    auto status = file->status();
    if (!status) return std::nullopt;
    // The mask keeps the permission, setuid, setgid and sticky bits and drops the file-type bits.
    return status->permissions & 07777;
}

platform::Result<platform::Directory> openPlace(const std::filesystem::path& folder, bool create,
                                                bool followLast) {
    auto parent = platform::Directory::open(platform::utf8Of(folder.parent_path()), true);
    // If the parent failed and create is false, this failure is what gets reported.
    platform::Result<platform::Directory> place = parent.ok() ? platform::Failure() : parent.failure();
    if (!parent && create) {
        // A new account may not have ~/.config yet: made from the nearest folder that exists.
        std::filesystem::path base = folder.parent_path();
        std::error_code ec;
        // The loop stops at the root, whose path has no relative part; errors count as "not a
        // folder".
        while (base.has_relative_path() && !std::filesystem::is_directory(base, ec))
            base = base.parent_path();
        auto from = platform::Directory::open(platform::utf8Of(base), true);
        place =
            from ? platform::openFolderChain(*from, platform::utf8Of(folder.lexically_relative(base)), true)
                 : from.failure();
    } else if (parent) {
        std::string name = platform::utf8Of(folder.filename());
        auto details = parent->details(name);
        // With followLast, a link as the last component is opened by its full path. Otherwise
        // openFolderChain works from the parent handle, which refuses a link there.
        if (followLast && details && details->kind == platform::FileKind::Symlink)
            place = platform::Directory::open(platform::utf8Of(folder), true);
        else
            place = platform::openFolderChain(*parent, name, create);
    }
    if (!place)
        return platform::Failure(place.failure().code,
                                 "Cannot open the folder " + platform::utf8Of(folder) + ": " +
                                     place.failure().message,
                                 platform::utf8Of(folder));
    return place;
}

std::string failureText(const platform::Failure& failure) {
    // Path "/a/b" with message "is read-only" gives "/a/b is read-only".
    return failure.path + " " + failure.message;
}

} // namespace startup
