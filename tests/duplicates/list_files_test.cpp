#include "duplicates/list_files.h"

#include "platform/paths.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

namespace fs = std::filesystem;
using namespace duplicates;

struct Icons : DuplicateScanObserver {
    std::int32_t imageIndex(const std::string&, IconList list) override {
        return list == IconList::Clones ? 3 : 4;
    }
};

class ListFilesTest : public orvtest::SandboxTest {
protected:
    fs::path folder() const { return sandbox.dataRoot() / "ORV10" / "System" / "Duplicates"; }

    // A file below the work folder; its path as the suite's UTF-8 text.
    std::string write(const std::string& relative, const std::string& content) {
        return platform::utf8Of(sandbox.writeFile(platform::pathFromUtf8(relative), content));
    }

    // Two groups of real files; the second path has a name Windows-1252 cannot hold.
    void makeResult() {
        a1 = write("1/a.txt", "aa");
        a2 = write("2/a.txt", "aa");
        w1 = write("1/снимок.jpg", "w");
        w2 = write("2/снимок.jpg", "w");
        clones = {{a1, "2", "plain text document", "d1", 0, 1, 0, 1, ""},
                  {a2, "2", "plain text document", "d2", 0, 1, 0, 2, ""},
                  {w1, "1", "JPEG image", "d3", 0, 2, 1, 3, ""},
                  {w2, "1", "JPEG image", "d4", 0, 2, 1, 4, ""}};
        nodes = {{"a.txt", a1, "1 KB", 0, "(1 KB in 2 files.)"},
                 {"снимок.jpg", w1, "1 KB", 0, "(1 KB in 2 files.)"}};
    }
    LoadOutcome load() {
        Icons icons;
        return OpenSavedCloneList(&icons);
    }

    std::string a1, a2, w1, w2;
    std::vector<TCloneRecord> clones;
    std::vector<TNodeRecord> nodes;
};

TEST_F(ListFilesTest, SaveThenLoad) {
    makeResult();
    auto saved = SaveCloneLists(clones, nodes);
    ASSERT_TRUE(saved.saved) << saved.error.message();
    EXPECT_EQ(fs::file_size(folder() / kCloneListFile), 4 * kCloneRecordSize);
    EXPECT_EQ(fs::file_size(folder() / kNodeListFile), 2 * kNodeRecordSize);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder()), fs::directory_iterator()),
              2); // no temporary left

    auto loaded = load();
    ASSERT_EQ(loaded.status, LoadStatus::Loaded);
    for (auto& c : clones)
        c.ImageIndex = 3;
    for (auto& n : nodes)
        n.NodeImage = 4;
    EXPECT_EQ(loaded.clones, clones);
    EXPECT_EQ(loaded.nodes, nodes);
    // One type per navigator record's file, in order, named as the system names it.
    TypeNames typeNames;
    EXPECT_EQ(loaded.types, (std::vector<std::string>{typeNames.of(a1), typeNames.of(w1)}));
}

TEST_F(ListFilesTest, FilesGoneSinceTheSaveAreLeftOut) {
    makeResult();
    ASSERT_TRUE(SaveCloneLists(clones, nodes).saved);
    fs::remove(platform::pathFromUtf8(a2)); // one file of a two-file group
    // The first file of a name: its navigator entry goes too.
    fs::rename(platform::pathFromUtf8(w1), platform::pathFromUtf8(w1 + ".moved"));
    auto loaded = load();
    ASSERT_EQ(loaded.status, LoadStatus::Loaded);
    ASSERT_EQ(loaded.clones.size(), 2u);
    EXPECT_EQ(loaded.clones[0].FileName, a1);
    EXPECT_EQ(loaded.clones[1].FileName, w2);
    ASSERT_EQ(loaded.nodes.size(), 1u);
    EXPECT_EQ(loaded.nodes[0].NodeName, "a.txt");
    EXPECT_EQ(loaded.clonesDropped, 2u);
}

