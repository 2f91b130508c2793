/*
 * Holds the fixed tables the junk cleaner's screens are built from, one set per System. These are
 * the category check boxes, with their tab, group box, name, caption, three flags and an optional
 * note, plus the tab captions, the tile group captions and the summary tiles. Each table is a
 * function-local static, built on first use and returned by reference, so callers may keep those
 * references and the pointers findBox returns for the life of the program. The selectors pick the
 * Windows table for System::Windows and the other table for any other value. findBox, groupBoxesOf
 * and tileIndex then walk that table in its listed order.
 */
#include "junk/categories.h"

namespace junk {

namespace {
// The boxes of the Windows table that no rule step reads yet.
constexpr std::string_view kNoRule = "No folder is cleaned for this category yet.";
// Used as the note of the Chrome last-download box in the Windows table.
constexpr std::string_view kInPrefs = "Kept inside the browser's settings file, which is never removed.";
// Fills in the defaults most rows want: checked, stored and enabled all true, with no note. A row
// then names only what it changes, in the order checked, stored, enabled, note. For example, the
// Office 2013 row passes one false and is unchecked but stored and enabled, while Broken Shortcuts
// passes two and is also not stored.
CategoryBox box(std::string_view tab, std::string_view group, std::string_view name, std::string_view caption,
                bool checked = true, bool stored = true, bool enabled = true, std::string_view note = {}) {
    return CategoryBox{tab, group, name, caption, checked, stored, enabled, note};
}

// The Windows table. Its tab strings must match the Windows list in categoryTabs. The rows of each
// group must stay together, because groupBoxesOf starts a new group box whenever the group changes
// from one row to the next. cbTypefiles is the only row built with enabled false. cbShortcuts,
// cbCrLastDL and cbMediaClassic are the rows with stored false.
const std::vector<CategoryBox>& windowsBoxes() {
    // C++ runs this initialization once, on the first call, even if several threads call at the
    // same moment; every later call returns the same vector.
    static const std::vector<CategoryBox> boxes = {
        box("Windows", "Windows Explorer", "cbRecent", "Recent Documents list"),
        box("Windows", "Windows Explorer", "cbRun", "Run lists", true, true, true, kNoRule),
        box("Windows", "Windows Explorer", "cbThumb", "Thumbnail Cache"),
        box("Windows", "Windows Explorer", "cbTaskBar", "Taskbar lists", true, true, true, kNoRule),
        box("Windows", "Windows Explorer", "cbShortcuts", "Broken Shortcuts", false, false),

        box("Windows", "Internet Explorer", "cbTempIE", "Temporary Internet files"),
        box("Windows", "Internet Explorer", "cbIEHistory", "History"),
        box("Windows", "Internet Explorer", "cbCookies", "Cookies"),
        box("Windows", "Internet Explorer", "cbTypefiles", "Recently typed files", false, true, false,
            kNoRule),
        box("Windows", "Internet Explorer", "cbIndexDAT", "Index.dat", true, true, true, kNoRule),
        box("Windows", "Internet Explorer", "cbLastDL", "Last download location", true, true, true, kNoRule),

        box("Windows", "Microsoft Edge", "cbEdgeTempFiles", "Temporary Internet files"),
        box("Windows", "Microsoft Edge", "cbEdgeHistory", "History"),
        box("Windows", "Microsoft Edge", "cbEdgeCookies", "Cookies"),
        box("Windows", "Microsoft Edge", "cbEdgeDlHistory", "Download history"),
        box("Windows", "Microsoft Edge", "cbEdgeRecent", "Recently typed files"),
        box("Windows", "Microsoft Edge", "cbEdgeIndex", "Index.dat"),

        box("Windows", "System", "cbDefender", "Windows Defender "),
        box("Windows", "System", "cbTempfiles", "Temporary files"),
        box("Windows", "System", "cbPrefetch", "Files in Prefetched folder"),
        box("Windows", "System", "cbMemory", "Memory dump files"),
        box("Windows", "System", "cbCheckDisk", "Check disk file fragments"),
        box("Windows", "System", "cbWinLogs", "Windows logs"),
        box("Windows", "System", "cbWinError", "Windows Error reporting"),

        box("Windows", "Chrome", "cdCrTemp", "Temporary Internet files"),
        box("Windows", "Chrome", "cbCrHistory", "History"),
        box("Windows", "Chrome", "cbCrCookies", "Cookies"),
        box("Windows", "Chrome", "cbCrLastDL", "Last download location", true, false, true, kInPrefs),
        box("Windows", "Chrome", "cbcrDLHistory", "Download history", true, true, true, kNoRule),
        box("Windows", "Chrome", "cbCRSession", "Session"),

        box("Applications", "Applications", "cbAcrobat", "Adobe Acrobat Reader DC"),
        box("Applications", "Applications", "cbGoogleEarth", "Google Earth"),
        box("Applications", "Applications", "cbOffice2007", "Office 2007"),
        box("Applications", "Applications", "cbOffice2010", "Office 2010"),
        box("Applications", "Applications", "cbOffice2013", "Office 2013", false),
        box("Applications", "Applications", "cbOneDrive", "MS One Drive"),
        box("Applications", "Applications", "cbAvast", "Avast Antivirus"),

        box("Applications", "Firefox", "cbfFoxCache", "Internet Cache"),
        box("Applications", "Firefox", "cbfFoxHistory", "Internet History"),
        box("Applications", "Firefox", "cbfFoxCookies", "Cookies", true, true, true, kNoRule),
        box("Applications", "Firefox", "cbfFoxDLHistory", "Download History", true, true, true, kNoRule),
        box("Applications", "Firefox", "cbfFoxSession", "Session", false, true, true, kNoRule),

        box("Applications", "Multimedia", "cbFlashPlayer", "Adobe Flash Player"),
        box("Applications", "Multimedia", "cbShockWave10", "Macromedia Shockwave 10", true, true, true,
            kNoRule),
        box("Applications", "Multimedia", "cbShockWave11", "Macromedia Shockwave 11", true, true, true,
            kNoRule),
        box("Applications", "Multimedia", "cbMediaClassic", "Media Player Classic", true, false, true,
            kNoRule),
        box("Applications", "Multimedia", "cbQuickTime", "Quicktime Player", false),
        box("Applications", "Multimedia", "cbWinMedia", "Windows Media Player", true, true, true, kNoRule),

        box("Applications", "Windows Store", "cbBingFinance", "Bing Finance", true, true, true, kNoRule),
        box("Applications", "Windows Store", "cbBingNews", "BIng News"),
        box("Applications", "Windows Store", "cbBingSports", "Bing Sports"),
        box("Applications", "Windows Store", "cbBingTravel", "Bing Travel"),
        box("Applications", "Windows Store", "cbSkype", "Skype Metro App", false),
        box("Applications", "Windows Store", "cbTwitter", "Twitter Metro App"),
    };
    // The string_views in the rows point at string literals or the constants above, so they stay
    // valid after the function returns.
    return boxes;
}

// This system's junk, grouped as a person here knows it: the desktop's own files
// first, then one group per program. Nothing that cannot exist here has a box.
const std::vector<CategoryBox>& linuxBoxes() {
    // Several names repeat the Windows table's names (cbRecent, cbThumb, cbTempfiles, cbfFoxCache,
    // cdCrTemp and others) with captions of their own. Code keyed on a name therefore reaches a
    // box on both systems, while findBox still answers only from the table of the System it is
    // asked about. No row here carries a note or is disabled, and only cbShortcuts has stored
    // false. The rows passing false start unchecked.
    static const std::vector<CategoryBox> boxes = {
        box("System", "System", "cbRecent", "Recent documents list"),
        box("System", "System", "cbThumb", "Thumbnails"),
        box("System", "System", "cbTempfiles", "Temporary files"),
        box("System", "System", "cbCrashReports", "Crash reports"),
        box("System", "System", "cbOldLogs", "Old logs"),
        box("System", "System", "cbShortcuts", "Broken launchers", false, false),
        box("System", "System", "cbHistories", "Shell and editor histories", false),
        box("System", "System", "cbTrash", "Trash", false),

        box("Applications", "Applications", "cbAppCaches", "Application caches"),

        box("Applications", "Firefox", "cbfFoxCache", "Cache"),
        box("Applications", "Firefox", "cbfFoxCookies", "Cookies"),
        box("Applications", "Firefox", "cbfFoxSession", "Session", false),
        box("Applications", "Firefox", "cbfFoxStorage", "Site storage", false),
        box("Applications", "Firefox", "cbfFoxForms", "Form history", false),

        box("Applications", "Chromium", "cbChromiumCache", "Cache"),
        box("Applications", "Chromium", "cbChromiumHistory", "History"),
        box("Applications", "Chromium", "cbChromiumCookies", "Cookies"),
        box("Applications", "Chromium", "cbChromiumSession", "Session", false),
        box("Applications", "Chromium", "cbChromiumStorage", "Site storage", false),

        box("Applications", "Google Chrome", "cdCrTemp", "Cache"),
        box("Applications", "Google Chrome", "cbCrHistory", "History"),
        box("Applications", "Google Chrome", "cbCrCookies", "Cookies"),
        box("Applications", "Google Chrome", "cbCRSession", "Session", false),
        box("Applications", "Google Chrome", "cbCrStorage", "Site storage", false),

        box("Applications", "Microsoft Edge", "cbEdgeTempFiles", "Cache"),
        box("Applications", "Microsoft Edge", "cbEdgeHistory", "History"),
        box("Applications", "Microsoft Edge", "cbEdgeCookies", "Cookies"),
        box("Applications", "Microsoft Edge", "cbEdgeSession", "Session", false),
        box("Applications", "Microsoft Edge", "cbEdgeStorage", "Site storage", false),

        box("Applications", "Brave", "cbBraveCache", "Cache"),
        box("Applications", "Brave", "cbBraveHistory", "History"),
        box("Applications", "Brave", "cbBraveCookies", "Cookies"),
        box("Applications", "Brave", "cbBraveSession", "Session", false),
        box("Applications", "Brave", "cbBraveStorage", "Site storage", false),

        box("Applications", "Opera", "cbOperaCache", "Cache"),
        box("Applications", "Opera", "cbOperaHistory", "History"),
        box("Applications", "Opera", "cbOperaCookies", "Cookies"),
        box("Applications", "Opera", "cbOperaSession", "Session", false),
        box("Applications", "Opera", "cbOperaStorage", "Site storage", false),

        box("Applications", "Vivaldi", "cbVivaldiCache", "Cache"),
        box("Applications", "Vivaldi", "cbVivaldiHistory", "History"),
        box("Applications", "Vivaldi", "cbVivaldiCookies", "Cookies"),
        box("Applications", "Vivaldi", "cbVivaldiSession", "Session", false),
        box("Applications", "Vivaldi", "cbVivaldiStorage", "Site storage", false),

        box("Applications", "Thunderbird", "cbTbirdCache", "Cache"),

        box("Applications", "Google Earth", "cbGoogleEarth", "Cache"),
    };
    return boxes;
}

} // namespace

// Any System other than Windows gets the second table, so a new System value would silently share
// it.
const std::vector<CategoryBox>& categoryBoxes(System system) {
    return system == System::Windows ? windowsBoxes() : linuxBoxes();
}

// Returns a pointer into the static table for the first box whose name matches exactly, or nullptr
// when there is none. Case counts, so "cbCRSession" matches but "cbCrSession" does not.
const CategoryBox* findBox(std::string_view name, System system) {
    for (const CategoryBox& box : categoryBoxes(system))
        if (box.name == name) return &box;
    return nullptr;
}

// The tabs in display order. The box tables use these same strings, which is what lets
// groupBoxesOf find any boxes for a tab.
const std::vector<std::string_view>& categoryTabs(System system) {
    static const std::vector<std::string_view> windows = {"Windows", "Applications"};
    static const std::vector<std::string_view> linux = {"System", "Applications"};
    return system == System::Windows ? windows : linux;
}

// Collects the group captions of one tab in table order, dropping a caption only when it repeats
// the one just added. The second table's "Applications" tab gives Applications, Firefox, Chromium,
// Google Chrome, Microsoft Edge, Brave, Opera, Vivaldi, Thunderbird and Google Earth. An unknown
// tab gives an empty list, and a group whose rows were split apart would appear twice.
std::vector<std::string_view> groupBoxesOf(std::string_view tab, System system) {
    std::vector<std::string_view> out;
    for (const CategoryBox& box : categoryBoxes(system))
        if (box.tab == tab && (out.empty() || out.back() != box.groupBox)) out.push_back(box.groupBox);
    return out;
}

// Five captions for Windows and three otherwise. They are separate lists, kept apart from the tab
// and group-box captions.
const std::vector<std::string_view>& tileGroups(System system) {
    static const std::vector<std::string_view> windows = {"Web Browers", "System files", "Windows Store",
                                                          "Multimedia", "Applications"};
    static const std::vector<std::string_view> linux = {"Web Browsers", "System", "Applications"};
    return system == System::Windows ? windows : linux;
}

namespace {

// A tile's position in this vector is what tileIndex returns, so inserting or reordering rows
// changes the indexes callers receive. The rows are listed in no grouping order.
const std::vector<SummaryTile>& windowsTiles() {
    static const std::vector<SummaryTile> tiles = {{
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

// One tile per browser and program, and one per kind of the system's junk, each
// under the caption of its category.
const std::vector<SummaryTile>& linuxTiles() {
    // The second system's tiles, built and returned in the same way as the Windows ones.
    static const std::vector<SummaryTile> tiles = {{
        {"Firefox", 0, 1, "Firefox", ""},
        {"Chromium", 0, 2, "Chromium", ""},
        {"Google Chrome", 0, 2, "Google Chrome", ""},
        {"Microsoft Edge", 0, 3, "Microsoft Edge", ""},
        {"Brave", 0, 2, "Brave", ""},
        {"Opera", 0, 4, "Opera", ""},
        {"Vivaldi", 0, 2, "Vivaldi", ""},
        {"Recent documents list", 1, 33, "Recent documents list", ""},
        {"Thumbnails", 1, 29, "Thumbnails", ""},
        {"Temporary files", 1, 20, "Temporary files", ""},
        {"Crash reports", 1, 26, "Crash reports", ""},
        {"Old logs", 1, 31, "Old logs", ""},
        {"Thunderbird", 2, 1, "Thunderbird", ""},
        {"Google Earth", 2, 28, "Google Earth", ""},
        {"Application caches", 2, 18, "Application caches", ""},
        {"Shell and editor histories", 1, 33, "Shell and editor histories", ""},
        {"Trash", 1, 20, "Trash", ""},
    }};
    return tiles;
}

} // namespace

// As with the boxes, any System other than Windows gets the second list.
const std::vector<SummaryTile>& summaryTiles(System system) {
    return system == System::Windows ? windowsTiles() : linuxTiles();
}

// A linear search for the first tile whose bare caption matches exactly, returning its position or
// -1. "Firefox" gives 9 on Windows, the tenth row, and 0 on the other system. A caption from the
// other system's list only gives -1.
int tileIndex(std::string_view bareCaption, System system) {
    const auto& tiles = summaryTiles(system);
    for (std::size_t i = 0; i < tiles.size(); ++i)
        if (tiles[i].bareCaption == bareCaption) return static_cast<int>(i);
    return -1;
}

} // namespace junk
