// The junk scan over a sandbox home: what each kind of step lists, what it
// must never list, totals, tiles and cancelling.
#include "junk/junk_home.h"

#include "junk/categories.h"
#include "junk/clean.h"
#include "junk/rules.h"
#include "junk/scan.h"
#include "platform/fakes.h"
#include "platform/type_names.h"
#include "support/system.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

namespace {

using namespace orvtest;
namespace fs = std::filesystem;

// A BoxChecked that ticks every box.
bool allBoxes(const std::string&) {
    return true;
}

// Paths listed per "group/description", for comparing.
std::map<std::string, std::set<std::string>> listing(const junk::JunkResult& r) {
    // Steps that share a group and a description merge into one set, so two Thumbnails places give
    // one "System/Thumbnails" key.
    std::map<std::string, std::set<std::string>> out;
    for (const auto& c : r.FIDLIST)
        for (const auto& f : c.Details)
            out[c.fGroup + "/" + c.Description].insert(f.Caption);
    return out;
}

// The same result is reused across scans; the second deep scan at the end expects a scan to
// replace what a previous one left.
struct ScanFixture : SandboxTest {
    JunkHome h{sandbox};
    junk::JunkResult result;
    junk::ScanObserver quiet;

    // The steps are rebuilt from h.places on each call, so a test that changes h.places before
    // scanning is heard.
    junk::ScanEnd scan(const junk::BoxChecked& boxes = allBoxes) {
        return junk::runJunkScan(junk::junkSteps(h.places), boxes, result, quiet);
    }
};

TEST_F(ScanFixture, TypesComeFromTheNameAloneAndEachNameWithoutExtensionIsTypedWhole) {
    // Contents that say otherwise than the names, so a type read from the contents shows.
    const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(64, '\0');
    struct Case {
        const char* name;
        const char* content;
        std::string type;
    };
    // Makefile is typed by its whole name and "notes" by nothing. The contents never decide: a.txt
    // is text, b.TXT matches regardless of case, and an unknown extension becomes "ZQX File".
    const Case cases[] = {
        {"Makefile", "all:\n", platform::shellTypeName("Makefile")},
        {"notes", png.c_str(), "File"},
        {"a.txt", png.c_str(), platform::shellTypeName("x.txt")},
        {"b.TXT", "text", platform::shellTypeName("x.txt")},
        {"c.zqx", "text", "ZQX File"},
    };
    // All the files go under thumbnails so that one step lists every one of them.
    for (const Case& c : cases)
        JunkHome::put(h.cache / "thumbnails/normal" / c.name, c.content);
    ASSERT_EQ(scan(), junk::ScanEnd::Completed);
    std::map<std::string, std::string> types;
    for (auto& category : result.FIDLIST)
        for (auto& f : category.Details)
            types[fs::path(f.Caption).filename().string()] = junk::typeText(f);
    for (const Case& c : cases)
        EXPECT_EQ(types[c.name], c.type) << c.name;
    EXPECT_NE(types["Makefile"], "File") << "the desktop knows Makefiles by name";
}

TEST_F(ScanFixture, BrowserStepsListTheirFilesAndNeverBookmarksOrExtensionState) {
    // A Chrome profile with caches, history, cookies and state that must stay.
    auto chrome = h.chromeProfile();
    // Chrome's cache lives under ~/.cache, not in the profile, so the Cache step must look in both
    // trees.
    auto cacheFile = JunkHome::put(h.cache / "google-chrome/Default/Cache/Cache_Data/f_000001", "12345");
    auto history = JunkHome::put(chrome / "History", "hh");
    auto cookies = JunkHome::put(chrome / "Network/Cookies", "c");
    auto session = JunkHome::put(chrome / "Sessions/Session_1", "s");
    JunkHome::put(chrome / "Extension State/000003.log", "keep");
    JunkHome::put(chrome / "Bookmarks", "keep");
    // A Firefox profile.
    auto ff = h.firefoxProfile();
    JunkHome::put(ff / "places.sqlite", "bookmarks");
    auto ffCookies = JunkHome::put(ff / "cookies.sqlite", "cc");
    // Firefox's cache is found by the profile's folder name below ~/.cache/mozilla/firefox.
    auto ffCache =
        JunkHome::put(h.cache / "mozilla/firefox/abcd.default-release/cache2/entries/ABCDEF", "zz");

    ASSERT_EQ(scan(), junk::ScanEnd::Completed);
    auto l = listing(result);
    EXPECT_EQ(l["Google Chrome/Cache"], std::set<std::string>{cacheFile});
    EXPECT_EQ(l["Google Chrome/History"], std::set<std::string>{history});
    EXPECT_EQ(l["Google Chrome/Cookies"], std::set<std::string>{cookies});
    EXPECT_EQ(l["Google Chrome/Session"], std::set<std::string>{session});
    EXPECT_EQ(l["Firefox/Cookies"], std::set<std::string>{ffCookies});
    EXPECT_EQ(l["Firefox/Cache"], std::set<std::string>{ffCache});
    // Each listed path is checked, so a keep file picked up by any category fails even if every
    // expected set matches.
    for (const auto& [name, paths] : l)
        for (const auto& p : paths) {
            EXPECT_EQ(p.find("places.sqlite"), std::string::npos);
            EXPECT_EQ(p.find("Extension State"), std::string::npos);
            EXPECT_EQ(p.find("Bookmarks"), std::string::npos);
        }
    for (const auto& c : result.FIDLIST) {
        if (c.fGroup == "Google Chrome") {
            EXPECT_EQ(c.browser, junk::Browser::Chrome);
        }
        if (c.fGroup == "Firefox") {
            EXPECT_EQ(c.browser, junk::Browser::Firefox);
        }
    }
}

TEST_F(ScanFixture, SiteStorageAndFormHistoryAreTheirOwnBoxesOffByDefaultAndNeverAnExtensionsData) {
    auto chrome = h.chromeProfile();
    auto local = JunkHome::put(chrome / "Local Storage/leveldb/000003.log", "l");
    auto worker = JunkHome::put(chrome / "Service Worker/CacheStorage/abc/index", "w");
    auto site = JunkHome::put(chrome / "IndexedDB/https_example.com_0.indexeddb.leveldb/000001.log", "i");
    JunkHome::put(chrome / "IndexedDB/chrome-extension_abcdef_0.indexeddb.leveldb/000001.log", "keep");
    JunkHome::put(chrome / "Local Extension Settings/abcdef/000001.log", "keep");
    auto cookies = JunkHome::put(chrome / "Network/Cookies", "c");
    auto ff = h.firefoxProfile();
    auto ffSite = JunkHome::put(ff / "storage/default/https+++example.com/ls/data.sqlite", "s");
    auto ffTemp = JunkHome::put(ff / "storage/temporary/https+++other.org/cache/morgue/1", "t");
    JunkHome::put(ff / "storage/default/moz-extension+++0a1b2c/idb/1.sqlite", "keep");
    JunkHome::put(ff / "storage/permanent/chrome/idb/1.sqlite", "keep");
    auto ffStore = JunkHome::put(ff / "webappsstore.sqlite", "w");
    auto ffForms = JunkHome::put(ff / "formhistory.sqlite", "f");
    // Climbs up "up" parents. Example: folder(local, 2) turns ".../Local
    // Storage/leveldb/000003.log" into ".../Local Storage", and folder(ffTemp, 3) gives
    // ".../https+++other.org".
    auto folder = [](const std::string& file, int up) {
        fs::path p(file);
        for (int i = 0; i < up; ++i)
            p = p.parent_path();
        return p.string();
    };

    // Only boxes ticked by default are scanned; findBox returning null for a name counts as
    // unticked.
    ASSERT_EQ(scan([](const std::string& box) {
                  const junk::CategoryBox* b = junk::findBox(box);
                  return b && b->checkedByDefault;
              }),
              junk::ScanEnd::Completed);
    auto byDefault = listing(result);
    EXPECT_EQ(byDefault.count("Google Chrome/Site storage"), 0u);
    EXPECT_EQ(byDefault.count("Firefox/Site storage"), 0u);
    EXPECT_EQ(byDefault.count("Firefox/Form history"), 0u);
    EXPECT_EQ(byDefault.count("Google Chrome/Session"), 0u) << "session files are off by default too";

    // The second scan ticks every box, including those off by default.
    ASSERT_EQ(scan(), junk::ScanEnd::Completed);
    auto l = listing(result);
    // Each store and each site's folder is one item.
    EXPECT_EQ(l["Google Chrome/Site storage"],
              (std::set<std::string>{folder(local, 2), folder(worker, 3), folder(site, 1)}));
    EXPECT_EQ(l["Firefox/Site storage"],
              (std::set<std::string>{folder(ffSite, 2), folder(ffTemp, 3), ffStore}));
    EXPECT_EQ(l["Firefox/Form history"], std::set<std::string>{ffForms});
    // The Cookies file is left out of the Site storage lists, so it is counted once.
    EXPECT_EQ(l["Google Chrome/Cookies"], std::set<std::string>{cookies}) << "cookies only under their box";
}

TEST_F(ScanFixture, RotatedLogsAreListedOnlyBesideTheLogTheyCameFrom) {
    const fs::path app = h.data / "app";
    JunkHome::put(app / "app.log", "live");
    JunkHome::put(app / "notes.txt", "live");
    JunkHome::put(app / "logs/server", "live");
    JunkHome::put(h.varLog / "syslog", "live");
    struct Case {
        fs::path file;
        bool listed;
    };
    // A rotation is a small number, ".old" or a date suffix beside a live log. ".1234" and "-2025"
    // do not qualify, nor does a suffix on a missing log or a non-log file; a folder named logs
    // counts any file.
    const Case cases[] = {
        {app / "app.log.1", true},
        {app / "app.log.2.gz", true},
        {app / "app.log.old", true},
        {app / "app.log-20250101.gz", true},
        {app / "app.log.1234", false},    // not a rotation's number
        {app / "app.log-2025.gz", false}, // nor a date
        {app / "gone.log.1", false},      // no log beside it
        {app / "notes.txt.1", false},     // beside a file that is no log
        {app / "logs/server.1", true},    // in a folder of logs
        {h.config / "tool/tool.log.3.xz", true},
        {h.home / ".local/state/editor/editor.log.old", true},
        {h.varLog / "syslog.1", true},
    };
    JunkHome::put(h.config / "tool/tool.log", "live");
    JunkHome::put(h.home / ".local/state/editor/editor.log", "live");
    std::set<std::string> expected;
    for (const Case& c : cases) {
        JunkHome::put(c.file, "old");
        if (c.listed) expected.insert(c.file.string());
    }
    // Another user's in the system's logs, and a link, are never listed.
    auto others = JunkHome::put(h.varLog / "syslog.2.gz", "theirs");
    bool chowned = runCommand("chown 65534 '" + others + "' 2>/dev/null") == 0;
    // A link named like a rotation, pointing at the live log, must not be listed.
    orvtest::makeSymlink(app / "app.log", app / "app.log.5");
    // Points places at the sandbox's state folder so editor.log.old below it is searched.
    h.places.state = (h.home / ".local/state").string();

    ASSERT_EQ(scan([](const std::string& box) { return box == "cbOldLogs"; }), junk::ScanEnd::Completed);
    auto l = listing(result);
    if (!chowned) l["System/Old logs"].erase(others);
    EXPECT_EQ(l["System/Old logs"], expected);
}

TEST_F(ScanFixture, TemporaryFilesAreOnlyOldRegularFilesOfTheUserOutsideSessionFolders) {
    // Only aged files qualify: fresh.tmp keeps today's time. The X11, ssh and systemd-private
    // folders are skipped though aged, and so are the fifo and another user's file.
    auto old = JunkHome::put(h.temp / "build-123/old.o", "1234");
    JunkHome::age(old);
    auto fresh = JunkHome::put(h.temp / "fresh.tmp", "1");
    auto x11 = JunkHome::put(h.temp / ".X11-unix/X0", "s");
    auto ssh = JunkHome::put(h.temp / "ssh-abc/agent.1", "s");
    auto priv = JunkHome::put(h.temp / "systemd-private-1-foo/tmp/x", "s");
    auto varOld = JunkHome::put(h.varTmp / "left.over", "12");
    for (const auto& p : {x11, ssh, priv, varOld})
        JunkHome::age(p);
    runCommand("mkfifo '" + (h.temp / "a.fifo").string() + "'");
    runCommand("touch -d '3 days ago' '" + (h.temp / "a.fifo").string() + "'");
    auto others = JunkHome::put(h.temp / "others.tmp", "o");
    JunkHome::age(others);
    bool chowned = runCommand("chown 65534 '" + others + "' 2>/dev/null") == 0;

    ASSERT_EQ(scan(), junk::ScanEnd::Completed);
    auto l = listing(result);
    // /tmp and /var/tmp results merge into one category.
    EXPECT_EQ(l["System/Temporary files"], (std::set<std::string>{old, varOld}))
        << "both folders, one category";
    if (!chowned) std::printf("could not give a file to another user; the owner check went untried\n");
}

TEST_F(ScanFixture, WithoutATemporaryFolderTheTempStepsAreSkipped) {
    // An aged file in the current folder, which the temp step must not fall back to.
    auto stray = JunkHome::put(fs::current_path() / "orv-stray-test.tmp", "x");
    JunkHome::age(stray);
    // TMPDIR names a folder that does not exist, so fromEnvironment has to leave temp empty.
    orvtest::setEnvironment("TMPDIR", (sandbox.root() / "no-tmp").string()); // the sandbox puts it back
    h.places = junk::JunkPlaces::fromEnvironment();
    EXPECT_EQ(h.places.temp, "") << "never the current folder";
    h.places.varTmp = (sandbox.root() / "no-such").string();
    ASSERT_EQ(scan(), junk::ScanEnd::Completed);
    for (const auto& c : result.FIDLIST)
        EXPECT_NE(c.Description, "Temporary files");
    fs::remove(stray);
}

TEST_F(ScanFixture, SystemSteps) {
    auto recent = JunkHome::put(h.data / "recently-used.xbel", "<xbel><bookmark href='file:///a'/></xbel>");
    auto thumb = JunkHome::put(h.cache / "thumbnails/normal/abc.png", "png");
    auto legacy = JunkHome::put(h.home / ".thumbnails/large/def.png", "png");
    auto xlog = JunkHome::put(h.home / ".xsession-errors.old", "log");
    auto xorg = JunkHome::put(h.data / "xorg/Xorg.0.log.old", "log");
    JunkHome::put(h.data / "xorg/Xorg.0.log", "current");
    // Broken launchers and links, and the ones that must stay.
    auto app = JunkHome::put(h.data / "applications/gone.desktop",
                             "[Desktop Entry]\nType=Application\nName=Gone\nExec=/no/such/program %U\n");
    JunkHome::put(h.data / "applications/sh.desktop",
                  "[Desktop Entry]\nType=Application\nName=Sh\nExec=sh\n");
    auto dangling = (h.home / "work/link-to-nowhere").string();
    fs::create_symlink("/no/such/target", dangling);
    // The dangling "lock" link, the one under the cache and the working good-link are all expected
    // to be left off Broken launchers.
    fs::create_symlink("/no/such/target", h.home / "work/lock");
    fs::create_directories(h.cache / "x");
    fs::create_symlink("/no/such/target", h.cache / "x/dangling-in-cache");
    fs::create_symlink(h.home / "work", h.home / "good-link");

    ASSERT_EQ(scan(), junk::ScanEnd::Completed);
    auto l = listing(result);
    EXPECT_EQ(l["System/Recent documents list"], std::set<std::string>{recent});
    EXPECT_EQ(l["System/Broken launchers"], (std::set<std::string>{app, dangling}));
    EXPECT_EQ(l["System/Old logs"], (std::set<std::string>{xlog, xorg}));
    // One box, two places: one category.
    int thumbCategories = 0;
    for (const auto& c : result.FIDLIST)
        thumbCategories += c.Description == "Thumbnails";
    EXPECT_EQ(thumbCategories, 1);
    EXPECT_EQ(l["System/Thumbnails"], (std::set<std::string>{thumb, legacy}));
}

// The empty list a clean leaves in place of the recent-documents list is not
// junk: listing it again on every scan would never end.
TEST_F(ScanFixture, AnEmptyRecentDocumentsListIsNotListed) {
    const std::string withOne = "<?xml version=\"1.0\"?>\n<xbel version=\"1.0\">\n"
                                "  <bookmark href=\"file:///home/u/a.txt\" added=\"2026-01-01T00:00:00Z\"/>\n"
                                "</xbel>\n";
    struct Case {
        std::string text;
        bool listed;
    } cases[] = {{junk::emptyRecentList(), false}, {withOne, true}};
    for (const Case& c : cases) {
        auto recent = JunkHome::put(h.data / "recently-used.xbel", c.text);
        ASSERT_EQ(scan([](const std::string& box) { return box == "cbRecent"; }), junk::ScanEnd::Completed);
        EXPECT_EQ(listing(result)["System/Recent documents list"].count(recent), c.listed ? 1u : 0u)
            << c.text;
    }
}

// Each program's cache folder is one item with the disk use of all it holds;
// the folders other categories clean, the suite's own, and a folder in use
// (its program runs, or a lock file in it is open) are left out. Cleaning moves
// the whole folder to the Trash.
TEST_F(ScanFixture, ApplicationCacheFoldersAreOneItemEach) {
    // pip holds 4096 + 8192 bytes in two files, so its one item is 3 * 4096.
    JunkHome::put(h.cache / "pip/http/a", std::string(4096, 'a'));
    JunkHome::put(h.cache / "pip/http/b/c", std::string(2 * 4096, 'c'));
    JunkHome::put(h.cache / "fontconfig/x.cache-8", std::string(4096, 'f'));
    // These are left out: thumbnails and google-chrome belong to other categories, the next folder
    // is the suite's own, and npm's program runs in the fake list.
    JunkHome::put(h.cache / "thumbnails/normal/t.png", "t");
    JunkHome::put(h.cache / "google-chrome/Default/Cache/x", "g");
    JunkHome::put(h.cache / "Verlane for Windows/qml", "v");
    JunkHome::put(h.cache / "npm/_cacache/index", "n");
    auto lock = JunkHome::put(h.cache / "busy/.lock", "");
    JunkHome::put(h.cache / "busy/data", "b");
    JunkHome::put(h.cache / "stray-file", "s");
    platform::FakeServicesGuard fakes;
    fakes.processes().list = {{77, "npm"}};
    // Holding .lock open marks busy as in use; the stray file at the top of the cache is no folder
    // and is not listed either.
    std::ifstream held(lock); // the program holding its lock

    ASSERT_EQ(scan([](const std::string& box) { return box == "cbAppCaches"; }), junk::ScanEnd::Completed);
    std::map<std::string, std::int64_t> sizes;
    for (const auto& c : result.FIDLIST)
        for (const auto& f : c.Details)
            sizes[f.Caption] = f.Size;
    const std::map<std::string, std::int64_t> expected = {{(h.cache / "fontconfig").string(), 4096},
                                                          {(h.cache / "pip").string(), 3 * 4096}};
    EXPECT_EQ(sizes, expected);
    ASSERT_EQ(result.FIDLIST.size(), 1u);
    EXPECT_EQ(result.FIDLIST[0].fGroup, "Applications");
    EXPECT_EQ(result.FIDLIST[0].Description, "Application caches");
    EXPECT_EQ(junk::typeText(result.FIDLIST[0].Details[0]), "File folder");

    // Something new in the folder since the scan does not stop the clean: it is the same folder.
    JunkHome::put(h.cache / "pip/http/new", "n");
    for (auto& f : result.FIDLIST[0].Details)
        f.checked = true;
    auto report = junk::cleanCheckedFiles(result, {});
    // A file added after the scan does not fail the clean: the folder is treated as the same one.
    EXPECT_TRUE(report.failures.empty()) << report.failures[0].message;
    EXPECT_EQ(report.removedCount, 2);
    EXPECT_FALSE(fs::exists(h.cache / "pip"));
    // The whole pip tree lands in Trash/files with its inner layout kept.
    EXPECT_TRUE(fs::exists(h.data / "Trash/files/pip/http/b/c"));
    EXPECT_TRUE(fs::exists(h.cache / "npm/_cacache/index"));
}

// Emptying the Trash: each thing in it is one item with its disk use, deleted
// for good with its .trashinfo, never moved to the Trash again.
TEST_F(ScanFixture, TheTrashIsEmptiedItemByItem) {
    auto trash = h.data / "Trash";
    auto file = JunkHome::put(trash / "files/old.txt", std::string(4096, 'o'));
    JunkHome::put(trash / "files/project/a.c", std::string(2 * 4096, 'a'));
    JunkHome::put(trash / "info/old.txt.trashinfo", "[Trash Info]\nPath=/home/u/old.txt\n");
    JunkHome::put(trash / "info/project.trashinfo", "[Trash Info]\nPath=/home/u/project\n");
    // The Trash box is off by default, so it must be ticked here.
    EXPECT_FALSE(junk::findBox("cbTrash")->checkedByDefault);

    ASSERT_EQ(scan([](const std::string& box) { return box == "cbTrash"; }), junk::ScanEnd::Completed);
    std::map<std::string, std::int64_t> sizes;
    for (const auto& c : result.FIDLIST)
        for (const auto& f : c.Details)
            sizes[f.Caption] = f.Size;
    // Each top entry of Trash/files is one item; the project folder sums its 8192 bytes.
    const std::map<std::string, std::int64_t> expected = {{file, 4096},
                                                          {(trash / "files/project").string(), 8192}};
    EXPECT_EQ(sizes, expected);

    for (auto& f : result.FIDLIST[0].Details)
        f.checked = true;
    auto report = junk::cleanCheckedFiles(result, {});
    EXPECT_TRUE(report.failures.empty());
    // Items deleted for good count in deletedCount, and the .trashinfo files go too, leaving info
    // empty.
    EXPECT_EQ(report.deletedCount, 2);
    EXPECT_TRUE(fs::is_empty(trash / "files"));
    EXPECT_TRUE(fs::is_empty(trash / "info"));
}

// Histories and editors' swap files: only when their box is ticked, and a swap
// file only once it has been left alone for a day.
TEST_F(ScanFixture, HistoriesAndOldSwapFiles) {
    auto bash = JunkHome::put(h.home / ".bash_history", "ls\n");
    // Only the aged swap file qualifies; the one with today's time is being edited.
    auto old = JunkHome::put(h.home / ".vim/swap/%home%u%a.txt.swp", "s");
    JunkHome::age(old);
    JunkHome::put(h.home / ".vim/swap/%home%u%b.txt.swp", "editing now");
    EXPECT_FALSE(junk::findBox("cbHistories")->checkedByDefault);
    ASSERT_EQ(scan([](const std::string& box) { return box == "cbHistories"; }), junk::ScanEnd::Completed);
    EXPECT_EQ(listing(result)["System/Shell and editor histories"], (std::set<std::string>{bash, old}));
}

// Three thumbnails of 3, 2 and 1 blocks make 24576 bytes (24 KB); with the 4096-byte log that
// gives GrandCnt 4 and GrandSz 28672.
TEST_F(ScanFixture, TotalsTextsTilesAndOrder) {
    // Whole blocks, so length and disk use agree.
    JunkHome::put(h.cache / "thumbnails/normal/b.png", std::string(3 * 4096, 'b'));
    JunkHome::put(h.cache / "thumbnails/normal/A.png", std::string(2 * 4096, 'a'));
    JunkHome::put(h.cache / "thumbnails/normal/c.png", std::string(4096, 'c'));
    JunkHome::put(h.home / ".xsession-errors.old", std::string(4096, 'l'));

    ASSERT_EQ(scan(), junk::ScanEnd::Completed);
    // The Thumbnails category comes first and Old logs second; empty categories are dropped.
    ASSERT_EQ(result.FIDLIST.size(), 2u) << "categories with nothing found are left out";
    const auto& thumbs = result.FIDLIST[0];
    ASSERT_EQ(thumbs.Details.size(), 3u);
    EXPECT_EQ(thumbs.fChildren, 3);
    EXPECT_EQ(fs::path(thumbs.Details[0].Caption).filename(), "A.png") << "case is ignored in the order";
    EXPECT_EQ(fs::path(thumbs.Details[1].Caption).filename(), "b.png");
    EXPECT_EQ(thumbs.Size, 24576);
    EXPECT_EQ(thumbs.StaticTxt, "24 KB in 3 files");
    EXPECT_EQ(thumbs.Footer, "24 KB can be freed");
    EXPECT_FALSE(junk::dateText(result.FIDLIST[0].Details[0]).empty());
    EXPECT_FALSE(junk::typeText(result.FIDLIST[0].Details[0]).empty());
    EXPECT_EQ(result.GrandCnt, 4);
    EXPECT_EQ(result.GrandSz, 28672);
    EXPECT_EQ(result.tileBytes[junk::tileIndex("Thumbnails")], 24576);
    EXPECT_EQ(result.tileBytes[junk::tileIndex("Old logs")], 4096);
    // A step that ran touches its tile though it found nothing.
    EXPECT_TRUE(result.tileTouched[junk::tileIndex("Recent documents list")])
        << "a step that ran touches its tile even when it found nothing";
    EXPECT_FALSE(result.tileTouched[junk::tileIndex("Opera")]) << "no Opera profile here";
}

// A sparse file frees only its blocks; a file with another name outside the
// clean frees nothing; one whose names are all listed counts once.
TEST_F(ScanFixture, SizesAreWhatCleaningFrees) {
    auto thumbs = h.cache / "thumbnails/normal";
    // resize_file makes a 3 GiB file with no blocks written, so cleaning it frees 0.
    auto sparse = JunkHome::put(thumbs / "sparse.png", "");
    fs::resize_file(sparse, std::uintmax_t(3) << 30);
    auto kept = JunkHome::put(thumbs / "kept.png", std::string(2 * 4096, 'k'));
    // kept has a second name outside the clean, so removing it frees 0.
    fs::create_hard_link(kept, h.home / "my-copy.png");
    auto both = JunkHome::put(thumbs / "both.png", std::string(4096, 'b'));
    auto twin = (thumbs / "twin.png").string();
    fs::create_hard_link(both, twin);
    auto plain = JunkHome::put(thumbs / "plain.png", std::string(4096, 'p'));

    ASSERT_EQ(scan([](const std::string& box) { return box == "cbThumb"; }), junk::ScanEnd::Completed);
    ASSERT_EQ(result.FIDLIST.size(), 1u);
    std::map<std::string, std::int64_t> sizes;
    for (const auto& f : result.FIDLIST[0].Details)
        sizes[f.Caption] = f.Size;
    struct Case {
        std::string path;
        std::int64_t size;
    } cases[] = {{sparse, 0}, {kept, 0}, {plain, 4096}};
    for (const Case& c : cases)
        EXPECT_EQ(sizes.at(c.path), c.size) << c.path;
    // both.png and twin.png share one inode, so their sizes together give its 4096 bytes once.
    EXPECT_EQ(sizes.at(both) + sizes.at(twin), 4096) << "two listed names of one file count once";
    EXPECT_EQ(result.FIDLIST[0].Size, 8192);
    EXPECT_EQ(result.GrandSz, 8192);
    // The size is the freed 8192 bytes, but the count is all five listed names.
    EXPECT_EQ(result.FIDLIST[0].StaticTxt, "8 KB in 5 files");
    EXPECT_EQ(result.tileBytes[junk::tileIndex("Thumbnails")], 8192);
}

TEST_F(ScanFixture, OnlyCheckedBoxesRunAndABoxIsReadWhenItsStepIsReached) {
    JunkHome::put(h.cache / "thumbnails/normal/a.png");
    JunkHome::put(h.home / ".xsession-errors.old");
    std::vector<std::string> asked;
    // Every box question is logged; the first is cbRecent, so boxes are asked step by step as the
    // scan reaches them.
    ASSERT_EQ(scan([&](const std::string& box) {
                  asked.push_back(box);
                  return box == "cbOldLogs";
              }),
              junk::ScanEnd::Completed);
    ASSERT_EQ(result.FIDLIST.size(), 1u);
    EXPECT_EQ(result.FIDLIST[0].Description, "Old logs");
    EXPECT_EQ(asked.front(), "cbRecent");
}

// Counts started steps and reports cancel once the count reaches cancelAt; with 2, the second
// step's start turns it on.
struct CancelAfter : junk::ScanObserver {
    int steps = 0, cancelAt;
    explicit CancelAfter(int n) : cancelAt(n) {}
    void stepStarted(const junk::JunkStep&) override { ++steps; }
    bool cancelled() override { return steps >= cancelAt; }
};

TEST_F(ScanFixture, CancelLeavesAnEmptyResult) {
    JunkHome::put(h.data / "recently-used.xbel", "<bookmark href='file:///a'/>");
    for (int i = 0; i < 600; ++i)
        JunkHome::put(h.cache / "thumbnails/normal" / (std::to_string(i) + ".png"));
    CancelAfter cancel(2);
    EXPECT_EQ(junk::runJunkScan(junk::junkSteps(h.places), allBoxes, result, cancel),
              junk::ScanEnd::Cancelled);
    // A cancelled scan keeps nothing, not even the recent list found in its first step.
    EXPECT_TRUE(result.FIDLIST.empty());
    EXPECT_EQ(result.GrandCnt, 0);
    EXPECT_EQ(result.GrandSz, 0);
}

TEST_F(ScanFixture, DeepScanListsOldOwnFilesByTypeAndNeverTheTrashTheSuitesDataOrProgramFolders) {
    auto bak = JunkHome::put(h.home / "docs/letter.bak", "b");
    auto fresh = JunkHome::put(h.home / "docs/today.bak", "b");
    auto trashed = JunkHome::put(h.data / "Trash/files/old.bak", "t");
    // Moves the suite's data root into home so the deep scan must skip it.
    orvtest::setEnvironment("ORV_DATA_ROOT", (h.home / "verlane-data").string()); // the sandbox puts it back
    auto ours = JunkHome::put(h.home / "verlane-data/ORV10/Temp/work.bak", "w");
    auto tmp = JunkHome::put(h.temp / "x.tmp", "t");
    auto program = JunkHome::put(h.home / ".pyenv/versions/3/test/data.bak", "p");
    for (const auto& p : {bak, trashed, ours, tmp, program})
        JunkHome::age(p);
    // Rebuilt from the environment to take in ORV_DATA_ROOT, then varTmp is put back into the
    // sandbox.
    h.places = junk::JunkPlaces::fromEnvironment();
    h.places.varTmp = h.varTmp.string();
    JunkHome::put(h.home / "docs/keep.txt", "k");

    // No box test is passed; the deep scan's steps are expected to run without one.
    ASSERT_EQ(junk::runJunkScan(junk::deepScanSteps(h.places, {"*.bak"}), {}, result, quiet),
              junk::ScanEnd::Completed);
    auto l = listing(result);
    // Only the aged .bak outside the Trash, the data root and .pyenv is listed; today.bak is too
    // new.
    EXPECT_EQ(l["Deep Scan/Junk and Obsolete files"], std::set<std::string>{bak});
    EXPECT_EQ(l["Deep Scan/Temporary files"], std::set<std::string>{tmp});

    // No type chosen: nothing of the home folder is listed.
    ASSERT_EQ(junk::runJunkScan(junk::deepScanSteps(h.places, {}), {}, result, quiet),
              junk::ScanEnd::Completed);
    // With no masks, nothing from home is listed as junk, though temporary files may still be.
    EXPECT_FALSE(listing(result).count("Deep Scan/Junk and Obsolete files"));
}

} // namespace

