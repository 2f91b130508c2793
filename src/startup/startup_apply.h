#pragma once
// Carrying out the pending changes of a list: each entry moves from the place
// of its loaded state to the place of its wanted state. The destination is
// written and checked before the source is removed, a companion place never
// loses an entry of the same name (a free name is taken), and a permanent
// removal keeps a record and a copy from which the entry can be restored.
#include "startup/startup_entry.h"
#include "startup/startup_settings.h"

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace startup {

struct ChangeResult {
    std::string caption;
    bool ok = false;
    std::string message; // what was done, or why it was not
};

struct ApplyReport {
    std::vector<ChangeResult> results;
    int newlyPacked = 0; // entries packed by this Apply (for the information box)
    int failures() const;
    bool empty() const { return results.empty(); }
};

// The question of a permanent removal, with r entries marked.
std::string permanentRemovalWarning(int count);
// The information after packing p entries.
std::string packedInformation(int count);

// Counts of the pending changes, for the questions before Apply.
int countNewlyPacked(const std::vector<StartupEntry>& entries);
int countMarkedForRemoval(const std::vector<StartupEntry>& entries);

// Applies every pending change in list order, then merges the flagged
// duplicates whose command equals the entry that stays (after a backup).
// Each change is reported, whatever went wrong with another. progress is
// called before each change (a window lets its events run there). Once cancel
// is set no further change starts: each change not made is reported as not
// made, and no copies are merged.
using ApplyProgress = std::function<void(const StartupEntry& entry)>;
ApplyReport applyChanges(std::vector<StartupEntry>& entries, StartupSettings& settings,
                         const ApplyProgress& progress = {}, const std::atomic<bool>* cancel = nullptr);

// Applies one entry's change (its state against its loaded state).
ChangeResult applyEntryChange(StartupEntry& entry);

} // namespace startup
