#pragma once
// The window properties kept in ORV10.cfg, with their defaults. Both form
// storages keep their keys in the section "System" (their storage path); a
// missing file or key gives the default.
#include "components/settings/ini_storage.h"

#include <map>
#include <string>
#include <vector>

namespace shell {

inline constexpr const char* kStorageSection = "System";

// Window placement as the main window's form storage keeps it.
struct WindowPlacement {
    bool stored = false; // false: no placement in the file yet
    int state = 0;       // 0 normal, 1 minimized, 2 maximized
    int left = 0, top = 0, width = 0, height = 0;
};

// Properties of the main window.
struct MainWindowSettings {
    std::string openDialogInitialDir;                       // "OpenDialog1.InitialDir"
    bool researchAllFolders = true;                         // "cbResearch.Checked"
    std::string clDialogInitialDir = "'\\ORV10\\System\\'"; // "clDialog.InitialDir" (no command opens it)
    std::string color1 = "clWindow";                        // "cbColor1.Color": background of the colour box
    std::string color2 = "clWindow";                        // "cbColor2.Color"
    int styleIndex = -1;                                    // "cbxVCLStyles.ItemIndex": -1 no selection
    int shredPasses = 2;                                    // "SpinEdit1.Value", 1..10
    bool saveDuplicates = true;                             // "cbSaveDuplicates.Checked"
    bool loadLists = true;                                  // "cbLoadLists.Checked"
    int highlight = 0;                                      // "rgHighlight.ItemIndex": 0 bold, 1 strike-out
    int placeGroup = 1;                                     // "rgPlaceGroup.ItemIndex": 0..2
    bool keepBackupDays = false;                            // "cbDays.Checked"
    int backupLifeDays = 30;                                // "spBackUpLife.Value", 0..365
    int maxDiskMb = 500;                                    // "spMaxDisk.Value", 50..10000
    bool deleteBackup = true;                               // "cbDeleteBackup.Checked"
    std::map<std::string, bool> menuChecks;                 // "<item>.Checked" of the stored menu items
    WindowPlacement placement;

    // The menu items whose check marks are stored (all unchecked by default).
    static const std::vector<std::string>& storedMenuItems();

    void load(const settings::IniStorage& storage);
    void save(settings::IniStorage& storage) const;
};

// Properties of the duplicate scan dialog.
struct ScanDialogSettings {
    std::vector<std::string> folders;    // "cbPath.Items"
    int folderIndex = -1;                // "cbPath.ItemIndex"
    std::vector<std::string> exclusions; // "ListBox1.Items"
    std::vector<std::string> references; // "lbPaths.References": folders marked as reference folders

    void load(const settings::IniStorage& storage);
    void save(settings::IniStorage& storage) const;
};

} // namespace shell
