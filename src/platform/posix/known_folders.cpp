/*
 * Maps each KnownFolder to a path from environment variables, XDG base folders and the home
 * folder, with fixed fallbacks. An empty variable counts as unset, and every case except
 * SystemDrive goes through clean, so no result ends in a slash.
 */
#include "platform/known_folders.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace platform {
namespace fs = std::filesystem;

namespace {

std::string env(const char* name) {
    const char* value = std::getenv(name);
    // An empty value is treated the same as an unset one.
    return value && *value ? std::string(value) : std::string();
}

fs::path home() {
    std::string h = env("HOME");
    if (!h.empty()) return h;
    // When HOME is unset or empty, the home folder comes from the password database entry for the
    // real user.
    if (passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return {};
}

// An XDG base folder: the variable when it holds an absolute path, else home + fallback.
fs::path xdg(const char* variable, const char* fallback) {
    std::string value = env(variable);
    // A relative value is ignored, and the home-based fallback is used instead.
    if (!value.empty() && value.front() == '/') return value;
    fs::path h = home();
    // Without a home folder the result is empty rather than a relative path such as ".config".
    return h.empty() ? fs::path() : h / fallback;
}

fs::path clean(fs::path p) {
    // For example, "/home/a/./b/" normalises to "/home/a/b/", and the loop then drops the trailing
    // slash; "/" is kept.
    std::string s = p.lexically_normal().string();
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

} // namespace

fs::path knownFolder(KnownFolder which) {
    switch (which) {
    case KnownFolder::DataRoot: {
        std::string root = env("ORV_DATA_ROOT");
        // ORV_DATA_ROOT is used as given, without the absolute-path test xdg applies.
        return clean(root.empty() ? xdg("XDG_DATA_HOME", ".local/share") : fs::path(root));
    }
    case KnownFolder::Profile:
        return clean(home());
    case KnownFolder::RoamingAppData:
        return clean(xdg("XDG_CONFIG_HOME", ".config"));
    case KnownFolder::LocalAppData:
        return clean(xdg("XDG_DATA_HOME", ".local/share"));
    case KnownFolder::Cache:
        return clean(xdg("XDG_CACHE_HOME", ".cache"));
    case KnownFolder::Temp: {
        std::string t = env("TMPDIR");
        return clean(t.empty() ? fs::path("/tmp") : fs::path(t));
    }
    case KnownFolder::UserStartup:
        return clean(xdg("XDG_CONFIG_HOME", ".config") / "autostart");
    case KnownFolder::CommonStartup: {
        std::string c = env("ORV_COMMON_AUTOSTART");
        return clean(c.empty() ? fs::path("/etc/xdg/autostart") : fs::path(c));
    }
    case KnownFolder::RegistryStore: {
        std::string r = env("ORV_REGISTRY_DIR");
        return clean(r.empty() ? xdg("XDG_CONFIG_HOME", ".config") / "verlane" : fs::path(r));
    }
    case KnownFolder::SystemDrive:
        return "/";
    }
    // Reached only for a value outside the enumeration, and the result is an empty path.
    return {};
}

} // namespace platform
