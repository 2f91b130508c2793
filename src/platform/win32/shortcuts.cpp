// Shortcuts on disk: links by their reparse data, shortcut files by extension.
#include "platform/shortcuts.h"
#include "platform/atomic_file.h"
#include "platform/file.h"
#include "platform/file_info.h"
#include "platform/paths.h"
#include "platform/win32/nt_calls.h"

#include <filesystem>

namespace platform {
namespace fs = std::filesystem;

namespace {

// Shortcut files are a few KiB; anything far larger is not one.
constexpr std::uint64_t kLargestShortcut = 1 << 20;

// Folds only ASCII capitals, so extension checks match forms such as .LNK or .Url without
// depending on the locale.
std::string lowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Reads a link's stored target through its parent folder. A relative target is resolved against
// the link's own folder. The status is Broken when nothing exists there, and Unreadable when the
// link itself cannot be read.
ShortcutInfo readLink(const std::string& path) {
    ShortcutInfo info;
    info.kind = ShortcutInfo::Kind::Symlink;
    // A bare file name has no folder part, so the current folder is opened instead.
    auto folder = Directory::open(folderPart(path).empty() ? "." : folderPart(path), true);
    auto target = folder ? folder->readSymlink(fileNamePart(path)) : Result<std::string>(folder.failure());
    if (!target) {
        info.status = ShortcutInfo::Status::Unreadable;
        return info;
    }
    fs::path link(win32::toWide(*target));
    if (link.is_relative()) link = pathFromUtf8(path).parent_path() / link;
    info.target = utf8Of(link);
    std::error_code ec;
    info.status = fs::exists(link, ec) ? ShortcutInfo::Status::Loaded : ShortcutInfo::Status::Broken;
    return info;
}

} // namespace

// Searches the standard program search path for name, with .exe appended when the name has none. A
// result too long for the buffer, or one naming a folder, gives an empty string.
std::string findProgram(std::string_view name) {
    if (name.empty()) return {};
    wchar_t found[MAX_PATH * 4];
    DWORD n = SearchPathW(nullptr, win32::toWide(name).c_str(), L".exe", MAX_PATH * 4, found, nullptr);
    if (n == 0 || n >= MAX_PATH * 4) return {};
    DWORD attributes = GetFileAttributesW(found);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return {};
    return win32::fromWide({found, n});
}

ShortcutInfo readShortcut(const std::string& path) {
    auto details = fileDetails(pathFromUtf8(path));
    if (!details) return {};
    // A link is read as a link whatever its extension; otherwise only a regular .url or .lnk file
    // counts, and anything else returns a default ShortcutInfo.
    if (details->kind == FileKind::Symlink) return readLink(path);
    std::string ext = lowerAscii(extensionPart(path));
    ShortcutInfo::Kind kind = ext == ".url"   ? ShortcutInfo::Kind::Url
                              : ext == ".lnk" ? ShortcutInfo::Kind::Lnk
                                              : ShortcutInfo::Kind::None;
    if (kind == ShortcutInfo::Kind::None || details->kind != FileKind::Regular) return {};
    ShortcutInfo unreadable;
    unreadable.kind = kind;
    unreadable.status = ShortcutInfo::Status::Unreadable;
    // Oversized or unreadable files keep their kind but are marked Unreadable instead of being
    // parsed.
    if (details->size > kLargestShortcut) return unreadable;
    auto bytes = readWholeFile(pathFromUtf8(path));
    if (!bytes) return unreadable;
    if (kind == ShortcutInfo::Kind::Url) return parseInternetShortcut(*bytes);
    ShortcutInfo info = parseShellLink(*bytes);
    // Only a .lnk target is checked on disk; a .url result is returned as parsed.
    if (info.status == ShortcutInfo::Status::Loaded && !info.target.empty() &&
        GetFileAttributesW(win32::toWide(info.target).c_str()) == INVALID_FILE_ATTRIBUTES)
        info.status = ShortcutInfo::Status::Broken;
    return info;
}

} // namespace platform
