/*
 * Exercises the file search: how TFileCriteria turns masks, locations and paths into target
 * folders with level ranges, markers and quoting, and how a walk applies levels, masks, filters,
 * attributes, times, sizes and content. It also covers the folder-change hook, cancellation from
 * another thread, ContentSearch failures on unreadable entries, and the WorkPool that spreads
 * steps over threads. FindFileTest works inside a sandbox folder. Its run helper installs an
 * OnFileMatch callback that collects each match relative to that folder and then calls Execute, so
 * tests set criteria first and then call run or search.
 */
#include "findfile/content_search.h"
#include "findfile/find_file.h"
#include "findfile/work_pool.h"
#include "platform/time_convert.h"
#include "support/sandbox.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <new>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>

using namespace findfile;
namespace fs = std::filesystem;

namespace {

class FindFileTest : public orvtest::SandboxTest {
protected:
    // root ends with a slash, so cutting Location + Name at root().size() leaves the path relative
    // to the work folder, the form every expectation uses.
    std::string root() const { return sandbox.work().string() + "/"; }
    void write(const std::string& rel, const std::string& content = "x") { sandbox.writeFile(rel, content); }

    // Runs a search of the work folder and returns the matches relative to it, in report order.
    std::vector<std::string> run(TFindFile& f) {
        // The callback captures the local found by reference and replaces whatever OnFileMatch f
        // held, so it is only valid while this call runs. A later Execute on the same object must
        // go through run again or set its own callback.
        std::vector<std::string> found;
        f.OnFileMatch = [&](TFindFile&, const TFileDetails& d) {
            found.push_back((d.Location + d.Name).substr(root().size()));
        };
        f.Execute();
        return found;
    }
    // An empty location means the work folder. Results are sorted so expectations do not depend on
    // walk order; duplicates survive the sort, which the two-mask case relies on.
    std::vector<std::string> search(const std::string& mask, const std::string& location = "") {
        TFindFile f;
        f.Criteria.Files.SetFileName(mask);
        f.Criteria.Files.SetLocation(location.empty() ? root() : location);
        auto found = run(f);
        std::sort(found.begin(), found.end());
        return found;
    }
};

using Names = std::vector<std::string>;

TEST_F(FindFileTest, TargetsParseLevelsMarkersAndRepeatedMasks) {
    TFileCriteria files;
    // Spaces around masks are trimmed and the empty entry between ";;" is dropped. "*.txt" is also
    // dropped as a repeat of "*.TXT", so repeats are judged ignoring case.
    files.SetFileName("*.TXT; *.txt ;;*.c");
    files.SetLocation(" 2-3>" + root() + "a ; <" + root() + "b;" + root() + "c");
    // The path under a joins the first item instead of adding one, so its "*.md" is appended and
    // its "5>" replaces the 2-3 levels. "d/" has no mask and gets "*.*", giving four items: a, b,
    // c, d.
    files.SetPaths({"5>" + root() + "a/*.md", root() + "d/"});
    const TTargetPaths& t = files.TargetPaths();
    ASSERT_EQ(t.Count(), 4u);
    EXPECT_EQ(t.Items(0).Folder, root() + "a/");
    EXPECT_EQ(t.Items(0).FileMasks, (Names{"*.TXT", "*.c", "*.md"}));
    EXPECT_TRUE(t.Items(0).Recursive);
    EXPECT_EQ(t.Items(0).MinLevel, 0); // the later "5>" entry overwrote the levels
    EXPECT_EQ(t.Items(0).MaxLevel, 5);
    EXPECT_FALSE(t.Items(1).Recursive);
    EXPECT_TRUE(t.Items(2).Recursive);
    EXPECT_EQ(t.Items(3).FileMasks, (Names{"*.*"}));

    // The 3 is still taken as the maximum. The minimum from SetMinLevel reaches the parsed item
    // even though it is set after SetLocation.
    files.SetLocation("x-3>" + root());
    files.SetPaths({});
    files.SetMinLevel(2);
    EXPECT_EQ(files.TargetPaths().Items(0).MinLevel, 2); // not a number: kept
    EXPECT_EQ(files.TargetPaths().Items(0).MaxLevel, 3);
}

TEST_F(FindFileTest, QuotedLocationsHoldMarkersAndSeparators) {
    const std::string names[] = {"odd>dir", "semi;colon", "less<than", " blank ", "say \"hi\""};
    // Each name holds a marker, a separator, edge spaces or a quote that would split or alter an
    // unquoted location. quoteLocation must keep it one folder, and the plain second entry shows
    // that parsing goes on after the quoted one.
    for (const auto& name : names) {
        write(name + "/f.txt");
        TFileCriteria files;
        files.SetLocation("2-3>" + quoteLocation(root() + name) + " ; <" + quoteLocation(root() + "plain"));
        const TTargetPaths& t = files.TargetPaths();
        ASSERT_EQ(t.Count(), 2u) << name;
        EXPECT_EQ(t.Items(0).Folder, root() + name + "/");
        EXPECT_TRUE(t.Items(0).Recursive);
        EXPECT_EQ(t.Items(0).MinLevel, 2);
        EXPECT_EQ(t.Items(0).MaxLevel, 3);
        EXPECT_EQ(t.Items(1).Folder, root() + "plain/");
        EXPECT_FALSE(t.Items(1).Recursive);
        EXPECT_EQ(search("f.txt", quoteLocation(root() + name)), (Names{name + "/f.txt"})) << name;
    }
    // A path with nothing special comes back unquoted. One with a quote is wrapped in quotes with
    // the inner quote doubled, so /a"b becomes "/a""b".
    EXPECT_EQ(quoteLocation("/home/ann"), "/home/ann");
    EXPECT_EQ(quoteLocation("/a\"b"), "\"/a\"\"b\"");
}

TEST_F(FindFileTest, LevelsTwoToThreeReportOnlyThoseLevels) {
    // The search root counts as level 1, as the folder hook test reports, so l1.txt sits at level
    // 1 and l4.txt at level 4.
    write("l1.txt");
    write("s/l2.txt");
    write("s/t/l3.txt");
    write("s/t/u/l4.txt");
    // "2-3>" keeps only s and s/t, while "<" and "1>" both stop at the root's own files.
    EXPECT_EQ(search("*.txt", "2-3>" + root()), (Names{"s/l2.txt", "s/t/l3.txt"}));
    EXPECT_EQ(search("*.txt", "<" + root()), (Names{"l1.txt"}));
    EXPECT_EQ(search("*.txt", "1>" + root()), (Names{"l1.txt"}));
}

TEST_F(FindFileTest, MasksFollowFindFirstAndTwoMasksReportTwice) {
    write("README");
    write("a.txt");
    write("b.c");
    // As with FindFirst, "*.*" also matches a name without a dot, while "*." matches only such
    // names.
    EXPECT_EQ(search("*.*"), (Names{"README", "a.txt", "b.c"}));
    EXPECT_EQ(search("*."), (Names{"README"}));
    // A file that meets two masks is reported once per mask.
    EXPECT_EQ(search("*.txt;a*"), (Names{"a.txt", "a.txt"}));
}

TEST_F(FindFileTest, FiltersDecideByTheFirstMatchingLine) {
    write("a.txt");
    write("b.log");
    write("noext");
    write("sub/c.txt");
    TFindFile f;
    f.Criteria.Files.SetFileName("*");
    f.Criteria.Files.SetLocation(root());
    // ">" lets a.txt and sub/c.txt in before "*.*" is tried. b.log and noext reach "*.*", which
    // has no marker and leaves them out.
    f.Criteria.Files.SetFilters({">*.txt", "*.*"});
    auto found = run(f);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (Names{"a.txt", "sub/c.txt"}));

