#pragma once
// Records of entries removed for good, so that a removal can be undone: the
// command, the place and the date, and a copy of a removed file (the file
// itself goes to the Trash). Kept in "Startup Removed.ini" beside ORV10.ini,
// the copies in "Startup Removed" beside it.
#include "platform/failure.h"
#include "startup/startup_entry.h"

#include <filesystem>
#include <string>
#include <vector>

namespace startup {

struct RemovedRecord {
    std::string section; // the record's section in the file
    EntryType type = EntryType::UserRun;
    int state = StatePacked; // the place it was removed from
    std::string caption;
    std::string name;
    std::string command;
    std::string extension;
    std::string date;     // ISO 8601, UTC
    std::string backup;   // copy of a removed file; empty for registry and WIN.INI entries
    std::string original; // the file's path when it was removed
    bool systemCopy = false;
    unsigned mode = 0600; // the removed file's permission bits
};

std::filesystem::path removedRecordsPath();

// Writes the record (and the file's copy) before anything is removed and gives
// the record's section, for forgetRemoval. Fails when the record could not be
// kept: then nothing may be removed.
platform::Result<std::string> recordRemoval(const StartupEntry& entry);
// Takes back a record (and its copy) whose removal did not happen.
void forgetRemoval(const std::string& section);

std::vector<RemovedRecord> removedRecords();

// Puts the newest removed entry with this caption (type -1: any) back in the
// place it was removed from, under a free name. The record goes when it worked.
platform::Status restoreRemoved(std::string_view caption, int type);
// Puts back exactly the record of this section (the one a person chose).
platform::Status restoreRemovedRecord(const std::string& section);

} // namespace startup
