#pragma once
// Wildcard masks as the file finder reads them: "?" is one character, "*" any
// run; case is ignored through the system's lower-case mapping. Two deviations
// from the usual rules are kept on purpose because saved searches rely on them:
// a "?" right after a "*" is absorbed by the "*", and a text that runs out while
// only "?" and "*" remain in the mask still matches ("abc?" matches "abc").
#include <string>
#include <string_view>

namespace findfile {

class FileMask {
public:
    FileMask() = default;
    explicit FileMask(std::string_view mask);

    // The whole text must match (UTF-8; bytes that are not UTF-8 stand for themselves).
    bool matches(std::string_view text) const;
    const std::string& text() const { return text_; }

private:
    std::string text_;
    std::u32string folded_; // lower-cased code points, runs of "*?" reduced to "*"
};

// Lower-cased code points of UTF-8 text into out (replacing its contents).
void foldText(std::string_view text, std::u32string& out);

} // namespace findfile
