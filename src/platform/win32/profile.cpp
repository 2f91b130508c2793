// WIN.INI through the system's profile-string calls. $ORV_WIN_INI names another
// file read and written through the same calls (the private-profile forms), so
// tests never touch the machine's WIN.INI. (Windows keeps the [windows] keys of
// any file named win.ini in the user's registry; the calls find them there.)
#include "platform/profile.h"

#include "platform/win32/nt_calls.h"

#include <cstdlib>

namespace platform {

using win32::fromWide;
using win32::toWide;

namespace {

// The private file in use, or empty for the system's WIN.INI.
std::wstring privateFile() {
    const wchar_t* file = _wgetenv(L"ORV_WIN_INI");
    return file && *file ? std::wstring(file) : std::wstring();
}

// What the calls return for a key that is not there: no line of WIN.INI can hold it.
constexpr const wchar_t* kAbsent = L"\x01\x02orv-absent\x02\x01";

std::optional<std::wstring> read(const std::wstring& section, const std::wstring& key) {
    const std::wstring file = privateFile();
    std::wstring buffer(1024, L'\0');
    for (;;) {
        DWORD n = file.empty()
                      ? GetProfileStringW(section.c_str(), key.c_str(), kAbsent, buffer.data(),
                                          static_cast<DWORD>(buffer.size()))
                      : GetPrivateProfileStringW(section.c_str(), key.c_str(), kAbsent, buffer.data(),
                                                 static_cast<DWORD>(buffer.size()), file.c_str());
        // A value that filled the buffer may have been cut: read again with more room.
        if (n + 1 >= buffer.size() && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 4);
            continue;
        }
        buffer.resize(n);
        if (buffer == kAbsent) return std::nullopt;
        return buffer;
    }
}

bool write(const std::wstring& section, const std::wstring& key, const wchar_t* value) {
    const std::wstring file = privateFile();
    return file.empty() ? WriteProfileStringW(section.c_str(), key.c_str(), value)
                        : WritePrivateProfileStringW(section.c_str(), key.c_str(), value, file.c_str());
}

} // namespace

std::filesystem::path winIniPath() {
    std::wstring file = privateFile();
    if (!file.empty()) return file;
    wchar_t folder[MAX_PATH + 1];
    UINT n = GetWindowsDirectoryW(folder, MAX_PATH + 1);
    return std::filesystem::path(std::wstring(folder, n > MAX_PATH ? 0 : n)) / L"win.ini";
}

std::optional<std::string> readProfileString(std::string_view section, std::string_view key) {
    auto value = read(toWide(section), toWide(key));
    if (!value) return std::nullopt;
    return fromWide(*value);
}

bool writeProfileString(std::string_view section, std::string_view key, std::string_view value) {
    const std::wstring wsection = toWide(section), wkey = toWide(key), wvalue = toWide(value);
    if (read(wsection, wkey) == std::optional<std::wstring>(wvalue)) return true;
    return write(wsection, wkey, wvalue.c_str());
}

bool deleteProfileKey(std::string_view section, std::string_view key) {
    const std::wstring wsection = toWide(section), wkey = toWide(key);
    if (!read(wsection, wkey)) return true;
    // The calls remove one line per call: a hand-edited file may repeat the key.
    for (int i = 0; i < 64 && read(wsection, wkey); ++i)
        if (!write(wsection, wkey, nullptr)) return false;
    return !read(wsection, wkey);
}

void flushProfile() {
    // The system keeps WIN.INI cached: three nulls write its copy out.
    const std::wstring file = privateFile();
    if (file.empty())
        WriteProfileStringW(nullptr, nullptr, nullptr);
    else
        WritePrivateProfileStringW(nullptr, nullptr, nullptr, file.c_str());
}

} // namespace platform
