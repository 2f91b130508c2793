/*
 * Matches catalogue node texts against a search text by comparing folded copies. Whole-word mode
 * needs equality, and the other mode needs a substring in a node without children.
 */
#include "zipmanager/locate.h"

#include "zipmanager/archive_search.h"

namespace zipmanager {

LocateRule::LocateRule(std::string_view text, bool wholeWords) : text_(text), wholeWords_(wholeWords) {
    foldCase(text_, folded_);
    if (wholeWords_ && folded_.find(".zip") == std::string::npos) {
        text_ += ".ZIP";
        folded_ += ".zip";
    }
}

bool LocateRule::matches(std::string_view nodeText, bool hasChildren) const {
    // An empty search text matches no node.
    if (folded_.empty()) return false;
    std::string node;
    foldCase(nodeText, node);
    if (wholeWords_) return node == folded_;
    return !hasChildren && node.find(folded_) != std::string::npos;
}

} // namespace zipmanager
