#include "components/crc/crc32.h"

#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace crc {

void Crc32::update(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const Bytef*>(data);
    // zlib takes a uInt length: feed huge blocks in slices.
    while (size > 0) {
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

std::optional<std::uint32_t> crc32OfFile(const std::filesystem::path& path, std::error_code& error) {
    // O_NONBLOCK keeps a FIFO from blocking the open; it is refused just below.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        error = std::error_code(errno, std::generic_category());
        return std::nullopt;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = std::make_error_code(std::errc::invalid_argument);
        ::close(fd);
        return std::nullopt;
    }
    std::vector<char> buffer(256 * 1024);
    Crc32 c;
    for (;;) {
        ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = std::error_code(errno, std::generic_category());
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        c.update(buffer.data(), static_cast<std::size_t>(n));
    }
    ::close(fd);
    return c.value();
}

} // namespace crc