TEST_F(ListFilesTest, EveryPathComesBackByteForByte) {
    // Names a person may have: long paths, long names, letters beyond one code
    // page and beyond 16 bits; on Linux also bytes that are no UTF-8, a trailing
    // blank and text that looks like the record files' own markers (none of
    // which a Windows name can hold).
    const std::string deep = std::string(200, 'd') + "/" + std::string(100, 'e');
    const std::vector<std::string> names = {
        deep + "/a.txt",
        "x/" + std::string(250, 'n'),
        "x/" + std::string(120, 'w') + "снимок" + std::string(100, 'w') + ".jpg",
        "x/caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80.txt",
#ifndef _WIN32
        "odd/raw\xFF\xFE name.bin",
        "odd/trailing blank ",
        "odd/*LONG*0",
        "odd/*U8*x",
        "odd/new\nline",
#endif
        "plain/a.txt",
    };
    std::vector<TCloneRecord> all;
    std::vector<TNodeRecord> allNodes;
    std::int32_t id = 0;
    for (const auto& name : names) {
        for (const char* copy : {"1/", "2/"}) {
            std::string path = write(copy + name, "same");
            all.push_back({path, "4", "t", "d", 0, 1, id / 2, id + 1, ""});
            ++id;
        }
        allNodes.push_back({name.substr(name.rfind('/') + 1), all[all.size() - 2].FileName, "1 KB", 0,
                            "(1 KB in 2 files.)"});
    }
    const fs::path list = sandbox.work() / "out" / "LIST.CLN";
    fs::create_directories(list.parent_path());
    ASSERT_TRUE(SaveCloneLists(all, allNodes, ListFilePaths::forListFile(list)).saved);
    EXPECT_EQ(fs::file_size(list), all.size() * kCloneRecordSize);
    EXPECT_TRUE(fs::exists(ListFilePaths::longTextsOf(list)));
    EXPECT_TRUE(fs::exists(ListFilePaths::longTextsOf(sandbox.work() / "out" / "LIST.CLP")));

    Icons icons;
    auto loaded = OpenSavedCloneList(&icons, ListFilePaths::forListFile(list));
    ASSERT_EQ(loaded.status, LoadStatus::Loaded);
    for (auto& c : all)
        c.ImageIndex = 3;
    for (auto& n : allNodes)
        n.NodeImage = 4;
    EXPECT_EQ(loaded.clones, all);
    EXPECT_EQ(loaded.nodes, allNodes);
    EXPECT_EQ(loaded.clonesDropped, 0u);

    // Without its companions (as a reader that knows nothing of them sees the
    // list) the long records are left out, never read as other files.
    fs::remove(ListFilePaths::longTextsOf(list));
    loaded = OpenSavedCloneList(&icons, ListFilePaths::forListFile(list));
    ASSERT_EQ(loaded.status, LoadStatus::Loaded);
    EXPECT_EQ(loaded.clonesDropped, 6u);
    for (const auto& c : loaded.clones)
        EXPECT_NE(std::find(all.begin(), all.end(), c), all.end()) << c.FileName;

    // A later save that needs no companion takes the old one away.
    ASSERT_TRUE(SaveCloneLists({all.back()}, {allNodes.back()}, ListFilePaths::forListFile(list)).saved);
    EXPECT_FALSE(fs::exists(ListFilePaths::longTextsOf(sandbox.work() / "out" / "LIST.CLP")));
}

TEST_F(ListFilesTest, MissingAndDamagedLists) {
    EXPECT_EQ(load().status, LoadStatus::NotFound);

    makeResult();
    struct Case {
        const char* what;
        std::function<void()> damage;
        LoadStatus status;
        std::size_t clones;
    } cases[] = {
        {"incomplete last record",
         [&] { fs::resize_file(folder() / kCloneListFile, 4 * kCloneRecordSize - 100); }, LoadStatus::Loaded,
         3},
        {"a record with a broken length byte",
         [&] {
             std::string b = orvtest::readFile(folder() / kCloneListFile);
             b[kCloneRecordSize + 256] = 120;
             sandbox.writeFile("../../data/ORV10/System/Duplicates/CLONE_FILE_LIST.CLN", b);
         },
         LoadStatus::Loaded, 3},
        {"no navigator file", [&] { fs::remove(folder() / kNodeListFile); }, LoadStatus::Damaged, 0},
        {"a companion cut short",
         [&] {
             sandbox.writeFile("../../data/ORV10/System/Duplicates/CLONE_FILE_LIST.CLN.paths", "\x09\0\0");
         },
         LoadStatus::Damaged, 0},
        {"list file is a folder",
         [&] {
             fs::remove(folder() / kCloneListFile);
             fs::create_directory(folder() / kCloneListFile);
         },
         LoadStatus::Damaged, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(SaveCloneLists(clones, nodes).saved);
        c.damage();
        auto loaded = load();
        EXPECT_EQ(loaded.status, c.status);
        EXPECT_EQ(loaded.clones.size(), c.clones);
        if (c.status == LoadStatus::Damaged) {
            EXPECT_TRUE(loaded.nodes.empty());
            EXPECT_FALSE(fs::exists(folder() / kCloneListFile));
            EXPECT_FALSE(fs::exists(folder() / kNodeListFile));
            EXPECT_FALSE(fs::exists(folder() / (std::string(kCloneListFile) + kLongTextsSuffix)));
        }
    }
}

} // namespace

namespace {

TEST_F(ListFilesTest, ReferenceRowsComeBackFromTheirCompanionAndOlderListsHaveNone) {
    makeResult();
    clones[1].Reference = true;
    ASSERT_TRUE(SaveCloneLists(clones, nodes).saved);
    const fs::path companion = ListFilePaths::referencesOf(folder() / kCloneListFile);
    ASSERT_TRUE(fs::exists(companion));
    auto loaded = load();
    ASSERT_EQ(loaded.status, LoadStatus::Loaded);
    std::vector<bool> references;
    for (const auto& c : loaded.clones)
        references.push_back(c.Reference);
    EXPECT_EQ(references, (std::vector<bool>{false, true, false, false}));

    // A list saved before there were reference folders: no companion, no reference rows.
    fs::remove(companion);
    for (const auto& c : load().clones)
        EXPECT_FALSE(c.Reference) << c.FileName;

    // Saving without reference rows takes away a companion of an earlier save.
    ASSERT_TRUE(SaveCloneLists(clones, nodes).saved);
    clones[1].Reference = false;
    ASSERT_TRUE(SaveCloneLists(clones, nodes).saved);
    EXPECT_FALSE(fs::exists(companion));

    // A companion cut inside a path could make a reference row markable: the list is not used.
    clones[1].Reference = true;
    ASSERT_TRUE(SaveCloneLists(clones, nodes).saved);
    fs::resize_file(companion, fs::file_size(companion) - 1);
    EXPECT_EQ(load().status, LoadStatus::Damaged);
}

} // namespace
