#pragma once
// The vocabulary of the junk cleaner: the check boxes of the categories window
// (tab, group box, name, caption, default, whether the check is stored, and a
// note when the category has no counterpart on this system) and the thirty
// summary tiles. Pure data; the rule steps that read the boxes are in rules.h.
#include <array>
#include <string_view>
#include <vector>

namespace junk {

struct CategoryBox {
    std::string_view tab;      // "Windows" or "Applications"
    std::string_view groupBox; // "Windows Explorer"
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
const std::vector<CategoryBox>& categoryBoxes();
const CategoryBox* findBox(std::string_view name);

// The tabs and, per tab, the group boxes from top to bottom.
const std::vector<std::string_view>& categoryTabs();
std::vector<std::string_view> groupBoxesOf(std::string_view tab);

struct SummaryTile {
    std::string_view initialCaption; // shown before the first scan
    int group = 0;                   // index into tileGroups()
    int image = 0;                   // index into the 48 x 48 tile images
    std::string_view bareCaption;    // written by a scan, before the size
    std::string_view counter;        // the byte counter's name
};

inline constexpr std::array<std::string_view, 5> kTileGroups = {
    "Web Browers", "System files", "Windows Store", "Multimedia", "Applications"};
const std::array<SummaryTile, 30>& summaryTiles();

} // namespace junk
