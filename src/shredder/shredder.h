#pragma once
// Destroys files: each is overwritten with the passes of its rounds (every pass
// flushed to the disk), then cut to nothing, renamed to a random name of the
// same length so the name goes too, and removed; the folder is flushed after.
// A file is recorded when the person names it (platform::recordNamedItem) and
// reached again through its verified folder: never through a symbolic link, and
// never a file swapped in under its name since. Only the stretches that hold
// data are overwritten (a sparse file's holes have no disk blocks to clean, and
// writing them could fill the disk). A file another program holds open is
// refused where the system can tell. A file that could not be overwritten is
// never removed here: the caller decides. Plain C++; progress and cancelling go
// through ShredObserver.
#include "platform/file.h"
#include "platform/item_action.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace shredder {

// What a look at one file before shredding found.
struct FileCheck {
    enum class Verdict {
        Ready,   // a plain file that can be opened for writing
        Missing, // gone: nothing to shred
        Refused, // a link, a pipe, a device, a folder, in use or not writable: never touched
    };
    Verdict verdict = Verdict::Missing;
    std::string reason;               // why it is refused, a sentence naming the file
    std::uint64_t size = 0;           // bytes
    std::uint64_t linkCount = 1;      // names of the file; above 1 the others remain
    platform::FileIdentity identity;  // to notice the file swapped before the run reaches it
    std::vector<std::string> caveats; // why overwriting may not reach the old contents
};

// Storage facts already looked up, by device, so a long list reads the mount table once per device.
using CaveatCache = std::map<std::uint64_t, std::vector<std::string>>;

// Why an entry of this kind is never shredded, a sentence naming path; empty for a plain file.
std::string refusalFor(platform::FileKind kind, const std::string& path);

// Records a file the person named, as the list keeps it; a failure whose message
// is a sentence naming the file when it cannot be examined or must never be
// shredded. A missing file fails with std::errc::no_such_file_or_directory.
platform::Result<platform::ItemIdentity> recordFile(const std::string& path);

// Looks at a recorded file without changing it (it is opened for writing and closed again).
FileCheck checkFile(const platform::ItemIdentity& item, CaveatCache* cache = nullptr);
// The same for a path recorded now.
FileCheck checkFile(const std::string& path, CaveatCache* cache = nullptr);

// How one file came out of a shred.
enum class Outcome {
    Shredded,  // overwritten, renamed and removed
    Vanished,  // it was already gone: nothing to do
    Refused,   // not touched (see message)
    Failed,    // the overwrite failed or was stopped: the file is still there under its name
    NotRemoved // overwritten, but it could not be removed (see message)
};

struct ShredResult {
    Outcome outcome = Outcome::Failed;
    std::string message;            // for anything but Shredded and Vanished
    std::uint64_t bytesWritten = 0; // over all passes
    std::uint64_t size = 0;         // the file's length when the overwrite began
    std::uint64_t dataBytes = 0;    // of it, the bytes that held data (the rest were holes)
    std::string note;               // said even when shredded: only the data of a sparse file was written
};

// Reports progress and asks for a stop; called on the thread that shreds.
class ShredObserver {
public:
    virtual ~ShredObserver() = default;
    // Checked between blocks: a stop leaves the file partly overwritten, under its own name.
    virtual bool cancelled() { return false; }
    // After each block: bytes written so far over all passes of this file, and the total.
    virtual void written(std::uint64_t done, std::uint64_t total) { (void)done, (void)total; }
};

struct ShredOptions {
    int rounds = 2; // two passes each
    // For a path given as text: the file the list saw; a different file under the name is refused.
    std::optional<platform::FileIdentity> expected;
    // A file with more than one name is refused unless the user agreed.
    bool allowOtherNames = false;
};

// Destroys one recorded file (OverwriteAndDeleteFile); it must still be the file recorded.
ShredResult overwriteAndDeleteFile(const platform::ItemIdentity& item, const ShredOptions& options,
                                   ShredObserver* observer = nullptr);
// The same for a path recorded now (options.expected, when set, must match it).
ShredResult overwriteAndDeleteFile(const std::string& path, const ShredOptions& options,
                                   ShredObserver* observer = nullptr);

// Removes a file that could not be overwritten, when the user chose so; the
// same checks apply (a plain file, the one recorded). Nothing is written.
ShredResult deleteWithoutOverwrite(const platform::ItemIdentity& item);
ShredResult deleteWithoutOverwrite(const std::string& path,
                                   const std::optional<platform::FileIdentity>& expected);

} // namespace shredder
