/*
 * Works out where junk lives for the current user and finds the browsers' profiles.
 * JunkPlaces::fromEnvironment takes the user's folders from the platform's known folders and the
 * XDG settings. It accepts a temporary folder only when it is absolute and exists, and lets ORV_*
 * variables point the system folders elsewhere. It also fills the Windows folders when the shell
 * has any. The profile functions read a profiles.ini (Firefox, Thunderbird) or look for
 * Preferences files (Chromium browsers). They accept only folders that stay below their root or
 * the home folder.
 */
#include "junk/places.h"

#include "platform/atomic_file.h"
#include "platform/file_info.h"
#include "platform/ini_document.h"
#include "platform/known_folders.h"
#include "platform/paths.h"
#include "platform/shell_folders.h"
#include "shell/data_folders.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace junk {

namespace fs = std::filesystem;

namespace {

bool isFolder(const std::string& path) {
    auto details = platform::fileDetails(platform::pathFromUtf8(path), true);
    return details && details->kind == platform::FileKind::Directory;
}

// XDG_DESKTOP_DIR from user-dirs.dirs ("$HOME/Desktop" or an absolute path).
std::string desktopFolder(const std::string& home, const std::string& config) {
    // The text is searched for the first "XDG_DESKTOP_DIR=\"". Its 17 characters are skipped, and
    // the value runs to the next quote, or to the end when none follows.
    if (auto read = platform::readWholeFile(platform::pathFromUtf8(config) / "user-dirs.dirs")) {
        const std::string& text = *read;
        std::size_t at = text.find("XDG_DESKTOP_DIR=\"");
        if (at != std::string::npos) {
            at += 17;
            std::string value = text.substr(at, text.find('"', at) - at);
            // "$HOME/Schreibtisch" becomes home + "/Schreibtisch"; a value that is not absolute or
            // holds ".." falls back to ~/Desktop.
            if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
            if (!value.empty() && value.front() == '/' && value.find("..") == std::string::npos)
                return platform::withoutTrailingSeparator(value);
        }
    }
    return platform::joinPath(home, "Desktop");
}

// True when the relative path names something below its base: not absolute,
// no "..", and not the base itself (".", "./").
bool staysBelow(const std::string& relative) {
    // Examples: "abc.default" is below, while "./" (parts "." and ""), "a/../b" and "/x" are not.
    if (relative.empty() || relative.front() == '/') return false;
    bool named = false;
    for (const auto& part : platform::pathFromUtf8(relative)) {
        if (part == "..") return false;
        named = named || (part != "." && !part.empty());
    }
    return named;
}

bool isInside(const std::string& path, const std::string& folder) {
    // With the separator added, "/home/u" does not contain "/home/user2/x", and the folder itself
    // is not inside.
    std::string base = platform::withTrailingSeparator(folder);
    return path.size() > base.size() && path.compare(0, base.size(), base) == 0;
}

// Windows's own folders (none on Linux, where the shell has none of them).
void fillWindowsFolders(JunkPlaces& p) {
    const platform::ShellFolders shell = platform::shellFolders();
    // Without a Windows folder every Windows field stays empty.
    if (shell.windows.empty()) return;
    JunkPlaces::Windows& w = p.windows;
    w.recent = shell.recent;
    w.internetCache = shell.internetCache;
    w.history = shell.history;
    w.cookies = shell.cookies;
    w.windows = shell.windows;
    w.commonAppData = shell.commonAppData;
    w.commonFiles = shell.commonFiles;
    // The user's profile and application data folders are the ones already found for home, config
    // and data.
    w.profile = p.home;
    w.appData = p.config;
    w.localAppData = p.data;
    // The system's temporary folder, never the current folder in its place.
    const std::string temp = platform::utf8Of(platform::knownFolder(platform::KnownFolder::Temp));
    w.temp = !temp.empty() && isFolder(temp) ? temp : std::string();
    w.systemDrive = platform::utf8Of(platform::knownFolder(platform::KnownFolder::SystemDrive));
}

} // namespace