    // noext meets "*." and is left out. sub/c.txt meets "<*sub*", so filters see more than the
    // bare name. a.txt and b.log meet no line and pass, so an unmatched file is kept.
    f.Criteria.Files.SetFilters({"*.", "<*sub*"});
    found = run(f);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (Names{"a.txt", "b.log"}));
}

TEST_F(FindFileTest, DefaultAttributesSkipHiddenEntriesAndFolders) {
    write("shown.txt");
    write(".hidden.txt");
    write(".secret/inside.txt");
    write("folder.txt/inner.txt");
    // By default hidden entries are skipped and the hidden folder .secret is not entered. The
    // folder folder.txt meets the mask but is not reported, though its contents are still
    // searched.
    EXPECT_EQ(search("*.txt"), (Names{"folder.txt/inner.txt", "shown.txt"}));

    TAttributesCriteria a;
    EXPECT_EQ(a.OffAttributes, 22u);
    a.Set(platform::attr::Hidden, TFileAttributeStatus::fsAnySet);
    EXPECT_EQ(a.Get(platform::attr::Hidden), TFileAttributeStatus::fsAnySet);
    EXPECT_EQ(a.OffAttributes, 20u);
    a.Clear();
    // After Clear every attribute is ignored, so even a hidden folder matches.
    EXPECT_TRUE(a.Matches(platform::attr::Hidden | platform::attr::Directory));

    TFindFile f; // folders and hidden entries wanted
    f.Criteria.Files.SetFileName("*.txt");
    f.Criteria.Files.SetLocation(root());
    f.Criteria.Attributes.Clear();
    f.Criteria.Attributes.Set(platform::attr::Hidden, TFileAttributeStatus::fsSet);
    auto found = run(f);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (Names{".hidden.txt"})); // ".secret" is hidden but holds no hidden file
}

