#include "platform/store_file.h"

#include "platform/atomic_file.h"
#include "platform/known_folders.h"

namespace platform::store {

bool read(const std::filesystem::path& path, std::string& text) {
    std::error_code ec;
    if (readWholeFile(path, text, ec)) return true;
    text.clear();
    return ec == std::errc::no_such_file_or_directory;
}

bool write(const std::filesystem::path& path, std::string_view text) {
    std::error_code ec;
    return ensureFolder(path.parent_path()) && writeFileAtomically(path, text, ec);
}

} // namespace platform::store
