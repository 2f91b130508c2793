#include "startup/startup_files.h"

#include "platform/atomic_file.h"
#include "platform/file_info.h"
#include "platform/item_action.h"
#include "platform/paths.h"

namespace startup {

std::optional<std::string> readStartupFile(const std::filesystem::path& path) {
    std::error_code ec;
    auto details = platform::fileDetails(path, ec, true);
    if (!details || details->kind != platform::FileKind::Regular || details->size > kLargestStartupFile)
        return std::nullopt;
    std::string text;
    if (!platform::readWholeFile(path, text, ec)) return std::nullopt;
    return text;
}

bool entryExists(const std::filesystem::path& path) {
    std::error_code ec;
    return platform::fileDetails(path, ec, false).has_value();
}

std::string freeName(const std::filesystem::path& folder, const std::string& name) {
    if (!entryExists(folder / name)) return name;
    std::string ext = platform::extensionPart(name);
    std::string stem = name.substr(0, name.size() - ext.size());
    for (int n = 2;; ++n) {
        std::string candidate = stem + " (" + std::to_string(n) + ")" + ext;
        if (!entryExists(folder / candidate)) return candidate;
    }
}

std::optional<unsigned> fileMode(const std::filesystem::path& path) {
    platform::FileError error;
    platform::File file = platform::File::open(path.string(), platform::OpenMode::ReadNamed, error);
    platform::FileStatus status;
    if (!file || !file.status(status, error)) return std::nullopt;
    return status.permissions & 07777;
}

platform::Directory openPlace(const std::filesystem::path& folder, bool create, bool followLast,
                              std::string& message) {
    platform::FileError error;
    platform::Directory parent = platform::Directory::open(folder.parent_path().string(), error, true);
    platform::Directory place;
    if (!parent && create) {
        // A new account may not have ~/.config yet: made from the nearest folder that exists.
        std::filesystem::path base = folder.parent_path();
        std::error_code ec;
        while (base.has_relative_path() && !std::filesystem::is_directory(base, ec))
            base = base.parent_path();
        platform::Directory from = platform::Directory::open(base.string(), error, true);
        if (from)
            place = platform::openFolderChain(from, folder.lexically_relative(base).string(), true, error);
    } else if (parent) {
        std::string name = folder.filename().string();
        auto details = parent.details(name, error);
        if (followLast && details && details->kind == platform::FileKind::Symlink)
            place = platform::Directory::open(folder.string(), error, true);
        else
            place = platform::openFolderChain(parent, name, create, error);
    }
    if (!place) message = "Cannot open the folder " + folder.string() + ": " + error.message;
    return place;
}

std::string failureText(const platform::FileOpFailure& failure) {
    return failure.path + " " + failure.reason;
}

} // namespace startup
