#pragma once
// The standard reflected CRC-32 (IEEE 802.3, as zip and PNG use it), over
// memory in pieces or over a whole file.
#include "platform/failure.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

namespace crc {

// Running CRC-32: feed pieces with update(), read value() at any time.
class Crc32 {
public:
    void update(const void* data, std::size_t size);
    void update(std::string_view data) { update(data.data(), data.size()); }
    std::uint32_t value() const { return value_; }
    void reset() { value_ = 0; }

private:
    std::uint32_t value_ = 0;
};

// CRC-32 of a block of memory.
std::uint32_t crc32(std::string_view data);

// CRC-32 of a regular file's whole content. Anything but a regular file (FIFO,
// device, folder) is refused without being read; the failure names the file.
platform::Result<std::uint32_t> crc32OfFile(const std::filesystem::path& path);

} // namespace crc
