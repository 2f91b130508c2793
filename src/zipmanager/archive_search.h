#pragma once
// Searching inside archives: opens each archive of a list with a zip component
// of its own, reads its directory and reports every entry whose file name (the
// part after the last folder) matches the text. The text is plain: no
// wildcards. Without "whole word" a name matches when it contains the text;
// with it, when it equals the text. Case is ignored unless asked for (ASCII and
// the common European letters fold; other characters compare exactly). Folder
// entries have no file name and never match. Archives that cannot be read are
// counted, not fatal. The observer is polled between archives and between
// entries, so a cancel stops inside a large archive too.
#include "components/zip/zip_master.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zipmanager {

struct SearchOptions {
    std::string text;           // what to find in entry names (UTF-8)
    bool caseSensitive = false; // "Case sensitive"
    bool wholeWord = false;     // "Whole words only (exact file name match)"
};

// One matching entry.
struct SearchHit {
    std::string archive; // full path of the archive
    zip::ZipEntry entry; // as its directory holds it
};

class ArchiveSearchObserver {
public:
    virtual ~ArchiveSearchObserver() = default;
    // Archive `index` (0-based) of `total` is about to be read.
    virtual void archiveStarted(const std::string& path, std::size_t index, std::size_t total) {
        (void)path, (void)index, (void)total;
    }
    virtual void found(const SearchHit& hit) = 0;
    // Polled often; true stops the search where it is.
    virtual bool cancelled() { return false; }
};

struct SearchOutcome {
    std::size_t searched = 0;            // archives whose directory was read
    std::size_t matches = 0;             // hits reported
    std::vector<std::string> unreadable; // archives that could not be read, in list order
    bool cancelled = false;
};

// Decides whether entry names match; made once per search so the text is folded once.
class NameMatcher {
public:
    explicit NameMatcher(const SearchOptions& options);
    // name: a stored entry name ('/' between folders).
    bool matches(std::string_view storedName) const;

private:
    SearchOptions options_;
    std::string folded_;
    mutable std::string scratch_;
};

// The file-name part of a stored name: after the last '/' or '\'; empty for a folder entry.
std::string_view entryFileName(std::string_view storedName);

// Text folded for comparisons that ignore case.
void foldCase(std::string_view text, std::string& out);

// Searches the archives in order.
SearchOutcome searchArchives(const std::vector<std::string>& archives, const SearchOptions& options,
                             ArchiveSearchObserver& observer);

// Every archive of every list in archivesFolder, each path once, in list-name then record order.
std::vector<std::string> archivesOfAllLists(const std::string& archivesFolder);

} // namespace zipmanager
