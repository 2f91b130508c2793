// Shortcuts on disk: symlinks by their link, the shortcut files by extension.
#include "platform/shortcuts.h"
#include "platform/atomic_file.h"
#include "platform/ini_document.h"
#include "platform/paths.h"

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace fs = std::filesystem;

namespace {

// Shortcut files are a few KiB; anything far larger is not one.
constexpr off_t kLargestShortcut = 1 << 20;

// Only A to Z are lowered, and bytes of other characters pass through unchanged.
std::string lowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// stat follows symlinks, and access checks execute permission for the process's real user and
// group ids.
bool isExecutableFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

ShortcutInfo readSymlink(const std::string& path) {
    ShortcutInfo info;
    info.kind = ShortcutInfo::Kind::Symlink;
    std::error_code ec;
    fs::path link = fs::read_symlink(path, ec);
    if (ec) {
        info.status = ShortcutInfo::Status::Unreadable;
        return info;
    }
    // A relative target is joined to the link's folder and normalised lexically, so "/a/b/l"
    // pointing to "../c" gives "/a/c".
    if (link.is_relative()) link = fs::path(path).parent_path() / link;
    info.target = link.lexically_normal().string();
    struct stat st {};
    // Broken means the link reads but its target cannot be reached by stat.
    info.status = stat(path.c_str(), &st) == 0 ? ShortcutInfo::Status::Loaded : ShortcutInfo::Status::Broken;
    return info;
}

} // namespace

std::string findProgram(std::string_view name) {
    if (name.empty()) return {};
    // A name with a slash is checked as given, even when it is relative, and is never searched for
    // in PATH.
    if (name.find('/') != std::string_view::npos)
        return isExecutableFile(std::string(name)) ? std::string(name) : std::string();
    const char* env = std::getenv("PATH");
    // An unset or empty PATH falls back to the standard list.
    std::string_view dirs = env && *env ? env : "/usr/local/bin:/usr/bin:/bin";
    while (!dirs.empty()) {
        std::string_view dir = dirs.substr(0, dirs.find(':'));
        // std::min covers the last entry, where find returned npos and dir.size() + 1 would exceed
        // what is left.
        dirs.remove_prefix(std::min(dirs.size(), dir.size() + 1));
        // An empty entry means the current folder: never trusted for a program.
        if (dir.empty() || dir.front() != '/') continue;
        std::string candidate = joinPath(dir, name);
        if (isExecutableFile(candidate)) return candidate;
    }
    return {};
}

ShortcutInfo readShortcut(const std::string& path) {
    struct stat st {};
    // lstat looks at the entry itself, so a symlink is read as a link. A failed lstat gives a
    // default ShortcutInfo.
    if (lstat(path.c_str(), &st) != 0) return {};
    if (S_ISLNK(st.st_mode)) return readSymlink(path);
    // The extension is compared without regard to case, so ".DESKTOP" also counts as a desktop
    // entry.
    std::string ext = lowerAscii(extensionPart(path));
    ShortcutInfo::Kind kind = ext == ".desktop" ? ShortcutInfo::Kind::Desktop
                              : ext == ".url"   ? ShortcutInfo::Kind::Url
                              : ext == ".lnk"   ? ShortcutInfo::Kind::Lnk
                                                : ShortcutInfo::Kind::None;
    if (kind == ShortcutInfo::Kind::None || !S_ISREG(st.st_mode)) return {};

    ShortcutInfo unreadable;
    unreadable.kind = kind;
    unreadable.status = ShortcutInfo::Status::Unreadable;
    // Files over 1 MiB are reported as unreadable without being read.
    if (st.st_size > kLargestShortcut) return unreadable;
    auto read = readWholeFile(path);
    if (!read) return unreadable;
    const std::string& bytes = *read;

    if (kind == ShortcutInfo::Kind::Url) return parseInternetShortcut(bytes);
    if (kind == ShortcutInfo::Kind::Lnk)
        return parseShellLink(bytes); // a Windows path: nothing here to check it against
    ShortcutInfo info = parseDesktopEntry(bytes);
    // A Type=Link launcher holds a web address, not a program.
    bool isLink = IniDocument::parse(bytes).value("Desktop Entry", "Type") == "Link";
    // A loaded application launcher has its program looked up the way a shell would; the target
    // becomes the full path found, or the shortcut is marked Broken.
    if (info.status == ShortcutInfo::Status::Loaded && !isLink) {
        std::string program = findProgram(info.target);
        if (program.empty())
            info.status = ShortcutInfo::Status::Broken;
        else
            info.target = program;
    }
    return info;
}

} // namespace platform
