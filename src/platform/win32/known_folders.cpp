/*
 * Resolves each KnownFolder value to a directory path, preferring an environment variable when one
 * is set and otherwise asking the shell for its known folder. The two helpers `env` and
 * `shellFolder` feed `either`, and `knownFolder` passes nearly every result through `clean`. A
 * folder that cannot be resolved comes back as an empty path, not an error.
 */
#include "platform/known_folders.h"
#include "platform/win32/nt_calls.h"

#include <shlobj.h>

namespace platform {
namespace fs = std::filesystem;

namespace {

// A variable of the environment (the CRT's copy, which tests set); empty when unset.
std::wstring env(const wchar_t* name) {
    const wchar_t* value = _wgetenv(name);
    // A variable that is set but empty counts as unset, so `either` falls through to the shell
    // folder.
    return value && *value ? std::wstring(value) : std::wstring();
}

fs::path shellFolder(const KNOWNFOLDERID& id) {
    wchar_t* path = nullptr;
    fs::path out;
    if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path))) out = path;
    // SHGetKnownFolderPath allocates the string even on some failures, so it is freed on every
    // path; CoTaskMemFree accepts null.
    CoTaskMemFree(path);
    return out;
}

// The environment's value when set (how tests sandbox these), else the shell's folder.
fs::path either(const wchar_t* variable, const KNOWNFOLDERID& id) {
    std::wstring value = env(variable);
    return value.empty() ? shellFolder(id) : fs::path(value);
}

fs::path clean(fs::path p) {
    // An empty path stays empty, so callers can still test for an unresolved folder.
    if (p.empty()) return p;
    p = p.lexically_normal();
    std::wstring s = p.wstring();
    // The limit of three keeps a drive root whole: "C:\Users\x\" becomes "C:\Users\x", but "C:\"
    // stays "C:\".
    while (s.size() > 3 && (s.back() == L'\\' || s.back() == L'/'))
        s.pop_back();
    return s;
}

fs::path roaming() {
    return either(L"APPDATA", FOLDERID_RoamingAppData);
}

} // namespace

fs::path knownFolder(KnownFolder which) {
    switch (which) {
    case KnownFolder::DataRoot:
        return clean(either(L"ORV_DATA_ROOT", FOLDERID_ProgramData));
    case KnownFolder::Profile:
        return clean(either(L"USERPROFILE", FOLDERID_Profile));
    case KnownFolder::RoamingAppData:
        return clean(roaming());
    case KnownFolder::LocalAppData:
    case KnownFolder::Cache:
        return clean(either(L"LOCALAPPDATA", FOLDERID_LocalAppData));
    case KnownFolder::Temp: {
        wchar_t buffer[MAX_PATH + 2];
        DWORD n = GetTempPathW(MAX_PATH + 2, buffer);
        // A zero length from GetTempPathW means failure and gives an empty path.
        return clean(n ? fs::path(std::wstring(buffer, n)) : fs::path());
    }
    case KnownFolder::UserStartup: {
        fs::path r = roaming();
        // Without this check an unset roaming folder would yield the relative path
        // "Microsoft\Windows\...".
        return clean(r.empty() ? r
                               : r / L"Microsoft" / L"Windows" / L"Start Menu" / L"Programs" / L"Startup");
    }
    case KnownFolder::CommonStartup:
        return clean(either(L"ORV_COMMON_AUTOSTART", FOLDERID_CommonStartup));
    case KnownFolder::RegistryStore: {
        std::wstring r = env(L"ORV_REGISTRY_DIR");
        return clean(r.empty() ? roaming() / L"verlane" : fs::path(r));
    }
    case KnownFolder::SystemDrive: {
        std::wstring drive = env(L"SystemDrive");
        // SystemDrive holds only a drive such as "C:", so a backslash is appended to name its
        // root; this result skips `clean`.
        return fs::path((drive.empty() ? std::wstring(L"C:") : drive) + L"\\");
    }
    }
    return {};
}

} // namespace platform
