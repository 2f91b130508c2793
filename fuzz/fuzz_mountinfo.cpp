// The mount table parser over any bytes: mount points come from whoever mounted
// them (a user's FUSE mount may be named anything).
#include "platform/posix/mount_table.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto table = platform::mounts::parseMountInfo(text);
    for (const auto& entry : table)
        platform::mounts::mountOf(table, entry.major, entry.minor, entry.mountPoint + "/x");
    return 0;
}
