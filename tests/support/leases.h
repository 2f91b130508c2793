#pragma once
// Whether the system can tell that a file is open elsewhere (write leases
// work here: enabled, and a file system that grants them).
#include "platform/file_use.h"

#include <filesystem>
#include <fstream>

namespace orvtest {

inline bool openElsewhereIsKnown(const std::filesystem::path& file) {
    auto mine = platform::File::open(file.string(), platform::OpenMode::ReadWrite);
    std::ifstream other(file);
    return mine && other.is_open() && platform::openElsewhere(*mine) == platform::OpenElsewhere::Yes;
}

} // namespace orvtest
