/*
 * Tests archive searching. NameMatcher is checked against a table of stored entry names and option
 * combinations. searchArchives runs over real zips built in the sandbox, with a Recorder observer
 * that logs each archive as it starts and each hit, and can ask for a cancel after a set number of
 * hits. archivesOfAllLists reads the catalogue files of a folder, and LocateRule is checked
 * against tree node texts.
 */
#include "zipmanager/archive_search.h"
#include "zipmanager/catalogue.h"
#include "zipmanager/locate.h"

#include "components/zip/zip_master.h"
#include "support/sandbox.h"
#include "zip_of_names.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using namespace zipmanager;

// One row: a stored entry name, the search text, the two options, and whether a match is expected.
struct MatchCase {
    const char* stored;
    const char* text;
    bool caseSensitive;
    bool wholeWord;
    bool expected;
};

TEST(NameMatcherTest, ComparesTheFileNameOnlyByTheChosenOptions) {
    // Only the part after the last separator is compared, whether that separator is a slash or a
    // backslash. A name ending in a separator has no file name and never matches, an empty search
    // text matches nothing, and ignoring case also covers accented and Cyrillic letters.
    const MatchCase cases[] = {
        {"docs/a.txt", "a.txt", true, true, true},
        {"docs/A.TXT", "a.txt", true, true, false},
        {"docs/A.TXT", "a.txt", false, true, true},
        {"docs/ba.txt", "a.txt", false, true, false},
        {"docs/ba.txt", "A.TXT", false, false, true},
        {"docs/ba.txt", "A.TXT", true, false, false},
        {"a.txt/b.bin", "a.txt", false, false, false}, // folders are not the file name
        {"docs/", "docs", false, false, false},        // a folder entry has no file name
        {"old\\Report.DOC", "report", false, false, true},
        {"Ärger.txt", "ärger", false, false, true},
        {"Ärger.txt", "ärger", true, false, false},
        {"ДОКУМЕНТ.odt", "документ.odt", false, true, true},
        {"b.txt", "", false, false, false},
        {"x", "xx", false, false, false},
    };
    for (const MatchCase& c : cases) {
        NameMatcher matcher(SearchOptions{c.text, c.caseSensitive, c.wholeWord});
        EXPECT_EQ(matcher.matches(c.stored), c.expected)
            << c.stored << " / " << c.text << " case " << c.caseSensitive << " whole " << c.wholeWord;
    }
}

class ArchiveSearchTest : public orvtest::SandboxTest {
protected:
    std::string makeZip(const std::string& relative, const std::vector<std::string>& names) {
        return orvtest::makeZipOfNames(sandbox, relative, names);
    }
};

class Recorder : public ArchiveSearchObserver {
public:
    void archiveStarted(const std::string& path, std::size_t, std::size_t) override {
        started.push_back(path);
    }
    void found(const SearchHit& hit) override { hits.push_back(hit.archive + "\t" + hit.entry.FileName); }
    // Checked after hits are recorded: with cancelAfterHits at 1 the search should stop once the
    // first hit is in, and a negative value never cancels.
    bool cancelled() override {
        return cancelAfterHits >= 0 && static_cast<int>(hits.size()) >= cancelAfterHits;
    }
    std::vector<std::string> started, hits;
    int cancelAfterHits = -1;
};

