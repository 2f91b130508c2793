#pragma once
// Writing a whole new archive: kept entries are copied as they are stored, new
// files are compressed (and encrypted); the result goes to a temporary file in
// the archive's folder and replaces the archive only when complete. A split set
// is made from that finished file. Private to the zip component.
#include "components/zip/zip_ops.h"
#include "platform/file_info.h"

namespace zip {

// A file or folder to store.
struct NewItem {
    std::string path;       // on disk
    std::string storedName; // UTF-8 where the file name is; '/' separators; folders end with '/'
    platform::FileDetails details;
};

// One entry of the new archive, in order: a kept entry (maybe renamed) or a new item.
struct PlanItem {
    int keep = -1;                         // index into the old directory
    std::string newName;                   // raw stored name for a renamed kept entry
    std::uint32_t newTime = 0;             // a new DOS time for a kept entry (0 keeps it)
    std::optional<std::string> newComment; // a new comment for a kept entry
    const NewItem* add = nullptr;          // a new file or folder
};

struct WriteSettings {
    int level = 6;
    const std::string* password = nullptr; // AES-256 for new files when set
    bool span = false;
    bool createNew = false; // the archive must not exist when it is saved
    std::uint64_t maxVolumeSize = 0;
    std::uint64_t keepFreeOnAllDisks = 0;
    std::uint64_t keepFreeOnDisk1 = 0;
    unsigned workers = 0; // threads compressing, the writer included; 0: one per core
};

// Writes the planned archive over target (old parts of a split set it replaces
// are removed). `source` may be null when nothing is kept.
Error writeArchive(Operation& op, const std::string& target, VolumeReader* source, const Directory& old,
                   const std::vector<PlanItem>& plan, const WriteSettings& settings, int oldVolumes);

} // namespace zip
