// The Windows build's junk rules: the table of steps over the Windows folders,
// checked here with those folders inside the sandbox (the table is plain data,
// so it runs on every system; under Wine it is the build's own table).
#include "junk/categories.h"
#include "junk/rules.h"
#include "junk/scan.h"
#include "platform/paths.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

namespace {

namespace fs = std::filesystem;
using junk::System;

fs::path at(const std::string& utf8) {
    return platform::pathFromUtf8(utf8);
}

// A user's Windows folders below the sandbox. The user's name is beyond one code
// page and beyond 16 bits, as a profile folder's name may be.
struct WindowsHome {
    explicit WindowsHome(orvtest::Sandbox& box) : root(box.root() / "C") {
        auto& w = places.windows;
        auto dir = [&](const fs::path& p) {
            fs::create_directories(p);
            return platform::utf8Of(p);
        };
        const fs::path user = root / "Users" / u8"Zo\u00eb \u65e5\u672c \U0001F600";
        w.profile = dir(user);
        w.appData = dir(user / "AppData" / "Roaming");
        w.localAppData = dir(user / "AppData" / "Local");
        w.recent = dir(user / "AppData" / "Roaming" / "Microsoft" / "Windows" / "Recent");
        w.windows = dir(root / "Windows");
        w.commonAppData = dir(root / "ProgramData");
        w.temp = dir(user / "AppData" / "Local" / "Temp");
        w.history = dir(user / "AppData" / "Local" / "Microsoft" / "Windows" / "History");
        w.cookies = dir(user / "AppData" / "Local" / "Microsoft" / "Windows" / "INetCookies");
        w.internetCache = dir(user / "AppData" / "Local" / "Microsoft" / "Windows" / "INetCache");
        w.commonFiles = dir(root / "Program Files" / "Common Files");
    }
    static std::string put(const fs::path& path, const std::string& content = "x") {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
        return platform::utf8Of(path);
    }
    fs::path local() const { return at(places.windows.localAppData); }
    fs::path roaming() const { return at(places.windows.appData); }

