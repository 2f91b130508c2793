// Callers pick entries by exact stored name or by index; masks only when asked for.
#include "support/raw_zip.h"
#include "zip_support.h"

#include <gtest/gtest.h>
#include <set>

using namespace ziptest;

namespace {

class ZipSelectTest : public orvtest::SandboxTest {
protected:
    // names.zip holds eight entries. "a.txt" and "A.TXT" differ only by case, "b/a.txt" and
    // "b\\a.txt" only by separator, and "dup.txt" appears twice with different data. Every other
    // entry's data names itself.
    void SetUp() override {
        fs::create_directories(sandbox.work());
        archive = sandbox.work() / "names.zip";
        // Names differing in case and separator, and one name twice: forms only peers write.
        std::vector<orvtest::RawEntry> entries;
        for (const char* n : {"a.txt", "A.TXT", "b.txt", "b/a.txt", "b/A.txt", "b\\a.txt", "dup.txt"})
            entries.push_back({n, std::string("content of ") + n});
        entries.push_back({"dup.txt", "second dup"});
        orvtest::writeRawZip(archive, entries);
        ASSERT_FALSE(z.setZipFileName(archive.string()));
    }
    // Duplicates collapse in this set, so it holds seven names.
    std::set<std::string> names() const {
        std::set<std::string> out;
        for (const auto& e : z.entries())
            out.insert(e.FileName);
        return out;
    }
    // This returns the first index whose stored name matches exactly, or -1. For dup.txt that is
    // the earlier copy.
    int indexOf(const std::string& name) const {
        for (int i = 0; i < z.count(); ++i)
            if (z.entries()[static_cast<std::size_t>(i)].FileName == name) return i;
        return -1;
    }
    fs::path archive;
    zip::ZipMaster z;
};

TEST_F(ZipSelectTest, DeleteRemovesExactlyWhatWasNamed) {
    using Mode = zip::ZipMaster::SpecMode;
    struct Case {
        std::vector<std::string> given;
        Mode mode;
        std::set<std::string> gone;
    };
    const std::string original = orvtest::readFile(archive);
    // ExactNames treats "?" literally, so "?.txt" deletes nothing. Under Masks, "?.txt" takes
    // a.txt, A.TXT and b.txt, but none of the names under b.
    for (const Case& c : {Case{{"a.txt"}, Mode::ExactNames, {"a.txt"}}, Case{{"?.txt"}, Mode::ExactNames, {}},
                          Case{{"b/A.txt"}, Mode::ExactNames, {"b/A.txt"}},
                          Case{{"?.txt"}, Mode::Masks, {"a.txt", "A.TXT", "b.txt"}}}) {
        // The original bytes are restored before each case, and reload rereads them, so earlier
        // deletions are undone.
        std::FILE* f = std::fopen(archive.string().c_str(), "wb");
        std::fwrite(original.data(), 1, original.size(), f);
        std::fclose(f);
        ASSERT_FALSE(z.reload());
        std::set<std::string> before = names();
        z.fSpecArgs = c.given;
        z.fSpecMode = c.mode;
        zip::Error error = z.Delete();
        // Delete must fail exactly when nothing is expected to go.
        EXPECT_EQ(static_cast<bool>(error), c.gone.empty()) << c.given[0] << ": " << error.message;
        std::set<std::string> expected;
        for (const auto& n : before)
            if (!c.gone.count(n)) expected.insert(n);
        EXPECT_EQ(names(), expected) << c.given[0];
    }
}

TEST_F(ZipSelectTest, OneEntryByExactNameOrIndexAlsoAmongDuplicates) {
    std::string data;
    ASSERT_FALSE(z.ExtractFileToMemory("b/a.txt", data));
    EXPECT_EQ(data, "content of b/a.txt");
    ASSERT_FALSE(z.ExtractFileToMemory("b/A.txt", data));
    EXPECT_EQ(data, "content of b/A.txt");
    // Lookup by name is case-exact and takes no masks, so both calls give NotFound.
    EXPECT_EQ(z.ExtractFileToMemory("B/A.TXT", data).code, zip::ErrorCode::NotFound);
    EXPECT_EQ(z.ExtractFileToMemory("*.txt", data).code, zip::ErrorCode::NotFound);

    // Two entries share a name: each index gives its own data, to memory and to a file.
    std::vector<std::string> dups;
    for (int i = 0; i < z.count(); ++i)
        if (z.entries()[static_cast<std::size_t>(i)].FileName == "dup.txt") {
            ASSERT_FALSE(z.ExtractEntryToMemory(i, data));
            dups.push_back(data);
            fs::path out = sandbox.work() / ("dup" + std::to_string(i));
            ASSERT_FALSE(z.ExtractEntryToFile(i, out.string()));
            EXPECT_EQ(orvtest::readFile(out), data);
            // An existing file is replaced only when asked.
            EXPECT_TRUE(z.ExtractEntryToFile(indexOf("a.txt"), out.string()));
            EXPECT_EQ(orvtest::readFile(out), data);
            EXPECT_FALSE(z.ExtractEntryToFile(indexOf("a.txt"), out.string(), true));
            EXPECT_EQ(orvtest::readFile(out), "content of a.txt");
        }
    // The two copies of dup.txt come back in archive order.
    EXPECT_EQ(dups, (std::vector<std::string>{"content of dup.txt", "second dup"}));
    // count() is one past the last index.
    EXPECT_EQ(z.ExtractEntryToMemory(z.count(), data).code, zip::ErrorCode::NotFound);
}

TEST_F(ZipSelectTest, ExtractTakesExactNamesAndIndexes) {
    fs::path target = sandbox.work() / "out";
    z.extrBaseDir = target.string();
    // ExtrForceDirs lets b/A.txt create the folder b, which listed() reports as its own path.
    z.extrOptions = zip::ExtrDirNames | zip::ExtrForceDirs;
    // What the folder lists, so names that differ in case are told apart on Windows too.
    auto listed = [&] {
        std::set<std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(target))
            out.insert(e.path().lexically_relative(target).generic_string());
        return out;
    };
    // The exact name picks only a.txt, leaving A.TXT out even where the filesystem ignores case.
    z.fSpecArgs = {"a.txt"};
    ASSERT_FALSE(z.Extract());
    EXPECT_EQ(z.successCount(), 1);
    EXPECT_EQ(listed(), std::set<std::string>{"a.txt"});
    EXPECT_EQ(orvtest::readFile(target / "a.txt"), "content of a.txt");
    z.fSpecArgs.clear();
    // With fSpecArgs cleared, the index alone selects the entry.
    z.fSpecIndexes = {indexOf("b/A.txt")};
    ASSERT_FALSE(z.Extract());
    EXPECT_EQ(listed(), (std::set<std::string>{"a.txt", "b", "b/A.txt"}));
    EXPECT_EQ(orvtest::readFile(target / "b/A.txt"), "content of b/A.txt");
}

} // namespace