TEST_F(FindFileTest, DateOnlyAndTimeOnlyLimits) {
    write("today.txt");
    write("old.txt");
    auto now = std::chrono::system_clock::now();
    fs::last_write_time(sandbox.work() / "old.txt",
                        fs::file_time_type::clock::now() - std::chrono::hours(24 * 40));
    // Date values count days in the whole part and the time of day in the fraction, so floor gives
    // today's midnight.
    double today = std::floor(platform::toDateTimeValue(now));

    TFindFile f;
    f.Criteria.Files.SetFileName("*.txt");
    f.Criteria.Files.SetLocation(root());
    f.Criteria.TimeStamp.ModifiedBefore = today; // date only: any time today counts
    auto found = run(f);
    std::sort(found.begin(), found.end());
    // Both files pass a date-only "before today", so that limit covers all of today.
    EXPECT_EQ(found, (Names{"old.txt", "today.txt"}));

    f.Criteria.TimeStamp.ModifiedBefore = 0;
    f.Criteria.TimeStamp.ModifiedAfter = today - 1; // date only: from yesterday on
    // old.txt, 40 days back, falls before yesterday.
    EXPECT_EQ(run(f), (Names{"today.txt"}));

    // Time of day only, on any date: the old file was written at this same time of day.
    double tod = platform::toDateTimeValue(now) - today;
    // A value with no whole part limits the time of day alone. The window is tod plus or minus
    // 0.01 day, about 14 minutes, clamped to stay above 0 and below 1 because 0 means no limit.
    f.Criteria.TimeStamp.ModifiedAfter = std::max(tod - 0.01, 1e-6);
    f.Criteria.TimeStamp.ModifiedBefore = std::min(tod + 0.01, 0.999);
    found = run(f);
    std::sort(found.begin(), found.end());
    if (tod > 0.011 && tod < 0.989) { // not right at midnight, where the window would wrap
        EXPECT_EQ(found, (Names{"old.txt", "today.txt"}));
    }
    f.Criteria.TimeStamp.ModifiedAfter = 0;
    f.Criteria.TimeStamp.ModifiedBefore = 0;
    // Each file holds the single byte "x", below the minimum of 2, so nothing is reported.
    f.Criteria.Size.Min = 2;
    EXPECT_TRUE(run(f).empty());
}

