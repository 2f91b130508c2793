#include "junk/rules.h"

#include "junk/categories.h"
#include "platform/paths.h"

namespace junk {

namespace {

using platform::joinPath;

constexpr std::chrono::hours kOneDay{24};

// A Chromium-based browser: its folders below the settings and cache folders,
// and the boxes of its four categories.
struct ChromiumFamily {
    Browser browser;
    std::vector<std::string> folders;
    const char *cache, *history, *cookies, *session, *storage;
};

const std::vector<ChromiumFamily>& chromiumFamilies() {
    static const std::vector<ChromiumFamily> families = {
        {Browser::Chromium,
         {"chromium"},
         "cbChromiumCache",
         "cbChromiumHistory",
         "cbChromiumCookies",
         "cbChromiumSession",
         "cbChromiumStorage"},
        {Browser::Chrome,
         {"google-chrome", "google-chrome-beta", "google-chrome-unstable"},
         "cdCrTemp",
         "cbCrHistory",
         "cbCrCookies",
         "cbCRSession",
         "cbCrStorage"},
        {Browser::Edge,
         {"microsoft-edge", "microsoft-edge-beta", "microsoft-edge-dev"},
         "cbEdgeTempFiles",
         "cbEdgeHistory",
         "cbEdgeCookies",
         "cbEdgeSession",
         "cbEdgeStorage"},
        {Browser::Brave,
         {"BraveSoftware/Brave-Browser", "BraveSoftware/Brave-Browser-Beta"},
         "cbBraveCache",
         "cbBraveHistory",
         "cbBraveCookies",
         "cbBraveSession",
         "cbBraveStorage"},
        {Browser::Opera,
         {"opera", "opera-beta", "opera-developer"},
         "cbOperaCache",
         "cbOperaHistory",
         "cbOperaCookies",
         "cbOperaSession",
         "cbOperaStorage"},
        {Browser::Vivaldi,
         {"vivaldi", "vivaldi-snapshot"},
         "cbVivaldiCache",
         "cbVivaldiHistory",
         "cbVivaldiCookies",
         "cbVivaldiSession",
         "cbVivaldiStorage"},
    };
    return families;
}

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

// A step listed under its box's group and caption, counted on the tile of its
// program (or, in the System and Applications groups, of its own caption).
JunkStep step(const std::string& box, Browser browser = Browser::None) {
    JunkStep s;
    s.box = box;
    const CategoryBox* def = findBox(box);
    if (def) {
        s.group = std::string(def->groupBox);
        s.description = std::string(def->caption);
        s.tile = tileIndex(def->groupBox);
        if (s.tile < 0) s.tile = tileIndex(def->caption);
    }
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
void filterTemp(JunkStep& s) {
    s.masks = {"*"};
    s.filter.ownOnly = true;
    s.filter.untouchedFor = kOneDay;
    s.filter.skipSessionFolders = true;
}

std::vector<std::string> tempFolders(const JunkPlaces& pl) {
    std::vector<std::string> out;
    if (!pl.temp.empty()) out.push_back(pl.temp);
    if (!pl.varTmp.empty() && pl.varTmp != pl.temp) out.push_back(pl.varTmp);
    return out;
}

} // namespace

std::vector<JunkStep> junkSteps(const JunkPlaces& pl) {
    if (thisSystem() == System::Windows) return windowsJunkSteps(pl);
    std::vector<JunkStep> steps;
    const auto firefox = firefoxProfiles(pl);
    const std::string& home = pl.home;

    // Recent documents: the list itself; clearing leaves an empty, valid list.
    JunkStep recent = step("cbRecent");
    recent.files = {joinPath(pl.data, "recently-used.xbel")};
    recent.action = CleanAction::TrashAndRecreate;
    steps.push_back(recent);

    // Thumbnails, current and legacy place.
    JunkStep thumbs = step("cbThumb");
    thumbs.folders = {joinPath(pl.cache, "thumbnails"), joinPath(home, ".thumbnails")};
    thumbs.masks = {"*"};
    steps.push_back(thumbs);

    // Temporary files.
    JunkStep temp = step("cbTempfiles");
    temp.folders = tempFolders(pl);
    filterTemp(temp);
    steps.push_back(temp);

    // Crash reports: only the user's own files in the system's crash folder, then
    // the dumps the browsers wrote.
    JunkStep reports = step("cbCrashReports");
    reports.folders = {pl.varCrash};
    reports.masks = {"*"};
    reports.filter.ownOnly = true;
    steps.push_back(reports);
    JunkStep dumps = step("cbCrashReports");
    dumps.folders.push_back(joinPath(home, ".mozilla/firefox/Crash Reports"));
    for (const ChromiumFamily& family : chromiumFamilies())
        for (const auto& name : family.folders)
            dumps.folders.push_back(joinPath(joinPath(pl.config, name), "Crash Reports"));
    dumps.masks = {"*.dmp", "*.extra"};
    steps.push_back(dumps);

    // Old session logs, never /var/log.
    JunkStep logs = step("cbOldLogs");
    logs.files = {joinPath(home, ".xsession-errors.old")};
    logs.folders = {joinPath(pl.data, "xorg")};
    logs.masks = {"*.log.old"};
    logs.maxDepth = 1;
    steps.push_back(logs);
    // Logs rotated away beside the log they came from: the user's own below his
    // data, state and settings folders, and his own files in the system's logs.
    JunkStep rotated = step("cbOldLogs");
    rotated.kind = StepKind::RotatedLogs;
    for (const std::string& folder : {pl.data, pl.state, pl.config})
        if (!folder.empty()) rotated.folders.push_back(folder);
    rotated.filter.ownOnly = true;
    rotated.filter.skipFolderNames = kProgramFolders;
    rotated.filter.skipFolders = pl.neverEnter;
    for (const char* big : {"flatpak", "containers", "Steam"})
        rotated.filter.skipFolders.push_back(joinPath(pl.data, big));
    steps.push_back(rotated);
    JunkStep systemLogs = rotated;
    systemLogs.folders = {pl.varLog};
    systemLogs.filter = {};
    systemLogs.filter.ownOnly = true;
    systemLogs.filter.anyLogName = true;
    steps.push_back(systemLogs);

    // Broken launchers: launchers in the usual places, dangling symlinks below home.
    JunkStep links = step("cbShortcuts");
    links.kind = StepKind::BrokenShortcuts;
    links.folders = {home};
    links.launcherFolders = {joinPath(pl.data, "applications"), pl.desktop, joinPath(pl.config, "autostart")};
    links.masks = {"*"};
    links.filter.skipNames = kLockLinks;
    // Program folders hold links that are someone else's business.
    links.filter.skipFolderNames = kProgramFolders;
    links.filter.skipFolders = pl.neverEnter;
    for (const ChromiumFamily& family : chromiumFamilies())
        for (const auto& name : family.folders)
            links.filter.skipFolders.push_back(joinPath(pl.config, name));
    links.filter.skipFolders.push_back(joinPath(pl.data, "flatpak"));
    links.filter.skipFolders.push_back(joinPath(pl.data, "containers"));
    links.filter.skipFolders.push_back(joinPath(pl.data, "Steam"));
    links.filter.skipFolders.push_back(joinPath(home, ".local/lib"));
    steps.push_back(links);

    // The Trash, emptied: each thing in it is one item, deleted for good.
    JunkStep trash = step("cbTrash");
    trash.kind = StepKind::EntryPerItem;
    trash.action = CleanAction::EmptyFromTrash;
    if (!pl.data.empty()) trash.folders = {joinPath(pl.data, "Trash/files")};
    trash.filter.ownOnly = true;
    steps.push_back(trash);

    // Histories of shells, interpreters and editors, and editors' swap files left
    // untouched for a day (a swap file in use is rewritten as its file is edited).
    JunkStep histories = step("cbHistories");
    for (const char* name : {".bash_history", ".zsh_history", ".histfile", ".python_history",
                             ".node_repl_history", ".sqlite_history", ".psql_history", ".mysql_history",
                             ".lesshst", ".viminfo", ".wget-hsts", ".local/share/fish/fish_history"})
        histories.files.push_back(joinPath(home, name));
    steps.push_back(histories);
    JunkStep swaps = step("cbHistories");
    swaps.folders = {joinPath(home, ".vim/swap"), joinPath(home, ".local/state/nvim/swap"),
                     joinPath(pl.data, "nvim/swap")};
    swaps.masks = {"*.sw?"};
    swaps.filter.untouchedFor = kOneDay;
    steps.push_back(swaps);

    // Firefox's default profiles.
    JunkStep ffCache = step("cbfFoxCache", Browser::Firefox);
    JunkStep ffCookies = step("cbfFoxCookies", Browser::Firefox);
    JunkStep ffSession = step("cbfFoxSession", Browser::Firefox);
    JunkStep ffForms = step("cbfFoxForms", Browser::Firefox);
    // Site storage: each site's folder as one item (a site's databases go whole or
    // not at all), never an extension's, then the old single store of all sites.
    JunkStep ffSites = step("cbfFoxStorage", Browser::Firefox);
    ffSites.kind = StepKind::FolderPerItem;
    ffSites.filter.skipFolderMasks = {"moz-extension*"};
    JunkStep ffStore = step("cbfFoxStorage", Browser::Firefox);
    for (const auto& p : firefox) {
        if (!p.cacheFolder.empty())
            for (const char* sub : {"cache2", "startupCache", "thumbnails"})
                ffCache.folders.push_back(joinPath(p.cacheFolder, sub));
        ffCache.folders.push_back(joinPath(p.folder, "startupCache"));
        ffCookies.files.push_back(joinPath(p.folder, "cookies.sqlite"));
        ffCookies.files.push_back(joinPath(p.folder, "cookies.sqlite-wal"));
        ffSession.files.push_back(joinPath(p.folder, "sessionstore.jsonlz4"));
        ffSession.folders.push_back(joinPath(p.folder, "sessionstore-backups"));
        ffForms.files.push_back(joinPath(p.folder, "formhistory.sqlite"));
        ffForms.files.push_back(joinPath(p.folder, "formhistory.sqlite-wal"));
        ffSites.folders.push_back(joinPath(p.folder, "storage/default"));
        ffSites.folders.push_back(joinPath(p.folder, "storage/temporary"));
        ffStore.files.push_back(joinPath(p.folder, "webappsstore.sqlite"));
        ffStore.files.push_back(joinPath(p.folder, "webappsstore.sqlite-wal"));
    }
    for (JunkStep* s : {&ffCache, &ffCookies, &ffSession, &ffSites, &ffStore, &ffForms}) {
        if (s->kind != StepKind::FolderPerItem) s->masks = {"*"};
        steps.push_back(*s);
    }

    // The Chromium-based browsers: files of every profile.
    const std::vector<std::string> cookieFiles = {"Cookies", "Cookies-journal", "Network/Cookies",
                                                  "Network/Cookies-journal"};
    const std::vector<std::string> historyFiles = {"History",   "History-journal",   "History Provider Cache",
                                                   "Top Sites", "Top Sites-journal", "Visited Links",
                                                   "Shortcuts", "Shortcuts-journal"};
    const std::vector<std::string> sessionFiles = {"Current Session", "Last Session", "Current Tabs",
                                                   "Last Tabs"};
    for (const ChromiumFamily& family : chromiumFamilies()) {
        const auto profiles = chromiumProfiles(pl, family.folders);
        JunkStep cache = step(family.cache, family.browser);
        addChromium(cache, profiles, {}, {"GPUCache"}, {"Cache", "Code Cache", "GPUCache"});
        JunkStep history = step(family.history, family.browser);
        addChromium(history, profiles, historyFiles, {});
        JunkStep cookies = step(family.cookies, family.browser);
        addChromium(cookies, profiles, cookieFiles, {});
        JunkStep session = step(family.session, family.browser);
        addChromium(session, profiles, sessionFiles, {"Sessions", "Session Storage"});
        // Site storage as whole stores, one item each; each site's IndexedDB on its
        // own, never an extension's.
        JunkStep stores = step(family.storage, family.browser);
        stores.kind = StepKind::FolderPerItem;
        stores.masks = {"Local Storage", "Service Worker", "File System", "databases", "blob_storage"};
        JunkStep sites = step(family.storage, family.browser);
        sites.kind = StepKind::FolderPerItem;
        sites.filter.skipFolderMasks = {"chrome-extension_*"};
        for (const auto& p : profiles) {
            stores.folders.push_back(p.folder);
            sites.folders.push_back(joinPath(p.folder, "IndexedDB"));
        }
        for (JunkStep* s : {&cache, &history, &cookies, &session, &stores, &sites})
            steps.push_back(*s);
    }

    // Thunderbird's caches.
    JunkStep mail = step("cbTbirdCache", Browser::Thunderbird);
    for (const auto& p : thunderbirdProfiles(pl)) {
        if (!p.cacheFolder.empty()) mail.folders.push_back(joinPath(p.cacheFolder, "cache2"));
        mail.folders.push_back(joinPath(p.folder, "cache2"));
        mail.folders.push_back(joinPath(p.folder, "startupCache"));
    }
    mail.masks = {"*"};
    steps.push_back(mail);

    // Every other program's cache folder as one item: the folders the categories
    // above clean file by file, and the suite's own, are left out.
    JunkStep caches = step("cbAppCaches");
    caches.kind = StepKind::FolderPerItem;
    caches.action = CleanAction::TrashFolder;
    caches.folders = {pl.cache};
    caches.filter.ownOnly = true;
    caches.filter.skipFoldersInUse = true;
    caches.filter.skipFolderNames = {"thumbnails", "mozilla", "thunderbird",         "BraveSoftware",
                                     "verlane",    "Verlane", "Verlane for Windows", "ORV10"};
    for (const ChromiumFamily& family : chromiumFamilies())
        for (const auto& name : family.folders)
            caches.filter.skipFolderNames.push_back(name.substr(0, name.find('/')));
    caches.filter.skipFolders = pl.neverEnter;
    steps.push_back(caches);

    // Google Earth's cache.
    JunkStep earth = step("cbGoogleEarth");
    earth.folders = {joinPath(home, ".googleearth/Cache")};
    earth.masks = {"*"};
    steps.push_back(earth);
    return steps;
}

std::vector<JunkStep> deepScanSteps(const JunkPlaces& pl, const std::vector<std::string>& masks) {
    if (thisSystem() == System::Windows) return windowsDeepScanSteps(pl, masks);
    std::vector<JunkStep> steps;
    if (!masks.empty() && !pl.home.empty()) {
        JunkStep s;
        s.group = "Deep Scan";
        s.description = "Junk and Obsolete files";
        s.folders = {pl.home};
        s.masks = masks;
        s.filter.ownOnly = true;
        s.filter.untouchedFor = kOneDay;
        s.filter.skipFolders = pl.neverEnter;
        s.filter.skipFolderNames = kProgramFolders;
        steps.push_back(s);
    }
    JunkStep temp;
    temp.group = "Deep Scan";
    temp.description = "Temporary files";
    temp.folders = tempFolders(pl);
    filterTemp(temp);
    if (!temp.folders.empty()) steps.push_back(temp);
    return steps;
}

} // namespace junk
