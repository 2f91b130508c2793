#pragma once
// The junk scan's result: one category record per rule step that found files,
// each owning the records of its files, plus the grand totals and the byte
// counters of the thirty summary tiles. Sizes and counts are 64-bit.
#include "platform/file_info.h"
#include "platform/item_action.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace junk {

// The web browser (or mail program) whose profile a category lives in; its
// files stay untouched while that program runs.
enum class Browser {
    None,
    Chrome,
    Firefox,
    Edge,
    InternetExplorer,
    Chromium,
    Brave,
    Opera,
    Vivaldi,
    Thunderbird
};

// What cleaning a file means.
enum class CleanAction {
    Trash,            // move it to the Trash
    TrashAndRecreate, // move it to the Trash and leave an empty, valid recent-documents list in its place
    TrashFolder,      // move a whole folder to the Trash: the folder it still is, whatever changed inside
    EmptyFromTrash,   // an item in the Trash: deleted for good, with its .trashinfo
};

// One listed file.
struct TJunkFileRecord {
    std::string Caption; // full path
    std::string fType;   // the shell's type name: empty until typeText() makes it
    int ImageIndex = -1; // filled by the window, which owns the icons
    std::int64_t Size =
        0; // bytes cleaning frees, as found by the scan (disk use; 0 while another name stays)
    std::uint32_t links = 1;     // names the file had
    std::string fDate;           // last write, in the user's date-time format: empty until dateText()
    platform::FileTime modified; // last write
    bool checked = false;        // the row's check mark
    platform::ItemIdentity item; // what the scan saw, and below which folder: the clean acts on this only
};

// One category: the files one rule step found.
struct TSearchGroups {
    std::string Description; // "Recently Accessed Documents"
    std::string StaticTxt;   // "12 KB in 3 files"
    std::vector<TJunkFileRecord> Details;
    int idxDetails = 0;
    std::int64_t fChildren = 0; // always Details.size()
    std::string fGroup;         // "Windows Explorer"
    int ImageIndex = 1;
    std::int64_t Size = 0; // bytes found by the scan (kept after a clean, for the hint)
    std::string Footer;    // "12 KB can be freed"
    // Ours: where the category came from.
    std::string box; // the check box that asked for it ("cbRecent"); empty for the deep scan
    int tile = -1;   // summary tile fed by it, -1 for none
    Browser browser = Browser::None;
    CleanAction action = CleanAction::Trash;
};

inline constexpr int kTileCount = 30;

struct JunkResult {
    std::vector<TSearchGroups> FIDLIST;
    std::int64_t GrandSz = 0;
    std::int64_t GrandCnt = 0;
    std::array<std::int64_t, kTileCount> tileBytes{}; // per summary tile, this scan
    std::array<bool, kTileCount> tileTouched{};       // a step fed the tile in this scan

    void clear() { *this = JunkResult(); }
};

// What a window shows of a file: its type name ("PNG image", "File folder") and
// its last write as date-time text. Made the first time they are asked for and
// kept in the record: a scan lists far more files than anyone looks at, and
// typing every name cost more than finding the files.
const std::string& typeText(TJunkFileRecord& record);
const std::string& dateText(TJunkFileRecord& record);

// "12 KB in 3 files" and "12 KB can be freed" for a category's size and count.
std::string staticText(std::int64_t bytes, std::int64_t count);
std::string footerText(std::int64_t bytes);

} // namespace junk