// A limit on the creation time meets only files whose birth time is known:
// where the file system keeps none, the file is left out rather than judged by
// another time. Other limits are not affected.
TEST(DateTimeCriteriaTest, UnknownCreationMeetsNoCreationLimit) {
    // Both details carry one moment, day value 45000 at noon, for all three times. unknown differs
    // only in lacking the Creation flag, so each case isolates whether the creation time is known.
    const auto when = platform::fromDateTimeValue(45000.5);
    platform::FileDetails known;
    known.valid = platform::field::Basic | platform::field::Creation;
    known.creation = known.lastWrite = known.lastAccess = when;
    platform::FileDetails unknown = known;
    unknown.valid &= ~platform::field::Creation;
    struct Case {
        const char* what;
        double createdAfter, modifiedAfter;
        bool knownMatches, unknownMatches;
    } cases[] = {
        {"no limit", 0, 0, true, true},
        {"created after, met", 44999, 0, true, false},
        {"created after, not met", 45001, 0, false, false},
        {"modified after only", 0, 44999, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TDateTimeCriteria t;
        t.CreatedAfter = c.createdAfter;
        t.ModifiedAfter = c.modifiedAfter;
        EXPECT_EQ(t.Matches(known), c.knownMatches);
        EXPECT_EQ(t.Matches(unknown), c.unknownMatches);
    }
}

struct ContentCase {
    const char* label;
    std::string bytes;
    const char* phrase;
    ContentOptions options;
    bool expected;
};

// Starts with the byte-order mark for the chosen order, then writes each UTF-16 code unit high
// byte first or low byte first.
std::string utf16(const std::u16string& s, bool bigEndian) {
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t c : s) {
        char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
        out += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
    }
    return out;
}

