#pragma once
// The Windows folders the junk rules name beyond the known folders of
// known_folders.h. Linux has none of them: every field is empty there.
#include <string>

namespace platform {

struct ShellFolders {
    std::string recent;        // the user's recent items
    std::string internetCache; // Internet Explorer's cache
    std::string history;       // the Internet history
    std::string cookies;       // the Internet cookies
    std::string windows;       // the Windows folder
    std::string commonAppData; // application data of all users
    std::string commonFiles;   // HKLM ...\CurrentVersion "CommonFilesDir"
};

// Each path without a trailing separator; a folder that cannot be worked out is empty.
ShellFolders shellFolders();

} // namespace platform
