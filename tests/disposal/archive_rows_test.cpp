// Rows of a zip archive's entries are never removed or replaced, and never count
// as the copy that stays for a file; the reason says so.
#include "disposal/dedupe.h"
#include "disposal/dispose.h"
#include "duplicates/archive_entries.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace disposal;

namespace {

class ArchiveRowsTest : public orvtest::SandboxTest {
protected:
    // kept and copy have equal bytes; entry names data.bin inside c/pack.zip through the archive
    // separator, and the zip's content is never read.
    void SetUp() override {
        kept = sandbox.writeFile("a/data.bin", "same bytes").string();
        copy = sandbox.writeFile("b/data.bin", "same bytes").string();
        entry = sandbox.writeFile("c/pack.zip", "not read here").string() +
                std::string(duplicates::kArchiveSeparator) + "data.bin";
    }
    std::string kept, copy, entry;
};

TEST_F(ArchiveRowsTest, EntriesAreLeftWithTheirReasonAndNeverStayForAFile) {
    struct Case {
        const char* what;
        std::vector<Member> members;
        // The third member field marks a row; the trailing true appears only on the entry rows.
        std::string path;   // the one marked row reported
        std::string reason; // its reason
    };
    const Case cases[] = {
        {"an entry marked by hand",
         {{kept, 0, false, 10, std::nullopt}, {entry, 0, true, 10, std::nullopt, true}},
         entry,
         kInArchiveReason},
        {"a file whose only other copy is an entry",
         {{copy, 0, true, 10, std::nullopt}, {entry, 0, false, 10, std::nullopt, true}},
         copy,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DisposalObserver quiet;
        DisposalRequest request;
        request.action = Action::Permanent;
        request.members = c.members;
        DisposalResult disposed = dispose(request, quiet);
        ASSERT_EQ(disposed.files.size(), 1u);
        EXPECT_EQ(disposed.files[0].path, c.path);
        EXPECT_EQ(disposed.files[0].outcome, FileOutcome::Skipped);
        if (!c.reason.empty()) {
            EXPECT_EQ(disposed.files[0].reason, c.reason);
        }
        ReplaceRequest replace;
        replace.members = c.members;
        ReplaceResult replaced = replaceDuplicates(replace, quiet);
        ASSERT_EQ(replaced.files.size(), 1u);
        EXPECT_FALSE(replaced.files[0].replaced);
        if (!c.reason.empty()) {
            EXPECT_EQ(replaced.files[0].reason, c.reason);
        }
    }
    // Neither the marked file nor the archive was removed by either call.
    EXPECT_TRUE(fs::exists(copy));
    EXPECT_TRUE(fs::exists(sandbox.work() / "c/pack.zip"));
}

TEST_F(ArchiveRowsTest, ASavedListMarksNoEntry) {
    std::vector<duplicates::TCloneRecord> rows(3);
    rows[0].FileName = kept;
    rows[1].FileName = entry;
    rows[1].InArchive = true;
    rows[2].FileName = copy;
    const auto members = membersOfList(rows);
    // The archive row stays unmarked though it is not first, while the plain file after it is
    // marked.
    EXPECT_FALSE(members[1].marked);
    EXPECT_TRUE(members[1].inArchive);
    EXPECT_TRUE(members[2].marked);
}

} // namespace
