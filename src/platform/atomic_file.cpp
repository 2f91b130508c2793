// What atomic writing does the same on every system; the temporary file, the
// flush and the rename are the backend's.
#include "platform/atomic_file.h"

namespace platform {

AtomicFile::AtomicFile(std::filesystem::path target) : target_(std::move(target)) {}

AtomicFile::~AtomicFile() {
    discard();
}

std::filesystem::path AtomicFile::finalTarget(const std::filesystem::path& path) {
    std::filesystem::path at = path;
    for (int hop = 0; hop < 40; ++hop) {
        std::error_code ec;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(at, ec))) return at;
        std::filesystem::path link = std::filesystem::read_symlink(at, ec);
        if (ec) return at;
        at = link.is_absolute() ? link : at.parent_path() / link;
    }
    return at; // a loop: the rename fails on it like any other bad path
}

Status writeFileAtomically(const std::filesystem::path& path, std::string_view data) {
    AtomicFile file(path);
    Status done = file.open();
    if (done) done = file.write(data);
    if (done) done = file.commit();
    return done;
}

} // namespace platform
