#pragma once
// Reading file contents for the duplicate test: the MD5 of a whole file and a
// byte-by-byte comparison of two files. Only regular files are ever read; a
// path that is a link, a pipe, a socket or a device counts as unreadable.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace duplicates {

using Md5Digest = std::array<unsigned char, 16>;
using CancelCheck = std::function<bool()>;

enum class ContentResult {
    Equal,
    Different,
    Unreadable, // one of the files could not be opened or read to its end
    Cancelled,
};

// Streams files in large blocks; one per scan, so the buffers are made once.
class ContentReader {
public:
    ContentReader();

    // MD5 of the whole file; nullopt when it cannot be read (or on cancel).
    std::optional<Md5Digest> md5(const std::string& path, const CancelCheck& cancelled);

    // Compares two files byte by byte.
    ContentResult compare(const std::string& a, const std::string& b, const CancelCheck& cancelled);

    std::uint64_t bytesRead() const { return bytesRead_; }

private:
    std::vector<unsigned char> bufferA_, bufferB_;
    std::uint64_t bytesRead_ = 0;
};

// Lower-case hex text of a digest.
std::string toHex(const Md5Digest& digest);

} // namespace duplicates
