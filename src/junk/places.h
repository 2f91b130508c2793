#pragma once
// Where the kinds of junk live on this system: the user's folders (from HOME and
// the XDG variables, as found), the system's temporary and crash folders, the
// places the scan must never enter, and the profiles of the web browsers.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace junk {

struct JunkPlaces {
    std::string home;                    // $HOME
    std::string cache;                   // $XDG_CACHE_HOME, default ~/.cache
    std::string config;                  // $XDG_CONFIG_HOME, default ~/.config
    std::string data;                    // $XDG_DATA_HOME, default ~/.local/share
    std::string state;                   // $XDG_STATE_HOME, default ~/.local/state
    std::string desktop;                 // the user's desktop folder (user-dirs.dirs, default ~/Desktop)
    std::string temp;                    // $TMPDIR, else /tmp; empty when there is no such folder
    std::string varTmp = "/var/tmp";     // $ORV_SYSTEM_TEMP overrides
    std::string varCrash = "/var/crash"; // $ORV_CRASH_DIR overrides
    std::string varLog = "/var/log";     // $ORV_SYSTEM_LOG overrides; empty for root
    std::vector<std::string> neverEnter; // the Trash and the suite's data folder

    // The folders the Windows rules are built from, each without a trailing
    // separator; empty on Linux and where a folder cannot be worked out.
    struct Windows {
        std::string recent, profile, appData, localAppData, commonAppData;
        std::string internetCache, history, cookies, windows, temp, commonFiles;
        std::string systemDrive; // "C:\"
    } windows;

    // The places of the user running the program.
    static JunkPlaces fromEnvironment();
};

// A Firefox profile in use: its folder and the folder of its caches.
struct FirefoxProfile {
    std::string folder;      // holds cookies.sqlite, sessionstore.jsonlz4 ...
    std::string cacheFolder; // holds cache2, startupCache, thumbnails; empty when unknown
};

// The default profile named by <root>/profiles.ini: the [Install...] section's
// Default, else the [Profile*] with Default=1, else [Profile0]. A relative path
// containing "..", an absolute one outside home, or a missing folder gives nothing.
// cacheRoot is where the caches of relative profiles live.
std::optional<FirefoxProfile> firefoxDefaultProfile(const std::string& root, const std::string& cacheRoot,
                                                    const std::string& home);

// The same choice made from the text of a profiles.ini, without looking at the
// disk: the profile folder is always strictly below root (relative entries) or
// home (absolute ones), and the cache folder below cacheRoot or empty.
std::optional<FirefoxProfile> firefoxProfileFromIni(std::string_view text, const std::string& root,
                                                    const std::string& cacheRoot, const std::string& home);

// The default profiles of the usual, the snap and the flatpak Firefox.
std::vector<FirefoxProfile> firefoxProfiles(const JunkPlaces& places);

// Thunderbird's default profile (~/.thunderbird/profiles.ini), its caches in
// ~/.cache/thunderbird.
std::vector<FirefoxProfile> thunderbirdProfiles(const JunkPlaces& places);

// A Chromium-based browser's profile: its settings folder and its cache folder.
struct ChromiumProfile {
    std::string folder;      // ~/.config/<browser>/<profile>
    std::string cacheFolder; // ~/.cache/<browser>/<profile>
};

// The profiles ("Default", "Profile 1" ...: folders holding a Preferences file)
// of the browsers whose folder names are given ("google-chrome", "chromium"); a
// browser that keeps its one profile in its folder itself (Opera) gives that.
std::vector<ChromiumProfile> chromiumProfiles(const JunkPlaces& places,
                                              const std::vector<std::string>& browsers);

} // namespace junk
