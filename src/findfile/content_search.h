#pragma once
// Looks for a phrase inside a file, streaming it through one 61,440-byte block
// at a time. The encoding comes from the byte-order mark: UTF-16 LE or BE, UTF-8,
// or none. Every occurrence is considered (a single-pass KMP scan), so a phrase
// that starts inside a failed partial match ("aab" in "aaab") is still found.
#include "platform/failure.h"

#include <cstdint>
#include <memory>
#include <string>

namespace platform {
class FolderReader;
class RegularFileReader;
} // namespace platform

namespace findfile {

enum TContentSearchOption : unsigned {
    csoCaseSensitive = 1, // compare exactly instead of through the lower-case mapping
    csoWholeWord = 2,     // no letter or digit right before or after the phrase
    csoNegate = 4,        // the file passes when the phrase is not in it
};
using ContentOptions = unsigned; // a set of TContentSearchOption

// The phrase in the three forms a file may hold it in.
struct TStringVariants {
    std::string Ansi;      // Windows-1252 bytes
    bool AnsiExact = true; // false when a character has no Windows-1252 byte
    std::u16string Unicode;
    std::string Utf8;
};
TStringVariants makeVariants(const std::string& utf8Phrase);

class ContentSearch {
public:
    ContentSearch(const std::string& utf8Phrase, ContentOptions options);
    ~ContentSearch();

    // True when the file passes (phrase found, or not found with csoNegate). A
    // file that cannot be opened or read is a failure, negated or not; so is
    // anything that is not a regular file (FIFOs, devices are never read).
    platform::Result<bool> matches(const std::string& path) const;
    // The same for an entry of an open folder.
    platform::Result<bool> matchesIn(const platform::FolderReader& folder, const std::string& name) const;
    const TStringVariants& variants() const { return variants_; }

private:
    platform::Result<bool> judge(platform::RegularFileReader& file, const platform::Status& opened) const;

    struct Patterns;
    TStringVariants variants_;
    ContentOptions options_;
    std::unique_ptr<Patterns> patterns_;
};

} // namespace findfile
