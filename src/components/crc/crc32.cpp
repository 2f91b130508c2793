/*
 * Computes CRC-32 with zlib's crc32, keeping a running value in Crc32 so that data can be fed in
 * pieces. crc32() wraps one string, and crc32OfFile reads a file in 256 KiB chunks through
 * platform::File.
 */
#include "components/crc/crc32.h"

#include "platform/file.h"

#include <limits>
#include <vector>
#include <zlib.h>

namespace crc {

void Crc32::update(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const Bytef*>(data);
    // zlib takes a uInt length: feed huge blocks in slices.
    while (size > 0) {
        // With a 32-bit uInt, a 5 GiB block goes in as 4294967295 bytes followed by the remainder.
        uInt piece = static_cast<uInt>(std::min<std::size_t>(size, std::numeric_limits<uInt>::max()));
        value_ = static_cast<std::uint32_t>(::crc32(value_, bytes, piece));
        bytes += piece;
        size -= piece;
    }
}

std::uint32_t crc32(std::string_view data) {
    Crc32 c;
    c.update(data);
    return c.value();
}

platform::Result<std::uint32_t> crc32OfFile(const std::filesystem::path& path) {
    auto file = platform::File::open(path.string(), platform::OpenMode::ReadNamed);
    if (!file) return file.failure();
    std::vector<char> buffer(256 * 1024);
    Crc32 c;
    for (;;) {
        auto n = file->read(buffer.data(), buffer.size());
        // A read failure returns that failure, and the partial CRC is dropped.
        if (!n) return n.failure();
        // A read of zero bytes marks the end of the file.
        if (*n == 0) break;
        c.update(buffer.data(), *n);
    }
    return c.value();
}

} // namespace crc
