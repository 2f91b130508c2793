#pragma once
// The clean: every checked file goes to the Trash (restorable; it still takes
// space until the Trash is emptied). Rows and totals then follow what was
// really removed: removed files leave their category, files that were already
// gone are unchecked and stay listed, failures stay listed and checked, and the
// categories of a browser that is still running are left untouched.
#include "junk/records.h"
#include "platform/file_ops.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace junk {

struct CleanReport {
    std::int64_t removedCount = 0;           // files that went to the Trash (or, from the Trash, for good)
    std::int64_t deletedCount = 0;           // of those, emptied from the Trash: deleted for good
    std::int64_t removedBytes = 0;           // their sizes as the scan found them
    std::vector<std::string> removedPaths;   // each file that went to the Trash, once
    std::int64_t missingCount = 0;           // checked files that no longer existed
    std::vector<platform::Failure> failures; // each with the file's path
    std::vector<std::string> heldBack;       // "group: description" of categories left alone
    bool stopped = false;                    // progress asked to stop; the rest stay listed
};

// Called before each file with its index among count files; false stops the clean.
using CleanProgress = std::function<bool(std::size_t index, std::size_t count, const std::string& path)>;

// Cleans the checked files of result. Categories whose browser is in running are
// skipped. Sizes, texts and grand totals are brought up to date.
CleanReport cleanCheckedFiles(JunkResult& result, const std::set<Browser>& running,
                              const CleanProgress& progress = {});

// The text of an empty recent-documents list, as desktop programs write it.
std::string emptyRecentList();

} // namespace junk