JunkPlaces JunkPlaces::fromEnvironment() {
    JunkPlaces p;
    p.home = platform::utf8Of(platform::knownFolder(platform::KnownFolder::Profile));
    p.cache = platform::utf8Of(platform::knownFolder(platform::KnownFolder::Cache));
    p.config = platform::utf8Of(platform::knownFolder(platform::KnownFolder::RoamingAppData));
    p.data = platform::utf8Of(platform::knownFolder(platform::KnownFolder::LocalAppData));
    p.desktop = desktopFolder(p.home, p.config);
    const char* state = std::getenv("XDG_STATE_HOME");
    // Only an absolute XDG_STATE_HOME is taken; otherwise ~/.local/state, or empty when home is
    // unknown.
    p.state = state && *state == '/' ? std::string(state)
              : p.home.empty()       ? std::string()
                                     : platform::joinPath(p.home, ".local/state");
    // Without a real temporary folder the steps that clean it are skipped,
    // never pointed at the current folder.
    std::string temp = platform::utf8Of(platform::knownFolder(platform::KnownFolder::Temp));
    p.temp = !temp.empty() && temp.front() == '/' && isFolder(temp) ? temp : std::string();
    // Root's own files in the system's logs are the system's: they are left to its log rotation.
    if (platform::currentUserId() == 0) p.varLog.clear();
    // The system's folders can be pointed elsewhere, which is how tests keep off them.
    for (auto [name, field] :
         {std::pair{"ORV_SYSTEM_TEMP", &p.varTmp}, std::pair{"ORV_CRASH_DIR", &p.varCrash},
          std::pair{"ORV_SYSTEM_LOG", &p.varLog}})
        if (const char* value = std::getenv(name); value && *value == '/') *field = value;
    // Each place is added only when its base folder is known.
    if (!p.data.empty()) p.neverEnter.push_back(platform::joinPath(p.data, "Trash"));
    fs::path root = shell::dataRoot();
    if (!root.empty()) p.neverEnter.push_back(platform::utf8Of(root / "ORV10"));
    // Last, because it copies home, config and data.
    fillWindowsFolders(p);
    return p;
}

std::optional<FirefoxProfile> firefoxProfileFromIni(std::string_view text, const std::string& root,
                                                    const std::string& cacheRoot, const std::string& home) {
    platform::IniDocument ini = platform::IniDocument::parse(std::string(text));
    std::optional<std::string> path;
    bool relative = true;
    // The profile a recent Firefox starts with is named by its install section.
    for (const std::string& section : ini.sections())
        if (section.rfind("Install", 0) == 0)
            if (auto value = ini.value(section, "Default"); value && !value->empty()) {
                path = *value;
                break;
            }
    std::vector<std::string> profileSections;
    for (const std::string& section : ini.sections())
        if (section.rfind("Profile", 0) == 0) profileSections.push_back(section);
    // An IsRelative other than "0", or none at all, counts as relative.
    auto relativeOf = [&](const std::string& section) { return ini.value(section, "IsRelative") != "0"; };
    if (path) {
        // The last [Profile*] whose Path matches decides; with no match the path stays relative.
        for (const std::string& section : profileSections)
            if (ini.value(section, "Path") == *path) relative = relativeOf(section);
    } else {
        for (const std::string& section : profileSections)
            if (ini.value(section, "Default") == "1") {
                path = ini.value(section, "Path");
                relative = relativeOf(section);
                break;
            }
        if (!path && ini.hasSection("Profile0")) {
            path = ini.value("Profile0", "Path");
            relative = relativeOf("Profile0");
        }
    }
    if (!path || path->empty()) return std::nullopt;

    FirefoxProfile profile;
    if (relative) {
        // A relative profile's caches sit at the same relative path below cacheRoot.
        if (!staysBelow(*path)) return std::nullopt;
        profile.folder = platform::joinPath(root, *path);
        profile.cacheFolder = platform::joinPath(cacheRoot, *path);
    } else {
        // For example, "/home/u/ff/../x" becomes "/home/u/x". An absolute profile gets no cache
        // folder.
        std::string normal = platform::utf8Of(platform::pathFromUtf8(*path).lexically_normal());
        if (normal.empty() || normal.front() != '/' || !isInside(normal, home)) return std::nullopt;
        profile.folder = platform::withoutTrailingSeparator(normal);
    }
    return profile;
}

