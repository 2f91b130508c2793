// The vocabulary of the junk cleaner: masks, the boxes and their steps, and
// where the browsers' profiles are found.
#include "junk/junk_home.h"

#include "junk/browsers.h"
#include "junk/categories.h"
#include "junk/rules.h"
#include "platform/fakes.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace orvtest;

// Chrome, Edge and Firefox profiles are made first so their boxes get steps to check. A negative
// tile passes the EXPECT_LT below; only the upper bound is tested here, because cbShortcuts has no
// tile.
TEST_F(SandboxTest, EveryBoxWithAStepHasNoNoteAndEveryOtherHasOne) {
    JunkHome h(sandbox);
    h.chromeProfile();
    h.chromeProfile("microsoft-edge");
    h.firefoxProfile();
    std::set<std::string> stepBoxes;
    for (const auto& step : junk::junkSteps(h.places)) {
        ASSERT_NE(junk::findBox(step.box), nullptr) << step.box;
        stepBoxes.insert(step.box);
        EXPECT_LT(step.tile, junk::kTileCount);
    }
    // A box's note must be empty exactly when some step names the box. A box with a step but a
    // note fails, and so does a box with no step and no note.
    for (const auto& box : junk::categoryBoxes())
        EXPECT_EQ(box.note.empty(), stepBoxes.count(std::string(box.name)) > 0) << box.name;
}

// Each system shows its own categories: Windows keeps its tabs, groups, boxes and
// thirty tiles; here every box names something this system has, under its own
// name, and none is greyed out for lack of a counterpart.
TEST(JunkCategories, EachSystemHasItsOwnTable) {
    using junk::System;
    // The Windows table is read on any system by passing System::Windows, so these lists hold on
    // Linux too; groupBoxesOf takes a tab name and keeps the table's order.
    EXPECT_EQ(junk::groupBoxesOf("Windows", System::Windows),
              (std::vector<std::string_view>{"Windows Explorer", "Internet Explorer", "Microsoft Edge",
                                             "System", "Chrome"}));
    EXPECT_EQ(junk::groupBoxesOf("Applications", System::Windows),
              (std::vector<std::string_view>{"Applications", "Firefox", "Multimedia", "Windows Store"}));
    // The Windows table keeps exactly thirty summary tiles.
    EXPECT_EQ(junk::summaryTiles(System::Windows).size(), 30u);
    // The result of findBox is dereferenced without a check, so this assumes cbRecent is in the
    // Windows table.
    EXPECT_EQ(junk::findBox("cbRecent", System::Windows)->caption, "Recent Documents list");

    // Linux has only two tabs, so every Linux group box falls under System or Applications.
    EXPECT_EQ(junk::categoryTabs(System::Linux), (std::vector<std::string_view>{"System", "Applications"}));
    EXPECT_EQ(junk::groupBoxesOf("System", System::Linux), (std::vector<std::string_view>{"System"}));
    EXPECT_EQ(junk::groupBoxesOf("Applications", System::Linux),
              (std::vector<std::string_view>{"Applications", "Firefox", "Chromium", "Google Chrome",
                                             "Microsoft Edge", "Brave", "Opera", "Vivaldi", "Thunderbird",
                                             "Google Earth"}));
    // std::string_view::find matches substrings with case kept, so "Windows" also catches a
    // caption such as "Windows Explorer", and "windows" in lower case would pass.
    const char* foreign[] = {"Windows",  "Internet Explorer",
                             "Explorer", "Index.dat",
                             "Prefetch", "Defender",
                             "Office",   "Bing",
                             "Metro",    "Flash",
                             "Shockwave"};
    // Every Linux box must have no note and be enabled; a box greyed out for lack of a counterpart
    // would fail here.
    for (const auto& box : junk::categoryBoxes(System::Linux)) {
        EXPECT_TRUE(box.note.empty()) << box.name;
        EXPECT_TRUE(box.enabled) << box.name;
        for (const char* word : foreign) {
            EXPECT_EQ(box.groupBox.find(word), std::string_view::npos) << box.name;
            EXPECT_EQ(box.caption.find(word), std::string_view::npos) << box.name;
        }
    }
    // Linux may use fewer tiles than kTileCount, never more; step tiles index into this list in
    // the next test.
    EXPECT_LE(junk::summaryTiles(System::Linux).size(), std::size_t(junk::kTileCount));
    for (std::string_view group : junk::tileGroups(System::Linux))
        EXPECT_EQ(group.find("Windows"), std::string_view::npos);
}

