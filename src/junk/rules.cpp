#include "junk/rules.h"

#include "platform/paths.h"

namespace junk {

namespace {

using platform::joinPath;

constexpr std::chrono::hours kOneDay{24};

const std::vector<std::string> kChromeFolders = {"google-chrome", "google-chrome-beta",
                                                 "google-chrome-unstable", "chromium"};
const std::vector<std::string> kEdgeFolders = {"microsoft-edge", "microsoft-edge-beta", "microsoft-edge-dev"};

// Folders of installed programs, language runtimes and version control below
// home: their links and their "*.bak", "*.part" or "*.log" files belong to them.
const std::vector<std::string> kProgramFolders = {
    ".cache", ".var",    "snap",       ".mozilla", ".wine", ".steam",        "node_modules",
    ".git",   ".hg",     ".svn",       ".venv",    "venv",  "site-packages", "dist-packages",
    ".cargo", ".rustup", ".npm",       ".gradle",  ".m2",   ".pyenv",        ".rbenv",
    ".nvm",   ".conda",  "miniconda3", "anaconda3"};

// Symlinks browsers keep dangling on purpose, to mark a profile in use.
const std::vector<std::string> kLockLinks = {"lock", ".parentlock", "SingletonLock", "SingletonCookie",
                                             "SingletonSocket"};

JunkStep step(std::string box, std::string group, std::string description, int tile,
              Browser browser = Browser::None) {
    JunkStep s;
    s.box = std::move(box);
    s.group = std::move(group);
    s.description = std::move(description);
    s.tile = tile;
    s.browser = browser;
    return s;
}

// Files and folders of every profile of Chromium-based browsers.
void addChromium(JunkStep& s, const std::vector<ChromiumProfile>& profiles,
                 const std::vector<std::string>& files, const std::vector<std::string>& folders,
                 const std::vector<std::string>& cacheFolders = {}) {
    for (const auto& p : profiles) {
        for (const auto& f : files)
            s.files.push_back(joinPath(p.folder, f));
        for (const auto& f : folders)
            s.folders.push_back(joinPath(p.folder, f));
        for (const auto& f : cacheFolders)
            s.folders.push_back(joinPath(p.cacheFolder, f));
    }
    s.masks = {"*"};
}

// The temporary folders: the user's own files untouched for a day, never the
// desktop session's sockets and folders.
JunkStep tempStep(std::string group, std::string description, int tile, const std::string& folder) {
    JunkStep s = step("cbTempfiles", std::move(group), std::move(description), tile);
    if (!folder.empty()) s.folders = {folder};
    s.masks = {"*"};
    s.filter.ownOnly = true;
    s.filter.untouchedFor = kOneDay;
    s.filter.skipSessionFolders = true;
    return s;
}

} // namespace

std::vector<JunkStep> junkSteps(const JunkPlaces& pl) {
    std::vector<JunkStep> steps;
    const auto chrome = chromiumProfiles(pl, kChromeFolders);
    const auto edge = chromiumProfiles(pl, kEdgeFolders);
    const auto firefox = firefoxProfiles(pl);
    const std::string& home = pl.home;

    // Recent documents: the list itself; clearing leaves an empty, valid list.
    JunkStep recent = step("cbRecent", "Windows Explorer", "Recently Accessed Documents", 26);
    recent.files = {joinPath(pl.data, "recently-used.xbel")};
    recent.action = CleanAction::TrashAndRecreate;
    steps.push_back(recent);

    // Thumbnails, current and legacy place.
    for (const std::string& folder : {joinPath(pl.cache, "thumbnails"), joinPath(home, ".thumbnails")}) {
        JunkStep s = step("cbThumb", "Windows Explorer", "Internet Thumbnail Cache files", 25);
        s.folders = {folder};
        s.masks = {"*"};
        steps.push_back(s);
    }

    // Broken shortcuts: launchers in the usual places, dangling symlinks below home.
    JunkStep links = step("cbShortcuts", "Windows Explorer", "Broken Shortcuts", -1);
    links.kind = StepKind::BrokenShortcuts;
    links.folders = {home};
    links.launcherFolders = {joinPath(pl.data, "applications"), pl.desktop, joinPath(pl.config, "autostart")};
    links.masks = {"*"};
    links.filter.skipNames = kLockLinks;
    // Program folders hold links that are someone else's business.
    links.filter.skipFolderNames = kProgramFolders;
    links.filter.skipFolders = pl.neverEnter;
    for (const auto& name : kChromeFolders)
        links.filter.skipFolders.push_back(joinPath(pl.config, name));
    for (const auto& name : kEdgeFolders)
        links.filter.skipFolders.push_back(joinPath(pl.config, name));
    links.filter.skipFolders.push_back(joinPath(pl.data, "flatpak"));
    links.filter.skipFolders.push_back(joinPath(pl.data, "containers"));
    links.filter.skipFolders.push_back(joinPath(pl.data, "Steam"));
    links.filter.skipFolders.push_back(joinPath(home, ".local/lib"));
    steps.push_back(links);

    // Crash reports: only the user's own files in the system's crash folder.
    JunkStep reports = step("cbWinError", "System", "Windows Error Reporting", 28);
    reports.folders = {pl.varCrash};
    reports.masks = {"*"};
    reports.filter.ownOnly = true;
    steps.push_back(reports);

    // Crash dumps the browsers wrote.
    JunkStep dumps = step("cbMemory", "System", "Crash Dump files", 13);
    for (const auto& root : {joinPath(home, ".mozilla/firefox/Crash Reports")})
        dumps.folders.push_back(root);
    for (const auto& name : kChromeFolders)
        dumps.folders.push_back(joinPath(joinPath(pl.config, name), "Crash Reports"));
    for (const auto& name : kEdgeFolders)
        dumps.folders.push_back(joinPath(joinPath(pl.config, name), "Crash Reports"));
    dumps.masks = {"*.dmp", "*.extra"};
    steps.push_back(dumps);

    // Temporary files.
    steps.push_back(tempStep("System", "Programs Temporary files", 20, pl.temp));
    if (pl.varTmp != pl.temp) steps.push_back(tempStep("System", "Windows Temporary files", 20, pl.varTmp));

    // Microsoft Edge, then Chrome and Chromium: files of every profile.
    struct ChromiumRule {
        const char* box;
        const char* description;
        std::vector<std::string> files, folders, cacheFolders;
    };
    const std::vector<std::string> cookieFiles = {"Cookies", "Cookies-journal", "Network/Cookies",
                                                  "Network/Cookies-journal"};
    const ChromiumRule edgeRules[] = {
        {"cbEdgeTempFiles", "Temporary Internet files", {}, {"GPUCache"}, {"Cache", "Code Cache"}},
        {"cbEdgeHistory", "Internet History", {"History", "History-journal"}, {}, {}},
        {"cbEdgeCookies", "Internet Cookies", cookieFiles, {}, {}},
        {"cbEdgeRecent",
         "Recently visited websites",
         {"Top Sites", "Top Sites-journal", "Visited Links", "Shortcuts", "Shortcuts-journal"},
         {},
         {}},
    };
    const ChromiumRule chromeRules[] = {
        {"cdCrTemp", "Chrome Temporary Internet files", {}, {"GPUCache"}, {"Cache", "Code Cache"}},
        {"cbCrHistory",
         "Chrome Internet History files",
         {"History", "History-journal", "History Provider Cache", "Top Sites", "Top Sites-journal",
          "Visited Links", "Last Tabs", "Current Tabs"},
         {},
         {}},
        {"cbCrCookies", "Chrome Internet Cookies", cookieFiles, {}, {}},
        {"cbCRSession",
         "Chrome Session",
         {"Current Session", "Last Session"},
         {"Sessions", "Session Storage"},
         {}},
    };
    auto addRules = [&](const auto& rules, const char* group, int tile, Browser browser,
                        const std::vector<ChromiumProfile>& profiles) {
        for (const ChromiumRule& r : rules) {
            JunkStep s = step(r.box, group, r.description, tile, browser);
            addChromium(s, profiles, r.files, r.folders, r.cacheFolders);
            steps.push_back(s);
        }
    };
    addRules(edgeRules, "Microsoft Edge Web Browser", 24, Browser::Edge, edge);
    addRules(chromeRules, "Google Chrome Web Browser", 8, Browser::Chrome, chrome);

    // Old session logs, never /var/log.
    JunkStep logs = step("cbWinLogs", "System", "Windows log files", 22);
    logs.files = {joinPath(home, ".xsession-errors.old")};
    logs.folders = {joinPath(pl.data, "xorg")};
    logs.masks = {"*.log.old"};
    logs.maxDepth = 1;
    steps.push_back(logs);

    // Flash Player's shared objects and its settings folder named after macromedia.com.
    for (const char* sub :
         {".macromedia/Flash_Player/#SharedObjects", ".macromedia/Flash_Player/macromedia.com/support"}) {
        JunkStep s = step("cbFlashPlayer", "Adobe Flash Player", "MultiMedia - Adobe Flash Player", 1);
        s.folders = {joinPath(home, sub)};
        s.masks = {"*"};
        steps.push_back(s);
    }

    // Google Earth's cache.
    JunkStep earth = step("cbGoogleEarth", "Google Earth", "Applications", 10);
    earth.folders = {joinPath(home, ".googleearth/Cache")};
    earth.masks = {"*"};
    steps.push_back(earth);

    // Firefox's default profiles.
    JunkStep ffCache =
        step("cbfFoxCache", "Firefox Web Browser", "Temporary Internet Files", 9, Browser::Firefox);
    JunkStep ffHistory =
        step("cbfFoxHistory", "Firefox Web Browser", "Internet History", 9, Browser::Firefox);
    JunkStep ffCookies =
        step("cbfFoxCookies", "Firefox Web Browser", "Internet Cookies", 9, Browser::Firefox);
    JunkStep ffSession = step("cbfFoxSession", "Firefox Web Browser", "Session", 9, Browser::Firefox);
    for (const auto& p : firefox) {
        if (!p.cacheFolder.empty()) {
            ffCache.folders.push_back(joinPath(p.cacheFolder, "cache2"));
            ffCache.folders.push_back(joinPath(p.cacheFolder, "startupCache"));
            ffHistory.folders.push_back(joinPath(p.cacheFolder, "thumbnails"));
        }
        ffCache.folders.push_back(joinPath(p.folder, "startupCache"));
        ffHistory.folders.push_back(joinPath(p.folder, "thumbnails"));
        ffCookies.files.push_back(joinPath(p.folder, "cookies.sqlite"));
        ffCookies.files.push_back(joinPath(p.folder, "cookies.sqlite-wal"));
        ffSession.files.push_back(joinPath(p.folder, "sessionstore.jsonlz4"));
        ffSession.folders.push_back(joinPath(p.folder, "sessionstore-backups"));
    }
    for (JunkStep* s : {&ffCache, &ffHistory, &ffCookies, &ffSession}) {
        s->masks = {"*"};
        steps.push_back(*s);
    }
    return steps;
}

std::vector<JunkStep> deepScanSteps(const JunkPlaces& pl, const std::vector<std::string>& masks) {
    std::vector<JunkStep> steps;
    if (!masks.empty() && !pl.home.empty()) {
        JunkStep s = step("", "Deep Scan", "Junk and Obsolete files", -1);
        s.folders = {pl.home};
        s.masks = masks;
        s.filter.ownOnly = true;
        s.filter.untouchedFor = kOneDay;
        s.filter.skipFolders = pl.neverEnter;
        s.filter.skipFolderNames = kProgramFolders;
        steps.push_back(s);
    }
    for (JunkStep s : {tempStep("Deep Scan", "Programs Temporary files", -1, pl.temp),
                       tempStep("Deep Scan", "Windows Temporary files", -1, pl.varTmp)}) {
        s.box.clear();
        if (s.folders.empty() || (s.description == "Windows Temporary files" && pl.varTmp == pl.temp))
            continue;
        steps.push_back(s);
    }
    return steps;
}

} // namespace junk