TEST_F(FindFileTest, ContentSearchOverEveryEncoding) {
    // 61437 bytes of padding put a phrase's first three bytes before offset 61440 and the rest
    // after it, the offset the "across blocks" cases straddle.
    const std::string longPad(61440 - 3, 'x');
    // "missed occurrence" catches a matcher that resumes past bytes it already read after a
    // partial match fails: "aaab" holds "aab" from its second byte. The cross-block variant is
    // 61441 'a's and a 'b', so "aaab" runs over offset 61440. The cut-character case puts a
    // two-byte sequence at bytes 61439 and 61440. In "whole word at the end of a block", "cat"
    // ends at byte 61439 and the rejecting 's' lies at 61440.
    const ContentCase cases[] = {
        {"ansi cp1252 any case", "Le CAF\xC9 noir", "café", 0, true},
        {"ansi case sensitive", "Le CAF\xC9 noir", "café", csoCaseSensitive, false},
        {"utf-8 bom",
         "\xEF\xBB\xBFgro\xC3\x9F und Stra\xC3\x9F"
         "e",
         "straße", 0, true},
        {"utf-8 without bom", "na\xC3\xAFve text", "naïve", 0, true},
        {"utf-16 le", utf16(u"Hello Wörld", false), "wörld", 0, true},
        {"utf-16 be", utf16(u"Hello Wörld", true), "WÖRLD", 0, true},
        {"utf-16 be not le", utf16(u"\u6100\u6200", true), "ab", 0, false},
        {"missed occurrence", "aaab", "aab", 0, true},
        {"missed occurrence across blocks", std::string(61439, 'a') + "aab", "aaab", 0, true},
        {"phrase across blocks", longPad + "needle", "NEEDLE", 0, true},
        {"whole word rejects part", "catalog cat", "cat", csoWholeWord, true},
        {"whole word only part", "catalog concat", "cat", csoWholeWord, false},
        {"whole word at the end of a block", longPad + "cat" + "s", "cat", csoWholeWord, false},
        {"whole word utf-8 neighbour", "\xEF\xBB\xBF\xC3\xA9t\xC3\xA9", "t", csoWholeWord, false},
        {"negate", "nothing here", "needle", csoNegate, true},
        {"negate found", "a needle", "needle", csoNegate, false},
        {"not cp1252 never matches ?", "a ?? b", "日本", 0, false},
        {"whole word after a utf-8 letter",
         "\xC3\xBC"
         "ber alles",
         "ber", csoWholeWord, false},
        {"whole word before a utf-8 letter", "na\xC3\xAFve", "na", csoWholeWord, false},
        {"whole word inside utf-8 word", "na\xC3\xAFve", "ve", csoWholeWord, false},
        {"whole word between utf-8 signs",
         "\xE2\x80\x9C"
         "ber\xE2\x80\x9D",
         "ber", csoWholeWord, true},
        {"whole word between cp1252 guillemets",
         "\xAB"
         "ber\xBB",
         "ber", csoWholeWord, true},
        {"any case beyond ascii in utf-8", "le CAF\xC3\x89 noir", "café", 0, true},
        {"any case beyond ascii with bom", "\xEF\xBB\xBF\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "οδος", 0, true},
        {"case sensitive beyond ascii", "le CAF\xC3\x89 noir", "café", csoCaseSensitive, false},
        {"any case with a character cut between blocks", std::string(61436, 'x') + "CAF\xC3\x89", "café", 0,
         true},
        {"any case where folding lengthens", "x\xC8\xBAy", "XⱥY", 0, true},
        {"any case whole word in utf-8",
         "\xC3\x9C"
         "BER",
         "über", csoWholeWord, true},
    };
    // Each case rewrites c.txt and searches for that file alone, so a count of one or zero is the
    // verdict.
    for (const auto& c : cases) {
        write("c.txt", c.bytes);
        TFindFile f;
        f.Criteria.Files.SetFileName("c.txt");
        f.Criteria.Files.SetLocation(root());
        f.Criteria.Content.SetOptions(c.options);
        f.Criteria.Content.SetPhrase(c.phrase);
        EXPECT_EQ(run(f).size(), c.expected ? 1u : 0u) << c.label;
    }
}

// A file that cannot be read passes neither as holding the phrase nor, negated, as lacking it: the
// search says why. A FIFO is never opened (a read would wait for a writer).
TEST_F(FindFileTest, AContentSearchOfAnUnreadableFileIsAFailureEvenNegated) {
    std::filesystem::create_directories(root() + "folder");
    ASSERT_EQ(::mkfifo((root() + "fifo").c_str(), 0600), 0);
    // Both the plain and the negated search must fail on a missing file, a folder and a FIFO, each
    // failure with a code that tests true.
    for (ContentOptions options : {0u, unsigned(csoNegate)}) {
        ContentSearch search("needle", options);
        for (const char* name : {"missing.txt", "folder", "fifo"}) {
            auto judged = search.matches(root() + name);
            ASSERT_FALSE(judged) << name << " " << options;
            EXPECT_TRUE(judged.failure().code) << name << ": " << judged.failure().message;
        }
    }
}

// Found with 59,996 false matches of "needle" once: the options were never set.
TEST_F(FindFileTest, ContentDefaultsAreAnyCaseFoundAnywhere) {
    // Building over storage filled with 0xFF shows the constructor sets the options itself rather
    // than keeping those bytes. The destructor is called by hand because placement new allocated
    // nothing.
    alignas(TContentCriteria) unsigned char storage[sizeof(TContentCriteria)];
    std::memset(storage, 0xFF, sizeof storage);
    auto* fresh = new (storage) TContentCriteria;
    EXPECT_EQ(fresh->Options(), 0u);
    fresh->~TContentCriteria();

    write("with.txt", "a NEEDLE in the hay");
    write("without.txt", "only hay");
    write("other.txt", "needles? no: nee dle");
    TFindFile f;
    f.Criteria.Files.SetFileName("*.txt");
    f.Criteria.Files.SetLocation(root());
    f.Criteria.Content.SetPhrase("needle");
    auto found = run(f);
    std::sort(found.begin(), found.end());
    // Defaults are any case and not whole word: "NEEDLE" counts, and so does the "needle" inside
    // "needles".
    EXPECT_EQ(found, (Names{"other.txt", "with.txt"}));
}

TEST_F(FindFileTest, NegateFailsFilesThatCannotBeReadAndNeverOpensFifos) {
    write("plain.txt", "nothing");
    // The dangling link and the FIFO both meet "*.txt" but cannot be read. The negated search
    // leaves them out instead of counting them as lacking the phrase.
    fs::create_symlink(sandbox.work() / "missing", sandbox.work() / "dangling.txt");
    ASSERT_EQ(mkfifo((sandbox.work() / "pipe.txt").c_str(), 0600), 0);
    TFindFile f;
    f.Criteria.Files.SetFileName("*.txt");
    f.Criteria.Files.SetLocation(root());
    f.Criteria.Content.SetOptions(csoNegate);
    f.Criteria.Content.SetPhrase("needle");
    EXPECT_EQ(run(f), (Names{"plain.txt"}));
}

TEST_F(FindFileTest, FolderIgnoreAnswersAndSymlinkLoops) {
    write("a/in.txt");
    write("a/deep/in.txt");
    write("b/in.txt");
    // The link points back at the work folder. The folder list below holds no "loop/", so the walk
    // does not go through it.
    fs::create_directory_symlink(sandbox.work(), sandbox.work() / "loop");
    TFindFile f;
    f.Criteria.Files.SetFileName("*.txt");
    f.Criteria.Files.SetLocation(root());
    std::vector<std::string> folders;
    f.OnFolderChange = [&](TFindFile& s, const std::string& folder, TFolderIgnore& ignore) {
        // CurrentLevel counts the search root as 1.
        folders.push_back(folder.substr(root().size()) + "@" + std::to_string(s.CurrentLevel()));
        // fiJustThis skips a's own files but still enters a/deep. fiJustSubfolders keeps b's files
        // and does not go below b.
        if (folder == root() + "a/") ignore = TFolderIgnore::fiJustThis;
        if (folder == root() + "b/") ignore = TFolderIgnore::fiJustSubfolders;
    };
    auto found = run(f);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (Names{"a/deep/in.txt", "b/in.txt"}));
    std::sort(folders.begin(), folders.end());
    EXPECT_EQ(folders, (Names{"@1", "a/@2", "a/deep/@3", "b/@2"}));
}