std::optional<FirefoxProfile> firefoxDefaultProfile(const std::string& root, const std::string& cacheRoot,
                                                    const std::string& home) {
    auto text = platform::readWholeFile(platform::pathFromUtf8(root) / "profiles.ini");
    if (!text) return std::nullopt;
    auto profile = firefoxProfileFromIni(*text, root, cacheRoot, home);
    // Only the profile folder must exist; the cache folder is not checked.
    if (!profile || !isFolder(profile->folder)) return std::nullopt;
    return profile;
}

std::vector<FirefoxProfile> firefoxProfiles(const JunkPlaces& places) {
    const std::string& h = places.home;
    const std::pair<std::string, std::string> roots[] = {
        {h + "/.mozilla/firefox", places.cache + "/mozilla/firefox"},
        {h + "/snap/firefox/common/.mozilla/firefox", h + "/snap/firefox/common/.cache/mozilla/firefox"},
        {h + "/.var/app/org.mozilla.firefox/.mozilla/firefox",
         h + "/.var/app/org.mozilla.firefox/cache/mozilla/firefox"},
    };
    std::vector<FirefoxProfile> out;
    if (h.empty()) return out;
    // Tried in order: the usual, the snap and the flatpak install, each giving at most one
    // profile.
    for (const auto& [root, cacheRoot] : roots)
        if (auto profile = firefoxDefaultProfile(root, cacheRoot, h)) out.push_back(*profile);
    return out;
}

std::vector<FirefoxProfile> thunderbirdProfiles(const JunkPlaces& places) {
    std::vector<FirefoxProfile> out;
    if (places.home.empty()) return out;
    if (auto profile =
            firefoxDefaultProfile(places.home + "/.thunderbird", places.cache + "/thunderbird", places.home))
        out.push_back(*profile);
    return out;
}

std::vector<ChromiumProfile> chromiumProfiles(const JunkPlaces& places,
                                              const std::vector<std::string>& browsers) {
    std::vector<ChromiumProfile> out;
    if (places.config.empty()) return out;
    auto hasPreferences = [](const std::string& folder) {
        auto prefs = platform::fileDetails(platform::pathFromUtf8(platform::joinPath(folder, "Preferences")));
        return prefs && prefs->kind == platform::FileKind::Regular;
    };
    for (const std::string& browser : browsers) {
        std::string root = platform::joinPath(places.config, browser);
        // A browser whose own folder holds Preferences gives that one profile, and its subfolders
        // are not searched.
        if (hasPreferences(root)) {
            out.push_back({root, platform::joinPath(places.cache, browser)});
            continue;
        }
        auto listed = platform::listDirectory(platform::pathFromUtf8(root));
        // A browser whose folder cannot be listed gives no profiles.
        if (!listed) continue;
        std::vector<platform::DirEntry>& entries = *listed;
        // Sorted by name, so the profiles come out in the same order on every run.
        std::sort(entries.begin(), entries.end(),
                  [](const auto& a, const auto& b) { return a.name < b.name; });
        for (const auto& entry : entries) {
            if (entry.details.kind != platform::FileKind::Directory) continue;
            std::string folder = platform::joinPath(root, entry.name);
            if (!hasPreferences(folder)) continue;
            out.push_back(
                {folder, platform::joinPath(platform::joinPath(places.cache, browser), entry.name)});
        }
    }
    return out;
}

} // namespace junk
