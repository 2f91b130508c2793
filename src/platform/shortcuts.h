#pragma once
// What a shortcut points to: symlinks, freedesktop .desktop launchers, .url
// internet shortcuts and Windows .lnk shell links. Readers take any bytes;
// a malformed shortcut is reported, never trusted.
#include <string>
#include <string_view>

namespace platform {

struct ShortcutInfo {
    enum class Kind {
        None,    // not a shortcut we know
        Symlink, // a symbolic link
        Desktop, // a .desktop launcher (Exec=, or URL= for Type=Link)
        Url,     // a .url internet shortcut
        Lnk,     // a Windows shell link
    };
    enum class Status {
        NotShortcut, // a plain file or folder, or missing
        Loaded,      // read; target holds where it points
        Broken,      // read, but what it points to is missing here (dangling symlink, program not installed)
        Unreadable,  // a shortcut file that cannot be read or makes no sense (no URL=, no Exec=, bad .lnk)
    };
    Kind kind = Kind::None;
    Status status = Status::NotShortcut;
    std::string target;     // path or web address; a .lnk keeps its Windows path ("C:\Program Files\x.exe")
    std::string arguments;  // command-line arguments, when the kind has them
    std::string workingDir; // start-in folder, when the kind has one
};

// Reads the shortcut at path: a symlink by its link, other files by extension
// (".desktop", ".url", ".lnk", any case). Never follows more than the one link.
ShortcutInfo readShortcut(const std::string& path);

// The readers of the three file formats on their bytes, for callers that
// already hold them. The .desktop reader leaves a bare program name as it is.
ShortcutInfo parseDesktopEntry(std::string_view text);
ShortcutInfo parseInternetShortcut(std::string_view text);
ShortcutInfo parseShellLink(std::string_view bytes);

// The full path of an executable found in $PATH (a name with "/" is checked as
// it is); empty when there is none.
std::string findProgram(std::string_view name);

} // namespace platform
