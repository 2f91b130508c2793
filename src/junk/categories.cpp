#include "junk/categories.h"

namespace junk {

namespace {
constexpr std::string_view kNoIE = "Internet Explorer does not exist on this system.";
constexpr std::string_view kNoWindows = "Windows keeps this; there is nothing like it here.";
constexpr std::string_view kNoApp = "This program does not run on this system.";
constexpr std::string_view kInHistory = "Kept inside the browser's history file: clean History instead.";
constexpr std::string_view kInPlaces = "Kept with the bookmarks in places.sqlite, which is never removed.";
constexpr std::string_view kInPrefs = "Kept inside the browser's settings file, which is never removed.";
CategoryBox box(std::string_view tab, std::string_view group, std::string_view name, std::string_view caption,
                bool checked = true, bool stored = true, bool enabled = true, std::string_view note = {}) {
    return CategoryBox{tab, group, name, caption, checked, stored, enabled, note};
}

} // namespace

const std::vector<CategoryBox>& categoryBoxes() {
    static const std::vector<CategoryBox> boxes = {
        box("Windows", "Windows Explorer", "cbRecent", "Recent Documents list"),
        box("Windows", "Windows Explorer", "cbRun", "Run lists", true, true, true, kNoWindows),
        box("Windows", "Windows Explorer", "cbThumb", "Thumbnail Cache"),
        box("Windows", "Windows Explorer", "cbTaskBar", "Taskbar lists", true, true, true, kNoWindows),
        box("Windows", "Windows Explorer", "cbShortcuts", "Broken Shortcuts", false, false),

        box("Windows", "Internet Explorer", "cbTempIE", "Temporary Internet files", true, true, true, kNoIE),
        box("Windows", "Internet Explorer", "cbIEHistory", "History", true, true, true, kNoIE),
        box("Windows", "Internet Explorer", "cbCookies", "Cookies", true, true, true, kNoIE),
        box("Windows", "Internet Explorer", "cbTypefiles", "Recently typed files", false, true, false, kNoIE),
        box("Windows", "Internet Explorer", "cbIndexDAT", "Index.dat", true, true, true, kNoIE),
        box("Windows", "Internet Explorer", "cbLastDL", "Last download location", true, true, true, kNoIE),

        box("Windows", "Microsoft Edge", "cbEdgeTempFiles", "Temporary Internet files"),
        box("Windows", "Microsoft Edge", "cbEdgeHistory", "History"),
        box("Windows", "Microsoft Edge", "cbEdgeCookies", "Cookies"),
        box("Windows", "Microsoft Edge", "cbEdgeDlHistory", "Download history", true, true, true, kInHistory),
        box("Windows", "Microsoft Edge", "cbEdgeRecent", "Recently typed files"),
        box("Windows", "Microsoft Edge", "cbEdgeIndex", "Index.dat", true, true, true, kNoWindows),

        box("Windows", "System", "cbDefender", "Windows Defender ", true, true, true, kNoWindows),
        box("Windows", "System", "cbTempfiles", "Temporary files"),
        box("Windows", "System", "cbPrefetch", "Files in Prefetched folder", true, true, true, kNoWindows),
        box("Windows", "System", "cbMemory", "Memory dump files"),
        box("Windows", "System", "cbCheckDisk", "Check disk file fragments", true, true, true, kNoWindows),
        box("Windows", "System", "cbWinLogs", "Windows logs"),
        box("Windows", "System", "cbWinError", "Windows Error reporting"),

        box("Windows", "Chrome", "cdCrTemp", "Temporary Internet files"),
        box("Windows", "Chrome", "cbCrHistory", "History"),
        box("Windows", "Chrome", "cbCrCookies", "Cookies"),
        box("Windows", "Chrome", "cbCrLastDL", "Last download location", true, false, true, kInPrefs),
        box("Windows", "Chrome", "cbcrDLHistory", "Download history", true, true, true, kInHistory),
        box("Windows", "Chrome", "cbCRSession", "Session"),

        box("Applications", "Applications", "cbAcrobat", "Adobe Acrobat Reader DC", true, true, true, kNoApp),
        box("Applications", "Applications", "cbGoogleEarth", "Google Earth"),
        box("Applications", "Applications", "cbOffice2007", "Office 2007", true, true, true, kNoApp),
        box("Applications", "Applications", "cbOffice2010", "Office 2010", true, true, true, kNoApp),
        box("Applications", "Applications", "cbOffice2013", "Office 2013", false, true, true, kNoApp),
        box("Applications", "Applications", "cbOneDrive", "MS One Drive", true, true, true, kNoApp),
        box("Applications", "Applications", "cbAvast", "Avast Antivirus", true, true, true, kNoApp),

        box("Applications", "Firefox", "cbfFoxCache", "Internet Cache"),
        box("Applications", "Firefox", "cbfFoxHistory", "Internet History"),
        box("Applications", "Firefox", "cbfFoxCookies", "Cookies"),
        box("Applications", "Firefox", "cbfFoxDLHistory", "Download History", true, true, true, kInPlaces),
        box("Applications", "Firefox", "cbfFoxSession", "Session", false),

        box("Applications", "Multimedia", "cbFlashPlayer", "Adobe Flash Player"),
        box("Applications", "Multimedia", "cbShockWave10", "Macromedia Shockwave 10", true, true, true,
            kNoApp),
        box("Applications", "Multimedia", "cbShockWave11", "Macromedia Shockwave 11", true, true, true,
            kNoApp),
        box("Applications", "Multimedia", "cbMediaClassic", "Media Player Classic", true, false, true,
            kNoApp),
        box("Applications", "Multimedia", "cbQuickTime", "Quicktime Player", false, true, true, kNoApp),
        box("Applications", "Multimedia", "cbWinMedia", "Windows Media Player", true, true, true, kNoApp),

        box("Applications", "Windows Store", "cbBingFinance", "Bing Finance", true, true, true, kNoApp),
        box("Applications", "Windows Store", "cbBingNews", "BIng News", true, true, true, kNoApp),
        box("Applications", "Windows Store", "cbBingSports", "Bing Sports", true, true, true, kNoApp),
        box("Applications", "Windows Store", "cbBingTravel", "Bing Travel", true, true, true, kNoApp),
        box("Applications", "Windows Store", "cbSkype", "Skype Metro App", false, true, true, kNoApp),
        box("Applications", "Windows Store", "cbTwitter", "Twitter Metro App", true, true, true, kNoApp),
    };
    return boxes;
}

const CategoryBox* findBox(std::string_view name) {
    for (const CategoryBox& box : categoryBoxes())
        if (box.name == name) return &box;
    return nullptr;
}

const std::vector<std::string_view>& categoryTabs() {
    static const std::vector<std::string_view> tabs = {"Windows", "Applications"};
    return tabs;
}

std::vector<std::string_view> groupBoxesOf(std::string_view tab) {
    std::vector<std::string_view> out;
    for (const CategoryBox& box : categoryBoxes())
        if (box.tab == tab && (out.empty() || out.back() != box.groupBox)) out.push_back(box.groupBox);
    return out;
}

const std::array<SummaryTile, 30>& summaryTiles() {
    static const std::array<SummaryTile, 30> tiles = {{
        {"Adobe Acrobat", 4, 16, "Adobe Acrobat", "AcrobatCnt"},
        {"Adobe Flash", 4, 6, "Adobe Flash", "FlashCnt"},
        {"Avast Antivirus", 4, 19, "Avast AntiVirus", "AvastCNT"},
        {"Bing finance", 2, 10, "Bing Finance", "FinanceCnt"},
        {"Bing News", 2, 11, "Bing News", "NewsCnt"},
        {"Bing Sports", 2, 12, "Bing Sports", "SportsCNT"},
        {"Bing Travel", 2, 13, "Bing Travel", "Travelcnt"},
        {"Check Disk files", 1, 24, "Check disk files", "ChkDskCnt"},
        {"Chrome", 0, 2, "Chrome", "ChromeCnt"},
        {"Firefox", 0, 1, "Firefox", "FFCnt"},
        {"Google Earth", 4, 28, "Google Earth", "EarthCNT"},
        {"Internet Explorer", 0, 0, "Internet Explorer", "IECnt"},
        {"Macromedia", 3, 7, "Macromedia Flash", "MMFlashCNT"},
        {"Memory dump files", 1, 22, "Memory dump files", "MemDumpCnt"},
        {"MS Office", 4, 18, "Microsoft Office", "OfficeCNT"},
        {"Opera", 0, 4, "Opera", "OperaCnt"},
        {"Prefetch files", 1, 21, "Prefetch files", "PrefetchCnt"},
        {"Quicktime Player", 3, 9, "Quicktime Player", "QTCnt"},
        {"Safari", 0, 5, "Safari", "SafariCnt"},
        {"Skype Metro", 4, 14, "Skype", "SkypeCNT"},
        {"Temporary files", 1, 20, "Temporary files", "TempFilesCnt"},
        {"Twitter Metro", 4, 15, "Twitter", "TwitterCnt"},
        {"Windows logs", 1, 31, "Windows logs", "WinLogsCnt"},
        {"Windows Media Player", 3, 8, "Windows Media Player", "WMPlayer"},
        {"Edge", 0, 3, "Edge", "EdgeCnt"},
        {"Thumbnail Cache", 1, 29, "Thumbs Cache", "ThumbsCNT"},
        {"Recently accessed files", 1, 33, "Recently accessed", "REcentCNT"},
        {"Windows Defender", 1, 27, "Windows Defender", "DEfenderCNT"},
        {"Error Logs", 1, 26, "Windows Error log", "ErrorCNT"},
        {"One Drive", 1, 17, "One Drive", "OneDriveCNT"},
    }};
    return tiles;
}

} // namespace junk