TEST_F(ArchiveSearchTest, ReportsEveryMatchWithItsArchiveAndCountsWhatCouldNotBeRead) {
    const std::string one = makeZip("one.zip", {"a.txt", "docs/a.txt", "docs/A.TXT", "b.txt"});
    const std::string two = makeZip("sub/two.zip", {"deep/er/a.txt"});
    // bad is a file that is not an archive, and gone.zip is never created. Both are expected in
    // unreadable, in the order they were given, and neither counts as searched.
    const std::string bad = sandbox.writeFile("bad.zip", "not an archive").string();
    const std::string missing = (sandbox.work() / "gone.zip").string();
    Recorder recorder;
    // Case-sensitive whole-name search for a.txt: docs/A.TXT and b.txt do not match, so one.zip
    // gives two hits and two.zip gives one, three in all.
    SearchOutcome outcome =
        searchArchives({one, bad, two, missing}, SearchOptions{"a.txt", true, true}, recorder);
    EXPECT_EQ(recorder.hits,
              (std::vector<std::string>{one + "\ta.txt", one + "\tdocs/a.txt", two + "\tdeep/er/a.txt"}));
    EXPECT_EQ(outcome.searched, 2u);
    EXPECT_EQ(outcome.matches, 3u);
    EXPECT_EQ(outcome.unreadable, (std::vector<std::string>{bad, missing}));
    EXPECT_FALSE(outcome.cancelled);
}

TEST_F(ArchiveSearchTest, CancelStopsInsideALargeArchive) {
    std::vector<std::string> names;
    // 3000 entries give room to see the search stop partway through big.zip after the first hit,
    // so that next.zip is never started.
    for (int i = 0; i < 3000; ++i)
        names.push_back("f" + std::to_string(i) + ".txt");
    const std::string big = makeZip("big.zip", names);
    const std::string next = makeZip("next.zip", {"f.txt"});
    Recorder recorder;
    recorder.cancelAfterHits = 1;
    SearchOutcome outcome = searchArchives({big, next}, SearchOptions{".txt", false, false}, recorder);
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_LT(recorder.hits.size(), names.size());
    EXPECT_EQ(recorder.started, std::vector<std::string>{big});
}

TEST_F(ArchiveSearchTest, AllListsGiveEachArchiveOnce) {
    const fs::path lists = sandbox.work() / "Archives";
    fs::create_directories(lists);
    // /x/2.zip appears in both lists and broken.zal is too short to hold a record. The expected
    // result has each path once and nothing from the broken file.
    ASSERT_TRUE(writeCatalogue(lists / "a.zal", {{"/x/1.zip", "1", "1"}, {"/x/2.zip", "1", "1"}}, "/x"));
    ASSERT_TRUE(writeCatalogue(lists / "b.zal", {{"/x/2.zip", "1", "1"}, {"/y/3.zip", "1", "1"}}, "/y"));
    sandbox.writeFile("Archives/broken.zal", "short");
    EXPECT_EQ(archivesOfAllLists(lists.string()),
              (std::vector<std::string>{"/x/1.zip", "/x/2.zip", "/y/3.zip"}));
}

TEST(LocateRuleTest, WholeWordsLooksForTheArchiveNameOtherwiseAnyArchiveNodeContainingTheText) {
    struct Case {
        const char* text;
        bool wholeWords;
        const char* node;
        bool hasChildren;
        bool expected;
    };
    // With whole words, the text, with .zip added when it has none, must equal the node name
    // ignoring case. Otherwise a node matches when its name contains the text. Nodes with children
    // are folder headings and never match, and an empty text matches nothing.
    const Case cases[] = {
        {"report", true, "report.zip", false, true},
        {"report", true, "REPORT.ZIP", false, true},
        {"report", true, "prep_report.zip", false, false},
        {"Report.Zip", true, "report.zip", false, true},
        {"report", true, "/data/report/ - ( 2 zip files)", true, false},
        {"rep", false, "report.zip", false, true},
        {"rep", false, "prep.zip", false, true},
        {"rep", false, "/data/rep/ - ( 2 zip files)", true, false},
        {"", false, "report.zip", false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zipmanager::LocateRule(c.text, c.wholeWords).matches(c.node, c.hasChildren), c.expected)
            << c.text << " in " << c.node;
    // text() adds an upper-case .ZIP to a name without the extension and keeps a name that already
    // ends in .zip as it is.
    EXPECT_EQ(zipmanager::LocateRule("report", true).text(), "report.ZIP");
    EXPECT_EQ(zipmanager::LocateRule("a.zip", true).text(), "a.zip");
}

} // namespace