// A category's tile is its program's, or in the System and Applications groups its own caption's.
TEST_F(SandboxTest, StepsAreListedUnderTheirBoxesCaptionsAndCountedOnTheMatchingTile) {
    // Five Chromium-style profiles, each a Default folder holding Preferences, plus Opera's,
    // Firefox's and Thunderbird's, so steps for all ten Applications group boxes can appear.
    JunkHome h(sandbox);
    for (const char* browser :
         {"chromium", "google-chrome", "microsoft-edge", "BraveSoftware/Brave-Browser", "vivaldi"})
        h.chromeProfile(browser);
    // Opera's Preferences sits straight in its config folder, with no Default profile folder below
    // it.
    JunkHome::put(h.config / "opera/Preferences", "{}");
    h.firefoxProfile();
    JunkHome::put(h.home / ".thunderbird/profiles.ini", "[Profile0]\nPath=x.default\nIsRelative=1\n");
    // The profile folder has to exist: the missing-folder case of
    // FirefoxDefaultProfileFromProfilesIni yields no profile.
    std::filesystem::create_directories(h.home / ".thunderbird/x.default");
    std::set<std::string> groups;
    for (const auto& step : junk::junkSteps(h.places)) {
        const junk::CategoryBox* box = junk::findBox(step.box);
        ASSERT_NE(box, nullptr) << step.box;
        EXPECT_EQ(step.group, box->groupBox);
        EXPECT_EQ(step.description, box->caption);
        groups.insert(step.group);
        // cbShortcuts may carry a negative tile, as the Windows test allows, so it is skipped
        // before indexing summaryTiles.
        if (step.box == "cbShortcuts") continue;
        ASSERT_GE(step.tile, 0) << step.box;
        const auto& tile = junk::summaryTiles()[step.tile];
        // System and Applications steps count on a tile named by their own caption, such as
        // "Thumbnails"; browser steps share their group's tile, so a Firefox cookies step counts
        // on "Firefox".
        const bool own = box->groupBox == "System" || box->groupBox == "Applications";
        EXPECT_EQ(tile.bareCaption, own ? box->caption : box->groupBox) << step.box;
        // A step tied to a browser must name at least one file or folder.
        if (step.browser != junk::Browser::None) {
            EXPECT_FALSE(step.files.empty() && step.folders.empty()) << step.box;
        }
    }
    // Eleven groups: System plus the ten group boxes of the Linux Applications tab.
    EXPECT_EQ(groups.size(), 11u) << "every group box has steps";
}

TEST_F(SandboxTest, StepsNeverNameBookmarksOrExtensionState) {
    JunkHome h(sandbox);
    h.chromeProfile();
    h.firefoxProfile();
    for (const auto& step : junk::junkSteps(h.places)) {
        for (const auto& list : {step.files, step.folders})
            for (const auto& path : list) {
                EXPECT_EQ(path.find("places.sqlite"), std::string::npos) << path;
                EXPECT_EQ(path.find("Extension State"), std::string::npos) << path;
                // places.varLog points into the sandbox, so a step still naming the real /var/log
                // shows up here.
                EXPECT_EQ(path.find("/var/log"), std::string::npos) << path;
                EXPECT_NE(path, "/") << step.box;
            }
    }
}

