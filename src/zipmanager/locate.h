#pragma once
// Locating an archive in the catalogue tree by the text of its node. With
// "whole words" the text gets ".ZIP" appended unless it already holds it, and
// a node matches when its text equals that, case ignored (a section's text
// ends in " zip files)", so it never does); otherwise a node without children
// matches when its text contains the text, case ignored.
#include <string>
#include <string_view>

namespace zipmanager {

class LocateRule {
public:
    LocateRule(std::string_view text, bool wholeWords);
    bool matches(std::string_view nodeText, bool hasChildren) const;
    // The text looked for, as the not-found question shows it (with ".ZIP" added when it was).
    const std::string& text() const { return text_; }

private:
    std::string text_;
    std::string folded_;
    bool wholeWords_;
};

} // namespace zipmanager
