// The junk rules of the Windows build: each step's box, group, description,
// tile, folder and masks, in the order the scan runs them. Built from the
// folders in JunkPlaces::windows, so the table can be checked on any system.
#include "junk/categories.h"
#include "junk/rules.h"
#include "platform/atomic_file.h"
#include "platform/paths.h"

#include <algorithm>
#include <filesystem>
#include <initializer_list>

namespace junk {

namespace {

// base, then each part, with the system's separator; nothing when base is unknown.
std::string below(const std::string& base, std::initializer_list<const char*> parts) {
    // An empty base stays empty whatever the parts, so a row built on an unknown folder ends up
    // with an empty folder, and its step gets no folders. Otherwise each part is joined onto the
    // result in turn: "C:\Users\a" with {"AppData", "Local"} gives "C:\Users\a\AppData\Local".
    if (base.empty()) return {};
    std::string out = base;
    for (const char* part : parts)
        out = platform::joinPath(out, part);
    return out;
}

// One line of the table below, copied field by field into a JunkStep. A tile of -1 feeds no
// summary tile, and an empty folder means the step walks nothing.
struct Row {
    const char* box;
    const char* group;
    const char* description;
    int tile;
    std::string folder;
    std::vector<std::string> masks;
};

// kAll is the usual mask. kAnyName adds "*" and "*." to it, and only the rows that use it get all
// three masks.
const std::vector<std::string> kAll = {"*.*"};
const std::vector<std::string> kAnyName = {"*", "*.", "*.*"};

// The profile folder Firefox keeps its caches in: the local counterpart of the
// roaming folder profiles.ini sits in, then the default profile's path there.
std::string firefoxProfile(const JunkPlaces::Windows& w) {
    // Without the roaming folder there is no profile, so every Firefox row built with below(ff,
    // ...) gets an empty folder.
    if (w.appData.empty()) return {};
    std::string roaming = below(w.appData, {"Mozilla", "Firefox"});
    // The local folder is the roaming one with "Roaming" read as "Local".
    std::string local = roaming;
    // Each search resumes at at + 5, just past the five letters of the "Local" just written, so
    // the text put in is never searched again. For example "...\AppData\Roaming\Mozilla\Firefox"
    // becomes "...\AppData\Local\Mozilla\Firefox".
    for (std::size_t at = local.find("Roaming"); at != std::string::npos; at = local.find("Roaming", at + 5))
        local.replace(at, 7, "Local");
    // profiles.ini is read from the roaming folder. A missing or unreadable file gives no profile.
    auto text = platform::readWholeFile(platform::pathFromUtf8(platform::joinPath(roaming, "profiles.ini")));
    if (!text) return {};
    // A relative profile path that stays below the folder; anything else finds nothing.
    auto profile = firefoxProfileFromIni(*text, local, local, local);
    if (!profile) return {};
    std::string folder = profile->folder;
    // Slashes from the ini become the platform separator, so "Profiles/x.default" reads
    // "Profiles\x.default" on Windows and the later joins agree with it.
    std::replace(folder.begin(), folder.end(), '/', platform::separator());
    return folder;
}

} // namespace

// Gives one step per table row, in table order. Every place comes from pl.windows; only neverEnter
// is taken from pl itself.
std::vector<JunkStep> windowsJunkSteps(const JunkPlaces& pl) {
    const JunkPlaces::Windows& w = pl.windows;
    const std::string& profile = w.profile;
    // below() with no parts just copies the base, so an unknown local folder stays empty. The Edge
    // and Chrome bases built on it then stay empty as well.
    const std::string local = below(w.localAppData, {});
    const std::string edge =
        below(local, {"Packages", "Microsoft.MicrosoftEdge_8wekyb3d8bbwe", "AC", "MicrosoftEdge"});
    const std::string chrome = below(local, {"Google", "Chrome", "User Data", "Default"});
    const std::string ff = firefoxProfile(w);
    // These names are compared by content later on: a row counts as Internet Explorer only when
    // its group is exactly ie.
    const char* const explorer = "Windows Explorer";
    const char* const system = "System";
    const char* const ie = "Internet Explorer Web Browser";
    const char* const msEdge = "Microsoft Edge Web Browser";
    const char* const gc = "Google Chrome Web Browser";
    const char* const fox = "Firefox Web Browser";
    const char* const store = "Windows Store";

    // Row order is scan order. Several rows share a box (cbTempfiles, cbCRSession, cbfFoxCache …),
    // and each of them becomes a step of its own. Tiles run from 0 to 29 to fit the thirty summary
    // tiles, and Broken Shortcuts feeds none.
    const std::vector<Row> rows = {
        {"cbRecent", explorer, "Recently Accessed Documents", 26, w.recent, {"*.lnk"}},
        {"cbThumb", explorer, "Internet Thumbnail Cache files", 25,
         below(profile, {"AppData", "Local", "Microsoft", "Windows", "Explorer"}), kAll},
        {"cbShortcuts", explorer, "Broken Shortcuts", -1, w.systemDrive, {"*.lnk"}},
        {"cbCheckDisk", system, "System CHKDSK error files", 7, w.commonFiles, {"*.chk"}},
        {"cbPrefetch", system, "Files in Prefetch folder", 16, below(w.windows, {"Prefetch"}), {"*.pf"}},
        {"cbWinError", system, "Windows Error Reporting", 28,
         below(w.commonAppData, {"Microsoft", "Windows", "WER", "ReportArchive"}), kAll},
        {"cbMemory", system, "Crash Dump files", 13, w.windows, {"*.dmp"}},
        {"cbDefender",
         system,
         "Backup file of Windows Defender virus database",
         27,
         below(w.commonAppData, {"Microsoft", "Windows Defender", "Definition Updates", "Backup"}),
         {"*.vdm"}},
        {"cbTempfiles", system, "Programs Temporary files", 20, w.temp, kAll},
        {"cbTempfiles", system, "Windows Temporary files", 20, below(w.windows, {"Temp"}), kAll},
        {"cbTempIE", ie, "Temporary Internet Files", 11, w.internetCache, kAll},
        {"cbIEHistory", ie, "Internet History", 11, w.history, kAll},
        {"cbIEHistory", ie, "Internet History", 11,
         below(profile, {"AppData", "Local", "Microsoft", "Internet Explorer", "Recovery", "Active"}), kAll},
        {"cbCookies", ie, "Internet Cookies", 11, w.cookies, kAll},
        {"cbCookies", ie, "Internet Cookies", 11,
         below(profile, {"AppData", "LocalLow", "Microsoft", "Internet Explorer", "DOMStore"}), kAll},
        {"cbEdgeTempFiles", msEdge, "Temporary Internet files", 24, edge, kAll},
        {"cbEdgeHistory", msEdge, "Internet History", 24, below(edge, {"History"}), kAll},
        {"cbEdgeCookies", msEdge, "Internet Cookies", 24, below(edge, {"Cookies"}), kAll},
        {"cbEdgeDlHistory", msEdge, "Internet files download history", 24,
         below(edge, {"User", "Default", "DownloadHistory"}), kAll},
        {"cbEdgeIndex", msEdge, "Index.dat file", 24, w.history, kAll},
        {"cbEdgeRecent", msEdge, "Recently visited websites", 24, w.cookies, kAll},
        {"cdCrTemp", gc, "Chrome Temporary Internet files", 8, below(chrome, {"Cache"}), kAnyName},
        {"cbCrHistory", gc, "Chrome Session", 8, below(chrome, {"History Provider Cache"}), kAll},
        {"cbCrHistory", gc, "Chrome Internet History files", 8, below(chrome, {"JumpListIcons"}), kAnyName},
        {"cbCrCookies", gc, "Chrome Internet Cookies", 8, below(chrome, {"Local Storage"}), kAnyName},
        {"cbCRSession", gc, "Chrome Session", 8, below(chrome, {"Last Session"}), kAnyName},
        {"cbCRSession", gc, "Chrome Session", 8, below(chrome, {"Current Session"}), kAll},
        {"cbCRSession", gc, "Chrome Session", 8, below(chrome, {"Session Storage"}), kAll},
        // Chrome's "Extension State" is left out: it holds the extensions' own data, not session traces.
        {"cbAcrobat", "Adobe Acrobat Reader", "Applications", 0,
         below(profile, {"AppData", "LocalLow", "Adobe", "Acrobat", "DC", "Search"}), kAll},
        {"cbOffice2007", "Microsoft Office 2007", "Applications", 14,
         below(w.appData, {"Microsoft", "Office", "Recent"}), kAll},
        {"cbOffice2010", "Microsoft Office 2010", "Applications", 14,
         below(profile, {"AppData", "Local", "Microsoft", "Office", "14.0", "OfficeFileCache"}), kAll},
        {"cbOffice2013", "Microsoft Office 2013", "Applications", 14,
         below(profile, {"AppData", "Local", "Microsoft", "Office", "15.0", "OfficeFileCache"}), kAll},
        {"cbAvast", "Avast Antivirus", "Utilities", 2,
         below(w.commonAppData, {"Avast Software", "Avast", "Log"}), kAll},
        {"cbBingNews", store, "Bing News", 4,
         below(profile, {"Appdata", "Local", "Packages", "Microsoft.BingNews_8wekyb3d8bbwe", "AC"}), kAll},
        {"cbBingTravel",
         store,
         "Bing Travel",
         6,
         below(profile, {"AppData", "Local", "Packages", "Microsoft.BingNews_8wekyb3d8bbwe", "AC",
                         "Microsoft", "CryptnetUrlCache", "Content"}),
         {"*"}},
        {"cbBingSports", store, "Bing Sports", 5,
         below(profile, {"AppData", "Local", "Packages", "Microsoft.BingSports_8wekyb3d8bbwe", "AC"}), kAll},
        {"cbWinLogs", system, "Windows log files", 22,
         below(profile, {"AppData", "Local", "Microsoft", "CLR_v4.0", "UsageLogs"}), kAll},
        {"cbWinLogs", system, "Windows log files", 22,
         below(profile, {"APPData", "Local", "Microsoft", "Windows", "SettingSync", "metastore"}), kAll},
        {"cbQuickTime", "Apple Quicktime Player", "MultiMedia - Apple Quicktime Player", 17,
         below(profile, {"AppData", "LocalLow", "Apple Computer", "QuickTime", "downloads"}), kAll},
        {"cbFlashPlayer", "Adobe Flash Player", "MultiMedia - Adobe Flash Player", 1,
         below(profile, {"AppData", "Roaming", "Macromedia", "Flash Player", "#SharedObjects", "GARELBB5"}),
         kAll},
        {"cbFlashPlayer", "Adobe Flash Player", "MultiMedia - Adobe Flash Player", 1,
         below(profile, {"AppData", "Roaming", "Macromedia", "Flash Player", "macromedia.com", "support"}),
         kAll},
        {"cbOneDrive", "Applications", "MS One Drive", 29,
         below(profile, {"AppData", "Local", "Microsoft", "SkyDrive", "logs"}), kAll},
        {"cbTwitter",
         store,
         "Twitter Metro",
         21,
         below(profile, {"AppData", "Local", "Packages", "9E2F88E3.Twitter_wgeqdkkx372wm", "AC", "Microsoft",
                         "CryptnetUrlCache", "Content"}),
         {"*"}},
        {"cbSkype",
         store,
         "Skype Metro",
         19,
         below(profile, {"AppData", "Local", "Packages", "Microsoft.SkypeApp_kzf8qxf38zg5c", "AC",
                         "Microsoft", "CryptnetUrlCache", "Content"}),
         {"*"}},
        {"cbGoogleEarth", "Google Earth", "Applications", 10,
         below(profile, {"AppData", "LocalLow", "Google", "GoogleEarth", "WebData"}), kAnyName},
        {"cbGoogleEarth", "Google Earth", "Applications", 10,
         below(profile, {"AppData", "LocalLow", "Google", "GoogleEarth", "unified_cache_leveldb_leveldb2"}),
         kAll},
        {"cbfFoxCache", fox, "Temporary Internet Files", 9, below(ff, {"jumpListCache"}), kAll},
        {"cbfFoxCache", fox, "Temporary Internet files", 9, below(ff, {"CACHE2", "ENTRIES"}), {"*"}},
        {"cbfFoxCache", fox, "Temporary Internet Files", 9, below(ff, {"Thumbnails"}), kAll},
        {"cbfFoxCache", fox, "Temporary Internet files", 9, ff, {"*."}},
        {"cbfFoxHistory", fox, "Internet History", 9, below(ff, {"thumbnails"}), kAll},
    };

    std::vector<JunkStep> steps;
    // Fields are copied one for one. The browser and kind are derived from the box and group, not
    // from the table.
    for (const Row& row : rows) {
        JunkStep s;
        s.box = row.box;
        s.group = row.group;
        s.description = row.description;
        s.tile = row.tile;
        s.masks = row.masks;
        // rfind(prefix, 0) == 0 is a starts-with test. The checks run in order and a later match
        // overrides an earlier one; the last check, on the Internet Explorer group, wins over the
        // rest.
        if (s.box.rfind("cbfFox", 0) == 0) s.browser = Browser::Firefox;
        // "cdCrTemp" and "cbCRSession" do not start with "cbCr" (a different letter or letter
        // case), so each is named outright to reach Chrome.
        if (s.box == "cdCrTemp" || s.box.rfind("cbCr", 0) == 0 || s.box == "cbCRSession")
            s.browser = Browser::Chrome;
        if (s.box.rfind("cbEdge", 0) == 0) s.browser = Browser::Edge;
        if (s.group == ie) s.browser = Browser::InternetExplorer;
        // For this step the row's folder, the system drive, becomes a launcher folder rather than
        // a walked folder. The folders listed in neverEnter are never entered there.
        if (s.box == "cbShortcuts") {
            // Shell links below the system drive whose target is gone.
            s.kind = StepKind::BrokenShortcuts;
            if (!row.folder.empty()) s.launcherFolders = {row.folder};
            s.filter.skipFolders = pl.neverEnter;
        } else if (!row.folder.empty()) {
            s.folders = {row.folder};
        }
        steps.push_back(std::move(s));
    }
    return steps;
}

// Unlike deepScanSteps on other systems, this adds no temporary-files step and filters by neither
// owner nor age. Only the paths in neverEnter are skipped.
std::vector<JunkStep> windowsDeepScanSteps(const JunkPlaces& pl, const std::vector<std::string>& masks) {
    std::vector<JunkStep> steps;
    // With no masks, or no known system drive, the deep scan has no steps at all.
    if (masks.empty() || pl.windows.systemDrive.empty()) return steps;
    // The box stays empty, so this step always runs. Its tile stays -1, so it feeds no tile.
    JunkStep s;
    s.group = "Deep Scan";
    s.description = "Junk and Obsolete files";
    s.folders = {pl.windows.systemDrive};
    s.masks = masks;
    s.filter.skipFolders = pl.neverEnter;
    steps.push_back(std::move(s));
    return steps;
}

} // namespace junk