TEST_F(SandboxTest, FirefoxDefaultProfileFromProfilesIni) {
    JunkHome h(sandbox);
    // The Firefox folder is passed in as an argument, so any folder works, not only
    // .mozilla/firefox.
    auto root = h.home / "ff";
    std::filesystem::create_directories(root / "a.default");
    std::filesystem::create_directories(root / "b.release");
    std::filesystem::create_directories(h.home / "elsewhere");
    // "outside" is below the sandbox but not below home; the absolute-path cases use it to test
    // the home bound.
    std::filesystem::create_directories(sandbox.root() / "outside");
    const std::string outside = (sandbox.root() / "outside").string();
    const std::string inside = (h.home / "elsewhere").string();
    struct Case {
        const char* what;
        std::string ini;
        std::string folder; // expected, relative to root unless absolute; "" for none
    } cases[] = {
        {"install section wins", "[Install1]\nDefault=b.release\n[Profile0]\nPath=a.default\nDefault=1\n",
         "b.release"},
        {"Default=1", "[Profile0]\nPath=a.default\n[Profile1]\nPath=b.release\nDefault=1\n", "b.release"},
        {"Profile0 fallback", "[Profile0]\nPath=a.default\nIsRelative=1\n", "a.default"},
        {"dot-dot refused", "[Profile0]\nPath=../elsewhere\nIsRelative=1\n", ""},
        {"absolute outside home refused", "[Profile0]\nPath=" + outside + "\nIsRelative=0\n", ""},
        {"absolute inside home", "[Profile0]\nPath=" + inside + "\nIsRelative=0\n", inside},
        {"the Firefox folder itself refused", "[Profile0]\nPath=.\nIsRelative=1\n", ""},
        {"the Firefox folder through ./ refused", "[Profile0]\nPath=./.\nIsRelative=1\n", ""},
        {"home itself refused", "[Profile0]\nPath=" + h.home.string() + "/.\nIsRelative=0\n", ""},
        {"relative given as absolute refused", "[Profile0]\nPath=/a.default\nIsRelative=1\n", ""},
        {"missing folder", "[Profile0]\nPath=gone\n", ""},
        {"no profile", "[General]\nStartWithLastProfile=1\n", ""},
    };
    for (const Case& c : cases) {
        JunkHome::put(root / "profiles.ini", c.ini);
        // The third argument is the home that absolute profile paths must stay under; "/a.default"
        // with IsRelative=1 is refused, not read as relative.
        auto profile = junk::firefoxDefaultProfile(root.string(), (h.cache / "ff").string(), h.home.string());
        if (c.folder.empty()) {
            EXPECT_FALSE(profile) << c.what;
            continue;
        }
        ASSERT_TRUE(profile) << c.what;
        // An absolute expectation is used as is; otherwise it is joined to root, so "b.release"
        // expects root/"b.release".
        std::string expected = c.folder.front() == '/' ? c.folder : (root / c.folder).string();
        EXPECT_EQ(profile->folder, expected) << c.what;
    }
    std::filesystem::remove(root / "profiles.ini");
    // With no profiles.ini there is no profile, even with an empty cache folder.
    EXPECT_FALSE(junk::firefoxDefaultProfile(root.string(), "", h.home.string())) << "no profiles.ini";
}

// The match ignores case and ".exe" and accepts names such as "vivaldi-bin" and "firefox-esr", but
// "firefoxy" matches nothing, so it is no prefix match.
TEST(JunkBrowsers, ExecutablesAndTheRunningList) {
    EXPECT_EQ(junk::browserOfExecutable("CHROME.EXE"), junk::Browser::Chrome);
    EXPECT_EQ(junk::browserOfExecutable("chromium"), junk::Browser::Chromium);
    EXPECT_EQ(junk::browserOfExecutable("vivaldi-bin"), junk::Browser::Vivaldi);
    EXPECT_EQ(junk::browserOfExecutable("thunderbird"), junk::Browser::Thunderbird);
    EXPECT_EQ(junk::browserOfExecutable("firefox-esr"), junk::Browser::Firefox);
    EXPECT_EQ(junk::browserOfExecutable("msedge"), junk::Browser::Edge);
    EXPECT_EQ(junk::browserOfExecutable("firefoxy"), junk::Browser::None);

    platform::FakeServicesGuard fakes;
    // The guard's fake process list lasts for this scope: bash is ignored and the two firefox-esr
    // processes make a single entry.
    fakes.processes().list = {{10, "bash"}, {11, "firefox-esr"}, {12, "firefox-esr"}, {13, "chrome"}};
    auto running = junk::findRunningBrowsers();
    ASSERT_EQ(running.size(), 2u) << "one entry per browser";
    EXPECT_EQ(running[0].caption, "Firefox");
    EXPECT_EQ(running[0].pid, 11) << "the first process found";
    // The entries follow the process list's order, so Chrome, at pid 13, comes second.
    EXPECT_EQ(running[1].description, "Google Chrome Web Browser");
}

} // namespace
