// The junk cleaner lists and cleans only what lies in its own folders: a
// category folder that is a link, a folder swapped for a link between scan and
// clean, and a bind mount below a category never bring other files in.
#include "junk/junk_home.h"

#include "junk/clean.h"
#include "junk/scan.h"
#include "support/isolation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sys/mount.h>

namespace {

using namespace orvtest;
namespace fs = std::filesystem;

struct ListedOnlyFixture : SandboxTest {
    JunkHome h{sandbox};
    junk::JunkResult result;
    junk::ScanObserver quiet;
    fs::path documents = h.home / "Documents";

    // The user's documents, old enough to pass the temporary-files filter.
    std::set<std::string> putDocuments() {
        std::set<std::string> docs;
        for (const char* name : {"report.docx", "photo.png", "sub/notes.txt"}) {
            docs.insert(JunkHome::put(documents / name, std::string("precious ") + name));
            JunkHome::age(documents / name);
        }
        return docs;
    }
    void scan(const std::set<std::string>& boxes) {
        auto checked = [&](const std::string& box) { return boxes.count(box) > 0; };
        ASSERT_EQ(junk::runJunkScan(junk::junkSteps(h.places), checked, result, quiet),
                  junk::ScanEnd::Completed);
    }
    std::set<std::string> listed() const {
        std::set<std::string> out;
        for (const auto& c : result.FIDLIST)
            for (const auto& r : c.Details)
                out.insert(r.Caption);
        return out;
    }
    void checkAll() {
        for (auto& c : result.FIDLIST)
            for (auto& r : c.Details)
                r.checked = true;
    }
};

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A category folder that is a link to the documents lists nothing, and cleaning
// everything listed leaves the documents where they are.
TEST_F(ListedOnlyFixture, ACategoryFolderThatIsALinkIsNeverEntered) {
    struct Case {
        const char* box;
        fs::path folder;
    };
    const Case cases[] = {
        {"cbThumb", h.cache / "thumbnails"},
        {"cbThumb", h.home / ".thumbnails"},
        {"cbTempfiles", h.temp},
    };
    auto docs = putDocuments();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder.string());
        fs::remove_all(c.folder);
        fs::create_directory_symlink(documents, c.folder);
        scan({c.box});
        for (const auto& path : listed())
            EXPECT_EQ(path.find(c.folder.string() + "/"), std::string::npos) << path << " lies below a link";
        checkAll();
        junk::cleanCheckedFiles(result, {});
        for (const auto& doc : docs)
            EXPECT_TRUE(fs::exists(doc)) << doc;
        fs::remove(c.folder);
        fs::create_directory(c.folder);
    }
}

// Another user swaps a shared temporary folder for a link to the documents
// while the clean runs: the file scanned was not the document, so the clean
// refuses with the reason, and the document stays. The same holds for the
// recent-documents list, which must also not be written through the link.
TEST_F(ListedOnlyFixture, AFolderSwappedForALinkAfterTheScanIsNotCleanedThrough) {
    struct Case {
        const char* box;
        fs::path listedFile;
        fs::path swappedFolder;
    };
    const Case cases[] = {
        {"cbTempfiles", h.temp / "shared/report.docx", h.temp / "shared"},
        {"cbRecent", h.data / "recently-used.xbel", h.data},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        fs::path target = documents / c.listedFile.filename();
        JunkHome::put(target, "the user's own");
        JunkHome::put(c.listedFile, "<bookmark href='junk'/>");
        JunkHome::age(c.listedFile);
        scan({c.box});
        ASSERT_EQ(listed(), std::set<std::string>{c.listedFile.string()});
        checkAll();

        fs::path moved = c.swappedFolder.string() + ".moved";
        bool swapped = false;
        auto report = junk::cleanCheckedFiles(result, {}, [&](std::size_t, std::size_t, const std::string&) {
            fs::rename(c.swappedFolder, moved);
            fs::create_directory_symlink(documents, c.swappedFolder);
            swapped = true;
            return true;
        });
        ASSERT_TRUE(swapped);
        EXPECT_EQ(readFile(target), "the user's own");
        EXPECT_EQ(report.removedCount, 0);
        ASSERT_EQ(report.failures.size(), 1u);
        EXPECT_EQ(report.failures[0].path, c.listedFile.string());
        EXPECT_NE(report.failures[0].message.find("is left alone"), std::string::npos)
            << report.failures[0].message;
        EXPECT_TRUE(fs::exists(moved / c.listedFile.filename())) << "the junk itself is kept too";
        ASSERT_EQ(listed(), std::set<std::string>{c.listedFile.string()}) << "still listed, still checked";
        EXPECT_TRUE(result.FIDLIST[0].Details[0].checked);

        fs::remove(c.swappedFolder);
        fs::rename(moved, c.swappedFolder);
        fs::remove(target);
        fs::remove(c.listedFile);
        result.clear();
    }
}

// A bind mount of the documents below the thumbnails (same device) is not entered.
TEST_F(ListedOnlyFixture, ABindMountBelowACategoryIsNotEntered) {
    auto docs = putDocuments();
    auto thumb = JunkHome::put(h.cache / "thumbnails/large/abc.png", "thumb");
    fs::create_directories(h.cache / "thumbnails/large/bound");
    Isolation how;
    how.mountNamespace = true;
    auto setup = [&] {
        return mount(documents.c_str(), (h.cache / "thumbnails/large/bound").c_str(), nullptr, MS_BIND,
                     nullptr) == 0;
    };
    ORV_RUN_ISOLATED(how, setup, [&] {
        if (!fs::exists(h.cache / "thumbnails/large/bound/report.docx")) return 2;
        scan({"cbThumb"});
        if (listed() != std::set<std::string>{thumb}) return 3;
        checkAll();
        junk::cleanCheckedFiles(result, {});
        for (const auto& doc : docs)
            if (!fs::exists(doc)) return 4;
        return fs::exists(thumb) ? 5 : 0;
    });
}

} // namespace
