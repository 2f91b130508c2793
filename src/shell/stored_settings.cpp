/*
 * MainWindowSettings and ScanDialogSettings read and write their fields in the storage section S
 * under control.property key names. load() starts from a default-constructed object, so missing
 * keys and out-of-range numbers fall back to defaults. save() writes every field back. Menu check
 * states follow one fixed name list, and the window placement is kept only when a valid stored
 * width and height exist.
 */
#include "shell/stored_settings.h"

#include <algorithm>

namespace shell {

namespace {
// Every key below is read and written in this one section.
constexpr const char* S = kStorageSection;

// Returns the default rather than the nearest bound: shredPasses read as 12, with range 1 to 10,
// becomes the default, not 10. The long long argument is tested before narrowing.
int clampInt(long long v, int lo, int hi, int def) {
    return v < lo || v > hi ? def : static_cast<int>(v);
}
} // namespace

// One static list drives both load and save, so a name added here is read and written under its
// ".Checked" key.
const std::vector<std::string>& MainWindowSettings::storedMenuItems() {
    static const std::vector<std::string> items = {"CollapseAll1",      "CommaseparatedvaluesCSV1",
                                                   "Compact1",          "Delete1",
                                                   "Delete2",           "Deletefilesfromarchive1",
                                                   "DeleteP",           "DeleteSelected",
                                                   "Deleteselected1",   "delListDrive",
                                                   "Deselectall1",      "DeselectAll2",
                                                   "Deselectall3",      "Display1",
                                                   "MoveSelected",      "lvZipDelete",
                                                   "Moveselectedfiles1"};
    return items;
}

void MainWindowSettings::load(const settings::IniStorage& st) {
    // Default-constructed values supply the fallback for each key.
    MainWindowSettings d; // defaults
    openDialogInitialDir = st.readString(S, "OpenDialog1.InitialDir", d.openDialogInitialDir);
    researchAllFolders = st.readBool(S, "cbResearch.Checked", d.researchAllFolders);
    clDialogInitialDir = st.readString(S, "clDialog.InitialDir", d.clDialogInitialDir);
    color1 = st.readString(S, "cbColor1.Color", d.color1);
    color2 = st.readString(S, "cbColor2.Color", d.color2);
    styleIndex = clampInt(st.readInt(S, "cbxVCLStyles.ItemIndex", d.styleIndex), -1, 1000, d.styleIndex);
    shredPasses = clampInt(st.readInt(S, "SpinEdit1.Value", d.shredPasses), 1, 10, d.shredPasses);
    saveDuplicates = st.readBool(S, "cbSaveDuplicates.Checked", d.saveDuplicates);
    loadLists = st.readBool(S, "cbLoadLists.Checked", d.loadLists);
    highlight = clampInt(st.readInt(S, "rgHighlight.ItemIndex", d.highlight), 0, 1, d.highlight);
    placeGroup = clampInt(st.readInt(S, "rgPlaceGroup.ItemIndex", d.placeGroup), 0, 2, d.placeGroup);
    keepBackupDays = st.readBool(S, "cbDays.Checked", d.keepBackupDays);
    backupLifeDays =
        clampInt(st.readInt(S, "spBackUpLife.Value", d.backupLifeDays), 0, 365, d.backupLifeDays);
    maxDiskMb = clampInt(st.readInt(S, "spMaxDisk.Value", d.maxDiskMb), 50, 10000, d.maxDiskMb);
    deleteBackup = st.readBool(S, "cbDeleteBackup.Checked", d.deleteBackup);
    // Only listed items are kept, and a missing key reads as false.
    menuChecks.clear();
    for (const auto& item : storedMenuItems())
        menuChecks[item] = st.readBool(S, item + ".Checked", false);
    placement = {};
    // Both size keys must exist; otherwise placement stays in its cleared default state.
    if (st.hasKey(S, "Main_f.Width") && st.hasKey(S, "Main_f.Height")) {
        placement.stored = true;
        placement.state = clampInt(st.readInt(S, "Main_f.WindowState", 0), 0, 2, 0);
        placement.left = static_cast<int>(st.readInt(S, "Main_f.Left", 0));
        placement.top = static_cast<int>(st.readInt(S, "Main_f.Top", 0));
        // A width outside 100 to 100000 becomes 0, which then clears stored; for example, a width
        // of 50 drops the whole placement. Left and top are not range-checked.
        placement.width = clampInt(st.readInt(S, "Main_f.Width", 0), 100, 100000, 0);
        placement.height = clampInt(st.readInt(S, "Main_f.Height", 0), 100, 100000, 0);
        placement.stored = placement.width > 0 && placement.height > 0;
    }
}

void MainWindowSettings::save(settings::IniStorage& st) const {
    st.writeString(S, "OpenDialog1.InitialDir", openDialogInitialDir);
    st.writeBool(S, "cbResearch.Checked", researchAllFolders);
    st.writeString(S, "clDialog.InitialDir", clDialogInitialDir);
    st.writeString(S, "cbColor1.Color", color1);
    st.writeString(S, "cbColor2.Color", color2);
    st.writeInt(S, "cbxVCLStyles.ItemIndex", styleIndex);
    st.writeInt(S, "SpinEdit1.Value", shredPasses);
    st.writeBool(S, "cbSaveDuplicates.Checked", saveDuplicates);
    st.writeBool(S, "cbLoadLists.Checked", loadLists);
    st.writeInt(S, "rgHighlight.ItemIndex", highlight);
    st.writeInt(S, "rgPlaceGroup.ItemIndex", placeGroup);
    st.writeBool(S, "cbDays.Checked", keepBackupDays);
    st.writeInt(S, "spBackUpLife.Value", backupLifeDays);
    st.writeInt(S, "spMaxDisk.Value", maxDiskMb);
    st.writeBool(S, "cbDeleteBackup.Checked", deleteBackup);
    // Every listed item is written, and an item absent from menuChecks is written as false.
    for (const auto& item : storedMenuItems()) {
        auto it = menuChecks.find(item);
        st.writeBool(S, item + ".Checked", it != menuChecks.end() && it->second);
    }
    // With no stored placement, none of the Main_f keys are written.
    if (placement.stored) {
        st.writeInt(S, "Main_f.WindowState", placement.state);
        st.writeInt(S, "Main_f.Left", placement.left);
        st.writeInt(S, "Main_f.Top", placement.top);
        st.writeInt(S, "Main_f.Width", placement.width);
        st.writeInt(S, "Main_f.Height", placement.height);
    }
}

void ScanDialogSettings::load(const settings::IniStorage& st) {
    folders = st.readList(S, "cbPath.Items");
    exclusions = st.readList(S, "ListBox1.Items");
    references = st.readList(S, "lbPaths.References");
    // The index must fall inside the loaded folder list: with 3 folders, a stored 5 or any
    // negative value gives -1.
    long long index = st.readInt(S, "cbPath.ItemIndex", -1);
    folderIndex = index >= 0 && index < static_cast<long long>(folders.size()) ? static_cast<int>(index) : -1;
}

void ScanDialogSettings::save(settings::IniStorage& st) const {
    st.writeList(S, "cbPath.Items", folders);
    st.writeInt(S, "cbPath.ItemIndex", folderIndex);
    st.writeList(S, "ListBox1.Items", exclusions);
    st.writeList(S, "lbPaths.References", references);
}

} // namespace shell
