#pragma once
// Reading file contents for the duplicate test: the MD5 of a whole file, and
// byte-by-byte comparisons of two files or of a few read side by side. Only regular files are ever read; a
// path that is a link, a pipe, a socket or a device counts as unreadable.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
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

// An MD5 under way: the digest of the file's first block, and the state to go
// on from there, so a file whose first block matches no other is never read further.
struct PartialMd5 {
    Md5Digest firstBlock{};      // MD5 of the first block (of the whole file when complete)
    bool complete = false;       // the first block was the whole file
    std::shared_ptr<void> state; // the running digest (a platform::crypto::Md5)
};

// Streams files in large blocks; one per scan, so the buffers are made once. Each call takes the size the
// walk saw: reading stops there, which spares every file a last read that would only find its end (a file
// that changed size since the walk is left out when the records are made).
class ContentReader {
public:
    ContentReader();

    // Reads the first block. nullopt when the file cannot be read.
    std::optional<PartialMd5> startMd5(const std::string& path, std::uint64_t size);
    // Reads the rest and gives the MD5 of the whole file; nullopt when unreadable or cancelled.
    std::optional<Md5Digest> finishMd5(const std::string& path, std::uint64_t size, PartialMd5& partial,
                                       const CancelCheck& cancelled);

    // MD5 of the whole file; nullopt when it cannot be read (or on cancel).
    std::optional<Md5Digest> md5(const std::string& path, std::uint64_t size, const CancelCheck& cancelled);

    // Compares two files of that size byte by byte.
    ContentResult compare(const std::string& a, const std::string& b, std::uint64_t size,
                          const CancelCheck& cancelled);

    // Splits files of that size into classes of equal bytes (each holding two or
    // more indices into paths), reading all of them side by side a block at a
    // time; a file stops being read once its block matches no other's. Files that
    // cannot be read match nothing and are counted in unreadable. nullopt on cancel.
    using Classes = std::vector<std::vector<std::size_t>>;
    std::optional<Classes> splitByContents(const std::vector<const std::string*>& paths, std::uint64_t size,
                                           const CancelCheck& cancelled, std::size_t& unreadable);

    std::uint64_t bytesRead() const { return bytesRead_; }

private:
    std::vector<unsigned char> bufferA_, bufferB_;
    std::vector<std::vector<unsigned char>> buffers_; // one per file read side by side
    std::uint64_t bytesRead_ = 0;
};

// Lower-case hex text of a digest.
std::string toHex(const Md5Digest& digest);

} // namespace duplicates
