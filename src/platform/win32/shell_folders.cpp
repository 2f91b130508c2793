/*
 * Collects the paths of several per-user and system shell folders as UTF-8 text without a trailing
 * separator. A lookup that fails leaves only its own field empty rather than failing the whole
 * call.
 */
#include "platform/shell_folders.h"

#include "platform/paths.h"
#include "platform/win32/nt_calls.h"

#include <shlobj.h>

namespace platform {

using win32::fromWide;

namespace {

std::string known(const KNOWNFOLDERID& id) {
    wchar_t* path = nullptr;
    std::string out;
    // SHGetKnownFolderPath allocates the string, so it is freed with CoTaskMemFree on every path,
    // including a failed call that left it null.
    if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path))) out = fromWide(path);
    CoTaskMemFree(path);
    return withoutTrailingSeparator(out);
}

std::string commonFilesDir() {
    wchar_t value[MAX_PATH + 1] = {};
    // RegGetValueW takes the buffer size in bytes, not characters; the extra character leaves room
    // for the terminator.
    DWORD size = sizeof value;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion", L"CommonFilesDir",
                     RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS)
        return {};
    return withoutTrailingSeparator(fromWide(value));
}

} // namespace

ShellFolders shellFolders() {
    ShellFolders f;
    f.recent = known(FOLDERID_Recent);
    f.internetCache = known(FOLDERID_InternetCache);
    f.history = known(FOLDERID_History);
    f.cookies = known(FOLDERID_Cookies);
    f.windows = known(FOLDERID_Windows);
    f.commonAppData = known(FOLDERID_ProgramData);
    f.commonFiles = commonFilesDir();
    return f;
}

} // namespace platform
