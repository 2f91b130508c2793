/*
 * Windows side of the test support's system services. The profile and temporary-folder variables
 * are pointed into the sandbox, and the registry and WIN.INI stores are redirected through two
 * variables naming a key and a file per sandbox; removeSystemStores later deletes that key. Shell
 * commands run through _popen, and links are made with CreateSymbolicLinkW and then checked on
 * disk, because a reported success does not prove that a link exists.
 */
#include "support/system.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <stdexcept>

namespace orvtest {

void setEnvironment(const std::string& name, const std::string& value) {
    _putenv_s(name.c_str(), value.c_str());
}

void unsetEnvironment(const std::string& name) {
    // An empty value removes the variable.
    _putenv_s(name.c_str(), "");
}

std::filesystem::path makeUniqueFolder(const std::filesystem::path& parent, const std::string& prefix) {
    // The array also holds the terminating NUL, so sizeof letters - 1 keeps every index within the
    // 36 usable characters.
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device device;
    std::mt19937_64 random(device());
    // Up to 100 random eight-character names are tried. create_directory returns false when the
    // name already exists, so a clash only draws another name, and the function throws only after
    // all attempts fail.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = prefix;
        for (int i = 0; i < 8; ++i)
            name += letters[random() % (sizeof letters - 1)];
        std::error_code ec;
        if (std::filesystem::create_directory(parent / name, ec)) return parent / name;
    }
    throw std::runtime_error("cannot create a folder in " + parent.string());
}

std::map<std::string, std::filesystem::path> systemFolderVariables(const std::filesystem::path& home,
                                                                   const std::filesystem::path& temp) {
    return {{"USERPROFILE", home},
            {"APPDATA", home / "AppData" / "Roaming"},
            {"LOCALAPPDATA", home / "AppData" / "Local"},
            {"TEMP", temp},
            {"TMP", temp}};
}

namespace {
// The key is named after the sandbox folder's last component, so sandboxes in folders with
// different names get separate keys under one parent key.
std::string sandboxKey(const std::filesystem::path& root) {
    return "Software\\VerlaneTest\\" + root.filename().string();
}
} // namespace

// The WIN.INI stand-in is not named win.ini: Windows maps every file of that name
// to the user's registry, whatever its folder.
std::map<std::string, std::string> systemStoreVariables(const std::filesystem::path& root) {
    // The file sits in the sandbox's registry folder, so it is removed together with the sandbox
    // folder.
    return {{"ORV_REGISTRY_KEY", sandboxKey(root)},
            {"ORV_WIN_INI", (root / "registry" / "sandbox-win.ini").string()}};
}

void removeSystemStores(const std::filesystem::path& root) {
    // Deletes this sandbox's key with all its values and subkeys first, because the parent key can
    // only go once it has no subkeys.
    RegDeleteTreeA(HKEY_CURRENT_USER, sandboxKey(root).c_str());
    // The parent goes once no other sandbox uses it.
    RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\VerlaneTest");
}

FILE* openShellPipe(const std::string& command) {
    // Binary mode passes the command's output bytes through without translating line ends.
    return _popen(command.c_str(), "rb");
}

int closeShellPipe(FILE* pipe) {
    return _pclose(pipe);
}

void makeSymlink(const std::filesystem::path& target, const std::filesystem::path& link) {
    // MinGW's std::filesystem has no create_symlink for Windows.
    std::filesystem::path resolved = target.is_absolute() ? target : link.parent_path() / target;
    std::error_code ec;
    DWORD flags = SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
    // The directory flag is needed when the target is a folder. A relative target is resolved
    // against the link's folder only for this test; the link itself stores the target as given.
    if (std::filesystem::is_directory(resolved, ec)) flags |= SYMBOLIC_LINK_FLAG_DIRECTORY;
    std::wstring to = std::filesystem::path(target).make_preferred().wstring();
    std::wstring at = std::filesystem::path(link).make_preferred().wstring();
    if (!CreateSymbolicLinkW(at.c_str(), to.c_str(), flags))
        throw std::filesystem::filesystem_error(
            "cannot make the link", link, target,
            std::error_code(static_cast<int>(GetLastError()), std::system_category()));
    // Confirms that a reparse point now exists at the link's path before returning.
    DWORD made = GetFileAttributesW(at.c_str());
    if (made == INVALID_FILE_ATTRIBUTES || !(made & FILE_ATTRIBUTE_REPARSE_POINT))
        throw std::runtime_error("the system said it made the link " + link.string() +
                                 ", but there is no link there (Wine makes no symbolic links)");
}

std::string findToolCommand(const std::string& name) {
    // where exits with an error when nothing matches; both output streams are discarded, so only
    // the exit code counts.
    return "where " + name + " >NUL 2>&1";
}

// The tests give peers POSIX shell command lines, and Wine's "where" answers yes for any name.
std::string whyNoPeerTools() {
    return "peer tools are run through a POSIX shell, which Windows has not";
}

} // namespace orvtest