    fs::path root;
    junk::JunkPlaces places;
};

const junk::JunkStep* stepFor(const std::vector<junk::JunkStep>& steps, const std::string& box,
                              const std::string& description) {
    for (const auto& s : steps)
        if (s.box == box && s.description == description) return &s;
    return nullptr;
}

std::string sep(std::initializer_list<const char*> parts) {
    std::string out;
    for (const char* part : parts)
        out = out.empty() ? part : platform::joinPath(out, part);
    return out;
}

using WindowsRules = orvtest::SandboxTest;

// Every box of the Windows table with a step has no note; each of the others
// says why it stays greyed out. Steps keep the table's order, names and tiles.
TEST_F(WindowsRules, StepsFollowTheTableAndEveryStepLessBoxSaysSo) {
    WindowsHome h(sandbox);
    h.places.windows.systemDrive = platform::utf8Of(h.root);
    const auto steps = junk::windowsJunkSteps(h.places);
    std::set<std::string> boxes;
    for (const auto& s : steps) {
        ASSERT_NE(junk::findBox(s.box, System::Windows), nullptr) << s.box;
        boxes.insert(s.box);
        EXPECT_LT(s.tile, junk::kTileCount) << s.box;
        EXPECT_TRUE(s.tile >= 0 || s.box == "cbShortcuts") << s.box;
    }
    for (const auto& box : junk::categoryBoxes(System::Windows))
        EXPECT_EQ(box.note.empty(), boxes.count(std::string(box.name)) > 0) << box.name;
    ASSERT_GE(steps.size(), 3u);
    EXPECT_EQ(steps[0].box, "cbRecent");
    EXPECT_EQ(steps[1].box, "cbThumb");
    EXPECT_EQ(steps[2].box, "cbShortcuts");
    EXPECT_EQ(steps.back().box, "cbfFoxHistory");

    // A few rows as the table gives them: where each looks, for what, counted where.
    struct Row {
        const char* box;
        const char* description;
        int tile;
        std::string folder;
        std::vector<std::string> masks;
    };
    const auto& w = h.places.windows;
    const std::vector<Row> rows = {
        {"cbRecent", "Recently Accessed Documents", 26, w.recent, {"*.lnk"}},
        {"cbPrefetch", "Files in Prefetch folder", 16, platform::joinPath(w.windows, "Prefetch"), {"*.pf"}},
        {"cbMemory", "Crash Dump files", 13, w.windows, {"*.dmp"}},
        {"cbCheckDisk", "System CHKDSK error files", 7, w.commonFiles, {"*.chk"}},
        {"cbTempfiles", "Programs Temporary files", 20, w.temp, {"*.*"}},
        {"cbTempfiles", "Windows Temporary files", 20, platform::joinPath(w.windows, "Temp"), {"*.*"}},
        {"cdCrTemp",
         "Chrome Temporary Internet files",
         8,
         platform::joinPath(w.localAppData, sep({"Google", "Chrome", "User Data", "Default", "Cache"})),
         {"*", "*.", "*.*"}},
        {"cbWinError",
         "Windows Error Reporting",
         28,
         platform::joinPath(w.commonAppData, sep({"Microsoft", "Windows", "WER", "ReportArchive"})),
         {"*.*"}},
    };
    for (const Row& row : rows) {
        const junk::JunkStep* s = stepFor(steps, row.box, row.description);
        ASSERT_NE(s, nullptr) << row.box << " " << row.description;
        EXPECT_EQ(s->tile, row.tile) << row.box;
        EXPECT_EQ(s->folders, std::vector<std::string>{row.folder}) << row.box;
        EXPECT_EQ(s->masks, row.masks) << row.box;
    }
    const junk::JunkStep* links = stepFor(steps, "cbShortcuts", "Broken Shortcuts");
    ASSERT_NE(links, nullptr);
    EXPECT_EQ(links->kind, junk::StepKind::BrokenShortcuts);
    EXPECT_EQ(links->launcherFolders, std::vector<std::string>{w.systemDrive});
}

// A scan with the table finds what each mask names and nothing beside it:
// "*.lnk" in Recent, names without a dot only where "*" or "*." asks for them,
// and the Firefox profile found through profiles.ini below the local folder.
TEST_F(WindowsRules, AScanListsWhatTheMasksNameInTheFoldersTheTableGives) {
    WindowsHome h(sandbox);
    const auto& w = h.places.windows;
    const std::string recentLink = WindowsHome::put(at(w.recent) / "report.docx.lnk");
    WindowsHome::put(at(w.recent) / "desktop.ini");
    const fs::path chrome = h.local() / "Google" / "Chrome" / "User Data" / "Default";
    const std::string cacheNoDot = WindowsHome::put(chrome / "Cache" / "data_0");
    const std::string cacheIndex = WindowsHome::put(chrome / "Cache" / "index.tmp");
    WindowsHome::put(chrome / "Current Session" / "no_dot_here"); // "*.*" only
    const std::string temp = WindowsHome::put(at(w.temp) / "setup.log");
    WindowsHome::put(h.roaming() / "Mozilla" / "Firefox" / "profiles.ini",
                     "[Profile0]\nName=default\nIsRelative=1\nPath=Profiles/abc.default\n");
    const fs::path profile = h.local() / "Mozilla" / "Firefox" / "Profiles" / "abc.default";
    // Spelt as the table spells it: Windows ignores the case, a Linux run of this test does not.
    const std::string entry = WindowsHome::put(profile / "CACHE2" / "ENTRIES" / "0A1B2C");
    WindowsHome::put(profile / "places.sqlite"); // never junk: no step names the profile's own files

    struct Quiet : junk::ScanObserver {
    } quiet;
    junk::JunkResult result;
    ASSERT_EQ(junk::runJunkScan(
                  junk::windowsJunkSteps(h.places), [](const std::string&) { return true; }, result, quiet),
              junk::ScanEnd::Completed);
    std::map<std::string, std::set<std::string>> found; // box -> paths
    for (const auto& category : result.FIDLIST)
        for (const auto& file : category.Details)
            found[category.box].insert(file.Caption);
    const std::map<std::string, std::set<std::string>> expected = {
        {"cbRecent", {recentLink}},
        {"cdCrTemp", {cacheNoDot, cacheIndex}},
        {"cbTempfiles", {temp}},
        {"cbfFoxCache", {entry}},
    };
    EXPECT_EQ(found, expected);
    EXPECT_EQ(result.tileBytes[26] > 0, true) << "Recent counts on tile 26";
}

// A profile path that climbs out of the Firefox folder gives no Firefox steps a folder.
TEST_F(WindowsRules, AFirefoxProfileOutsideItsFolderIsNeverSearched) {
    WindowsHome h(sandbox);
    WindowsHome::put(h.roaming() / "Mozilla" / "Firefox" / "profiles.ini",
                     "[Profile0]\nIsRelative=1\nPath=../../../../../Windows\n");
    for (const auto& s : junk::windowsJunkSteps(h.places)) {
        if (s.browser == junk::Browser::Firefox) {
            EXPECT_TRUE(s.folders.empty()) << s.description;
        }
    }
}

// The deep scan looks at the system drive for the chosen masks and never in the suite's data.
TEST_F(WindowsRules, DeepScanSearchesTheSystemDriveButNotTheSuitesData) {
    WindowsHome h(sandbox);
    h.places.windows.systemDrive = platform::utf8Of(h.root);
    h.places.neverEnter = {platform::utf8Of(h.root / "ProgramData" / "ORV10")};
    EXPECT_TRUE(junk::windowsDeepScanSteps(h.places, {}).empty());
    const auto steps = junk::windowsDeepScanSteps(h.places, {"*.bak"});
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].folders, std::vector<std::string>{platform::utf8Of(h.root)});
    EXPECT_EQ(steps[0].masks, std::vector<std::string>{"*.bak"});
    EXPECT_EQ(steps[0].filter.skipFolders, h.places.neverEnter);
}

} // namespace
