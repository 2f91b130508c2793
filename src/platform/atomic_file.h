#pragma once
// Writing files so that a crash or a full disk never leaves half a file behind:
// the data goes to a temporary file in the same folder, is flushed, and is then
// renamed over the old file, and the folder is flushed too. A symlink is written
// through to its final target; the old file's mode (and owner, where allowed)
// is kept.
#include "platform/failure.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// Writes data to path atomically. Keeps the old file's permissions when there was one.
Status writeFileAtomically(const std::filesystem::path& path, std::string_view data);

// For writers that stream: open() makes the temporary file; commit() flushes and
// renames it over the target; a writer destroyed without commit() removes it.
class AtomicFile {
public:
    explicit AtomicFile(std::filesystem::path target);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    Status open();
    const std::filesystem::path& temporaryPath() const { return temp_; }
    Status write(std::string_view data);
    Status commit();
    void discard();

private:
    // Where a write to path really lands: a link is followed to its final target
    // (which may not exist yet), so the link itself stays a link.
    static std::filesystem::path finalTarget(const std::filesystem::path& path);

    std::filesystem::path target_;
    std::filesystem::path final_; // target_ with symlinks followed
    std::filesystem::path temp_;
    int fd_ = -1;
};

// Reads a whole file.
Result<std::string> readWholeFile(const std::filesystem::path& path);

} // namespace platform
