/*
 * Reads and writes a whole store file, creating its folder before writing.
 */
#include "platform/store_file.h"

#include "platform/atomic_file.h"
#include "platform/known_folders.h"

namespace platform::store {

bool read(const std::filesystem::path& path, std::string& text) {
    auto read = readWholeFile(path);
    if (read) {
        text = std::move(*read);
        return true;
    }
    text.clear();
    // Failure text is cleared; only a missing file counts as success.
    return read.failure().code == std::errc::no_such_file_or_directory;
}

bool write(const std::filesystem::path& path, std::string_view text) {
    return ensureFolder(path.parent_path()) && writeFileAtomically(path, text);
}

} // namespace platform::store