// Run on another thread, the search stops at the cancel token set from this one.
TEST_F(FindFileTest, ASearchOnAnotherThreadStopsOnItsCancelToken) {
    // Every file lies in a subfolder, so a walk stopped inside the root folder reports none.
    for (int i = 0; i < 20; ++i)
        write("d" + std::to_string(i) + "/f.txt");
    TFindFile f;
    f.Criteria.Files.SetFileName("*.txt");
    f.Criteria.Files.SetLocation(root());
    std::mutex m;
    std::condition_variable cv;
    bool release = false;
    int folders = 0;
    f.OnFolderChange = [&](TFindFile&, const std::string&, TFolderIgnore&) {
        std::unique_lock lock(m);
        ++folders;
        cv.notify_all();
        // The hook blocks the worker in its first folder until release, so the main thread acts
        // while the search is known to be in progress.
        cv.wait(lock, [&] { return release; }); // hold the walk in the first folder
    };
    bool finished = false;
    f.OnSearchFinish = [&](TFindFile&) { finished = true; };
    std::vector<std::string> found = {};
    f.OnFileMatch = [&](TFindFile&, const TFileDetails&) { found.push_back("x"); };
    std::atomic<bool> cancel{false};
    std::thread worker([&] { f.Execute(&cancel); });
    {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return folders > 0; });
    }
    EXPECT_TRUE(f.Busy());
    // Called while Busy, it returns without walking, which is why folders stays at 1.
    f.Execute(); // ignored while busy
    // The token is set before release, so the walk sees it as soon as the hook returns and enters
    // no subfolder.
    cancel = true;
    {
        std::lock_guard lock(m);
        release = true;
    }
    cv.notify_all();
    // join makes the worker's writes to finished, found and folders visible to the checks below.
    // OnSearchFinish still fires on a cancelled search.
    worker.join();
    EXPECT_TRUE(finished);
    EXPECT_FALSE(f.Busy());
    EXPECT_TRUE(f.Aborted());
    EXPECT_EQ(folders, 1);
    EXPECT_TRUE(found.empty());

    // The next search starts afresh: the token of the last one is not kept.
    f.OnFolderChange = nullptr;
    // With no token passed and the hook removed, all twenty files are found.
    f.Execute();
    EXPECT_FALSE(f.Aborted());
    EXPECT_EQ(found.size(), 20u);
}

// Reference for an any-case ASCII phrase: the whole file lowered and searched at once.
bool referenceHolds(const std::string& bytes, const std::string& lowerPhrase) {
    // Only ASCII letters are lowered, which is enough for a phrase with no other letters.
    std::string lowered = bytes;
    for (char& c : lowered)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lowered.find(lowerPhrase) != std::string::npos;
}