TEST(PathOrder, CaseIsIgnoredWhereverTheNamesFirstDiffer) {
    // Pairs in the order the scan lists them; differences before, at and after the
    // eighth byte, and past a long shared folder.
    const std::string folder = "/home/u/.cache/google-chrome/Default/Cache/Cache_Data/";
    // Case is ignored up to the first difference; a shorter prefix comes first, as with "/a/b"
    // before "/a/B/c". Names equal but for case fall back to bytes, so "ABC" precedes "abc".
    const std::pair<std::string, std::string> ordered[] = {
        {"a", "B"},
        {"abcdefgh", "ABCDEFGI"},
        {"abcdefghij", "abcdefghiK"},
        {folder + "f_00000a", folder + "F_00000B"},
        {folder + "x", folder + "x/y"},
        {"ABC", "abc"}, // equal but for case: the byte order decides, always the same way
        {"/a/b", "/a/B/c"},
        {"/a/zzzzzzzz", "/a/zzzzzzzz_"},
    };
    for (const auto& [first, second] : ordered) {
        EXPECT_TRUE(junk::pathLess(first, second)) << first << " before " << second;
        EXPECT_FALSE(junk::pathLess(second, first)) << second << " after " << first;
    }
    // A path is never less than itself, so sorting gets a strict order.
    EXPECT_FALSE(junk::pathLess(folder + "x", folder + "x"));
}
