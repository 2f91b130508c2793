/*
 * Tests shell settings against a sandboxed data root. Data folders are created when first asked
 * for. Emptying Temp removes its contents but never follows links. MainWindowSettings and
 * ScanDialogSettings take defaults when a value is absent, and also when a stored value is out of
 * range or not a number. Saving through an IniStorage and loading with a new one shows that values
 * survive a round trip.
 */
#include "platform/failure.h"
#include "shell/data_folders.h"
#include "shell/stored_settings.h"

#include "support/sandbox.h"
#include "support/system.h"

#include <fstream>

using ShellSettings = orvtest::SandboxTest;

namespace fs = std::filesystem;
using namespace shell;

TEST_F(ShellSettings, DataFoldersAreCreatedOnFirstUse) {
    // Nothing exists yet, so the existence checks below prove that dataFolder itself created each
    // folder.
    EXPECT_FALSE(fs::exists(sandbox.dataRoot() / "ORV10"));
    struct Case {
        DataFolder folder;
        const char* relative;
    } cases[] = {{DataFolder::System, "ORV10/System"},
                 {DataFolder::Duplicates, "ORV10/System/Duplicates"},
                 {DataFolder::Rescue, "ORV10/System/Rescue"},
                 {DataFolder::Archives, "ORV10/Archives"},
                 {DataFolder::Temp, "ORV10/Temp"},
                 {DataFolder::Default, "ORV10/Default"}};
    for (const auto& c : cases) {
        EXPECT_EQ(dataFolder(c.folder), sandbox.dataRoot() / c.relative);
        EXPECT_TRUE(fs::is_directory(sandbox.dataRoot() / c.relative)) << c.relative;
    }
    // The settings file sits inside System under the same data root.
    EXPECT_EQ(settingsFile(), sandbox.dataRoot() / "ORV10/System/ORV10.cfg");
}

TEST_F(ShellSettings, EmptyingTempNeverReachesThroughLinks) {
    fs::path temp = dataFolder(DataFolder::Temp);
    auto keep = sandbox.writeFile("keep/precious.txt", "mine");
    fs::create_directories(temp / "sub");
    std::ofstream(temp / "sub" / "x.tmp") << "x";
    // A link inside Temp leading to a folder outside it; emptying must remove the link, not the
    // files behind it.
    orvtest::makeSymlink(sandbox.work() / "keep", temp / "link");
    // 0 means every entry was removed; Temp itself stays and is left empty.
    EXPECT_EQ(emptyTempFolder(), 0);
    EXPECT_TRUE(fs::is_directory(temp));
    EXPECT_TRUE(fs::is_empty(temp));
    EXPECT_EQ(orvtest::readFile(keep), "mine");

    // Temp itself a link: left as it is, and the folder it points to keeps its files.
    fs::remove(temp);
    orvtest::makeSymlink(sandbox.work() / "keep", temp);
    const fs::path log = sandbox.work() / "dbg.txt";
    // The debug log is sent to a sandbox file so the refusal message can be read, then restored so
    // later tests log where they did before.
    const fs::path previousLog = platform::debugLogFile();
    platform::setDebugLogFile(log);
    // A result above zero reports that Temp was not emptied.
    EXPECT_GT(emptyTempFolder(), 0);
    platform::setDebugLogFile(previousLog);
    EXPECT_TRUE(fs::is_symlink(temp));
    EXPECT_EQ(orvtest::readFile(keep), "mine");
    std::string logged = orvtest::readFile(log);
    EXPECT_NE(logged.find("symbolic link"), std::string::npos) << logged;
}

TEST_F(ShellSettings, MainWindowSettingsDefaultsAndRoundTrip) {
    settings::IniStorage st(settingsFile());
    // Fresh sandbox, so no settings file exists yet.
    EXPECT_EQ(st.load(), settings::IniStorage::LoadStatus::Missing);
    MainWindowSettings s;
    s.load(st);
    EXPECT_TRUE(s.researchAllFolders);
    EXPECT_EQ(s.clDialogInitialDir, "'\\ORV10\\System\\'");
    EXPECT_EQ(s.styleIndex, -1);
    EXPECT_EQ(s.shredPasses, 2);
    EXPECT_TRUE(s.saveDuplicates);
    EXPECT_TRUE(s.loadLists);
    EXPECT_EQ(s.highlight, 0);
    EXPECT_EQ(s.placeGroup, 1);
    EXPECT_FALSE(s.keepBackupDays);
    EXPECT_EQ(s.backupLifeDays, 30);
    EXPECT_EQ(s.maxDiskMb, 500);
    EXPECT_TRUE(s.deleteBackup);
    EXPECT_EQ(s.menuChecks.size(), 17u);
    EXPECT_FALSE(s.menuChecks["Compact1"]);
    EXPECT_FALSE(s.placement.stored);

    s.styleIndex = 2;
    s.shredPasses = 7;
    s.keepBackupDays = true;
    s.menuChecks["Compact1"] = true;
    // The second value is read back as state and the fifth as width.
    s.placement = {true, 2, 10, 20, 800, 600};
    s.save(st);
    ASSERT_TRUE(st.save());

    // A new IniStorage reads what save wrote, so the checks below come from the file, not from
    // memory.
    settings::IniStorage again(settingsFile());
    again.load();
    MainWindowSettings r;
    r.load(again);
    EXPECT_EQ(r.styleIndex, 2);
    EXPECT_EQ(r.shredPasses, 7);
    EXPECT_TRUE(r.keepBackupDays);
    EXPECT_TRUE(r.menuChecks["Compact1"]);
    EXPECT_EQ(r.placement.width, 800);
    EXPECT_EQ(r.placement.state, 2);
}

// Each stored value is wrong in its own way: a pass count of 99, a disk limit of 10, a placement
// that is not a number, and a folder index past the end of a two-item list.
TEST_F(ShellSettings, OutOfRangeStoredValuesGiveDefaults) {
    auto file = settingsFile();
    std::ofstream(file)
        << "[System]\nSpinEdit1.Value=99\nspMaxDisk.Value=10\nrgPlaceGroup.ItemIndex=abc\n"
           "cbPath.Items.Count=2\ncbPath.Items.Item0=/home\ncbPath.Items.Item1=/tmp\ncbPath.ItemIndex=5\n";
    settings::IniStorage st(file);
    st.load();
    MainWindowSettings s;
    s.load(st);
    EXPECT_EQ(s.shredPasses, 2);
    EXPECT_EQ(s.maxDiskMb, 500);
    EXPECT_EQ(s.placeGroup, 1);
    ScanDialogSettings d;
    d.load(st);
    EXPECT_EQ(d.folders, (std::vector<std::string>{"/home", "/tmp"}));
    // The two folders are still read; only the out-of-range index falls back to -1.
    EXPECT_EQ(d.folderIndex, -1);
}