// Files read on every core are reported in the order a search without content
// reports them, and exactly those holding the phrase: at every offset within
// sixteen-byte steps, across block ends, beside lone first letters in any case.
TEST_F(FindFileTest, ContentSearchAgreesWithAReferenceInReportOrder) {
    const std::string phrase = "zanzibar";
    std::uint32_t seed = 12345;
    // A fixed-seed linear congruential generator, so every run builds the same files.
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    std::map<std::string, std::string> contents;
    for (int n = 0; n < 240; ++n) {
        std::string text;
        // Every seventh file is 61440 to 61639 bytes long; the rest are under 300.
        const std::size_t size = n % 7 == 0 ? 61440 + next() % 200 : next() % 300;
        // The alphabet has no 'i' or 'r', so the phrase appears only where it is inserted.
        for (std::size_t i = 0; i < size; ++i)
            text += "zZaNb .\n"[next() % 8]; // first letters everywhere, never the phrase by chance
        // Every third file gets the phrase with each letter's case picked at random. In the long
        // ones (n a multiple of 21) it starts 0 to 11 bytes before offset 61440, running over that
        // offset when it starts 1 to 7 bytes before.
        if (n % 3 == 0) {
            std::string put = phrase;
            for (char& c : put)
                if (next() % 2) c = static_cast<char>(c - 'a' + 'A');
            const std::size_t at =
                n % 7 == 0 ? 61440 - (next() % 12) : std::min<std::size_t>(n % 41, text.size());
            text.insert(std::min(at, text.size()), put);
        }
        if (n == 5) text = std::string("\0zanzibar", 9); // after a NUL byte still counts
        if (n == 6) text = "zanzibaR";                   // the whole file
        if (n == 7) text = "zanziba";                    // cut short
        // Files with n a multiple of 90 (0, 90, 180) go in the root and the others in sub1 to
        // sub89, so most folders hold several files, for example sub5 holds f5, f95 and f185.
        const std::string rel =
            (n % 90 ? "sub" + std::to_string(n % 90) + "/" : "") + "f" + std::to_string(n) + ".txt";
        write(rel, text);
        contents[rel] = text;
    }
    TFindFile all;
    all.Criteria.Files.SetFileName("*.txt");
    all.Criteria.Files.SetLocation(root());
    Names expected;
    // The expectation keeps the report order of a search without content, so the content search
    // must report its matches in that same order.
    for (const auto& rel : run(all))
        if (referenceHolds(contents.at(rel), phrase)) expected.push_back(rel);
    ASSERT_FALSE(expected.empty());

    TFindFile withContent;
    withContent.Criteria.Files.SetFileName("*.txt");
    withContent.Criteria.Files.SetLocation(root());
    // The mixed-case phrase still matches because the default is any case.
    withContent.Criteria.Content.SetPhrase("ZanZibar");
    EXPECT_EQ(run(withContent), expected);
}

