#pragma once
// The vocabulary of the junk cleaner: the check boxes of the categories window
// (tab, group box, name, caption, default, whether the check is stored, and a
// note when the category has no counterpart on this system) and the summary
// tiles. Each system has its own table: Windows the original thirty tiles and
// its boxes, Linux its own junk under its own names. Pure data; the rule steps
// that read the boxes are in rules.h.
#include <string_view>
#include <vector>

namespace junk {

enum class System { Windows, Linux };

// The system this program was built for.
constexpr System thisSystem() {
#ifdef _WIN32
    return System::Windows;
#else
    return System::Linux;
#endif
}

struct CategoryBox {
    std::string_view tab;      // "Windows", "System" or "Applications"
    std::string_view groupBox; // "Windows Explorer", "Firefox"
    std::string_view name;     // "cbRecent": the component's name, and its stored key
    std::string_view caption;  // "Recent Documents list"
    bool checkedByDefault = true;
    bool stored = true;  // false: always starts in its default state
    bool enabled = true; // false: shown greyed out
    // Set when nothing on this system matches the category: the box is disabled
    // and the note tells why. Such a box has no rule step.
    std::string_view note;
};

// Every check box, in screen order (tab, then group box, then box).
const std::vector<CategoryBox>& categoryBoxes(System system = thisSystem());
const CategoryBox* findBox(std::string_view name, System system = thisSystem());

// The tabs and, per tab, the group boxes from top to bottom.
const std::vector<std::string_view>& categoryTabs(System system = thisSystem());
std::vector<std::string_view> groupBoxesOf(std::string_view tab, System system = thisSystem());

struct SummaryTile {
    std::string_view initialCaption; // shown before the first scan
    int group = 0;                   // index into tileGroups()
    int image = 0;                   // index into the 48 x 48 tile images
    std::string_view bareCaption;    // written by a scan, before the size
    std::string_view counter;        // the byte counter's name
};

// The captions of the tiles' groups, top to bottom.
const std::vector<std::string_view>& tileGroups(System system = thisSystem());
// At most kTileCount tiles.
const std::vector<SummaryTile>& summaryTiles(System system = thisSystem());
// The tile whose bare caption this is, -1 for none.
int tileIndex(std::string_view bareCaption, System system = thisSystem());

} // namespace junk