// A content search whose other tests need no stat reads what the listing names and
// stats only the files it reports: those still carry their real details, and the
// tests that do need a stat still get one.
TEST_F(FindFileTest, ContentMatchesCarryTheirDetailsWhateverTheCriteriaNeed) {
    write("big.txt", "a needle and more hay");
    write("small.txt", "needle");
    write(".hidden.txt", "needle");
    write("locked.txt", "needle");
    write("none.txt", "hay");
    // Removing the owner's write permission makes locked.txt read-only while it stays readable.
    fs::permissions(sandbox.work() / "locked.txt", fs::perms::owner_write, fs::perm_options::remove);
    struct Case {
        const char* what;
        std::function<void(TSearchCriteria&)> set;
        Names expected;
    };
    // none.txt never passes, and .hidden.txt passes only when hidden entries are allowed. Only
    // big.txt reaches a size minimum of 10.
    const Case cases[] = {
        {"kinds and names only", [](TSearchCriteria&) {}, {"big.txt", "locked.txt", "small.txt"}},
        {"a size limit", [](TSearchCriteria& c) { c.Size.Min = 10; }, {"big.txt"}},
        {"read-only left out",
         [](TSearchCriteria& c) {
             c.Attributes.Set(platform::attr::ReadOnly, TFileAttributeStatus::fsUnset);
         },
         {"big.txt", "small.txt"}},
        {"hidden allowed",
         [](TSearchCriteria& c) { c.Attributes.Set(platform::attr::Hidden, TFileAttributeStatus::fsIgnore); },
         {".hidden.txt", "big.txt", "locked.txt", "small.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TFindFile f;
        f.Criteria.Files.SetFileName("*.txt");
        f.Criteria.Files.SetLocation(root());
        f.Criteria.Content.SetPhrase("NEEDLE");
        c.set(f.Criteria);
        std::map<std::string, TFileDetails> found;
        f.OnFileMatch = [&](TFindFile&, const TFileDetails& d) { found[d.Name] = d; };
        f.Execute();
        Names names;
        for (const auto& [name, d] : found) {
            names.push_back(name);
            // Each reported file's details are compared with a fresh stat. A file with no known
            // creation time must report a CreatedTime of 0.
            auto real = platform::fileDetails(sandbox.work() / name);
            ASSERT_TRUE(real) << name;
            EXPECT_EQ(d.Size, real->size) << name;
            EXPECT_EQ(d.Attributes, real->attributes) << name;
            EXPECT_EQ(d.ModifiedTime, platform::toDateTimeValue(real->lastWrite)) << name;
            EXPECT_EQ(d.CreatedTime,
                      real->creationTime() ? platform::toDateTimeValue(*real->creationTime()) : 0)
                << name;
        }
        EXPECT_EQ(names, c.expected);
    }
}

TEST(WorkPoolTest, EveryStepRunsOnceAndAFailureComesBack) {
    // The pairs cover no helpers, one, three, and one helper with four threads that only wait. A
    // count of zero must run nothing.
    for (auto [helpers, waiters] : {std::pair{0u, 0u}, {1u, 0u}, {3u, 0u}, {1u, 4u}}) {
        WorkPool pool(helpers, waiters);
        for (std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{1000}}) {
            std::vector<std::atomic<int>> calls(count);
            // Each step index must run exactly once, counted with atomics because steps may run on
            // several threads.
            pool.run(count, [&](std::size_t k) { ++calls[k]; });
            for (std::size_t k = 0; k < count; ++k)
                ASSERT_EQ(calls[k].load(), 1) << helpers << " helpers, step " << k << " of " << count;
        }
        // The exception from step 17 comes out of run, and the pool must still run the next job
        // fully.
        EXPECT_THROW(pool.run(50,
                              [](std::size_t k) {
                                  if (k == 17) throw std::runtime_error("bad");
                              }),
                     std::runtime_error)
            << helpers;
        std::atomic<int> after{0};
        pool.run(10, [&](std::size_t) { ++after; });
        EXPECT_EQ(after.load(), 10) << helpers << " helpers: the pool works after a failure";

        // Jobs left running while more are posted, finished newest first.
        std::vector<std::vector<std::atomic<int>>> calls(20);
        std::vector<std::shared_ptr<WorkPool::Job>> jobs;
        for (std::size_t j = 0; j < calls.size(); ++j) {
            calls[j] = std::vector<std::atomic<int>>(j * 7);
            // Job j has j*7 steps, from 0 up to 133.
            jobs.push_back(pool.post(j * 7, [&calls, j](std::size_t k) { ++calls[j][k]; }));
        }
        auto failing = pool.post(30, [](std::size_t k) {
            if (k == 3) throw std::runtime_error("bad");
        });
        // Jobs are finished newest first, so a job may be finished while older ones are still
        // pending.
        for (std::size_t j = jobs.size(); j-- > 0;) {
            pool.finish(*jobs[j]);
            EXPECT_TRUE(pool.done(*jobs[j]));
            for (auto& c : calls[j])
                ASSERT_EQ(c.load(), 1) << helpers << " helpers, job " << j;
        }
        // The failing job's exception surfaces from finish, after every other job was finished.
        EXPECT_THROW(pool.finish(*failing), std::runtime_error) << helpers;
    }
}

// Steps that wait (as on a cold disk) bring in the threads that only wait;
// while they run, more steps wait at once than there are helpers.
TEST(WorkPoolTest, StepsThatWaitRunSideBySide) {
    // With no helpers, a peak above one running step can only come from the threads that only
    // wait.
    WorkPool pool(0, 3);
    std::atomic<int> running{0}, most{0};
    pool.run(200, [&](std::size_t) {
        const int now = ++running;
        // Raises most to now. On failure compare_exchange_weak reloads seen, and the loop ends
        // once most is at least now.
        for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
        }
        // The 2 ms sleep keeps each step running long enough for others to start beside it.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        --running;
    });
    EXPECT_GT(most.load(), 1);
}

} // namespace
