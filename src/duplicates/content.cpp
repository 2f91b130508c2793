/*
 * Streams regular files in fixed blocks to hash or compare them, reading no further than the size
 * the walk saw. An MD5 is split in two so a caller can stop after the first block: startMd5 hashes
 * the first 64 KiB and keeps the running state, and finishMd5 resumes it from there. compare reads
 * two files in lockstep, and splitByContents reads many side by side, dropping each file once its
 * block matches no other's. All of these share the reader's buffers and bytesRead_ counter, so one
 * reader must not run two calls at once.
 */
#include "duplicates/content.h"

#include "platform/crypto.h"
#include "platform/file.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace duplicates {

namespace {

// Block for every read after the first; reads are capped at the bytes left, so the last block is
// usually shorter.
constexpr std::size_t kBlock = 256 * 1024;
// First block, kept small because most files that differ do so early; startMd5 and splitByContents
// read this much before any full block.
constexpr std::size_t kFirstBlock = 64 * 1024;
constexpr int kBlocksPerCancelCheck = 32; // about every 8 MiB

// An open regular file, or nothing (a link, pipe or device that replaced a file
// since the walk is refused).
class RegularFile {
public:
    explicit RegularFile(const std::string& path) {
        if (auto opened = platform::File::open(path, platform::OpenMode::Read)) file_ = std::move(*opened);
    }

    bool isOpen() const { return file_.isOpen(); }
    bool skip(std::uint64_t offset) { return file_.seek(offset).ok(); }

    // Fills buf as far as the file goes; returns the count, or -1 on a read error.
    long long fill(unsigned char* buf, std::size_t size) {
        auto got = file_.read(buf, size);
        return got ? static_cast<long long>(*got) : -1;
    }

private:
    platform::File file_;
};

} // namespace

// Both compare buffers are allocated once, at full block size, and reused by every call.
ContentReader::ContentReader() : bufferA_(kBlock), bufferB_(kBlock) {}

std::optional<PartialMd5> ContentReader::startMd5(const std::string& path, std::uint64_t size) {
    RegularFile file(path);
    if (!file.isOpen()) return std::nullopt;
    auto md5 = std::make_shared<platform::crypto::Md5>();
    if (!md5->valid()) return std::nullopt;
    // For a 10000-byte file want is 10000; for a zero-byte file want is 0, nothing is read, and
    // the digest is that of no data.
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(size, kFirstBlock));
    long long n = want ? file.fill(bufferA_.data(), want) : 0;
    if (n < 0 || !md5->update(bufferA_.data(), static_cast<std::size_t>(n))) return std::nullopt;
    bytesRead_ += static_cast<std::uint64_t>(n);
    PartialMd5 partial;
    // Complete when the whole file fit: 10000 bytes gives n < 65536, and a file of exactly 65536
    // bytes counts through the second test, so finishMd5 never reads anything after the first
    // block.
    partial.complete = static_cast<std::size_t>(n) < kFirstBlock || size == kFirstBlock;
    // The first-block digest is finished on a copy, so the original state can still take the rest
    // of the file later.
    auto copy = md5->copy();
    auto first = copy ? copy->finish() : std::nullopt;
    if (!first) return std::nullopt;
    partial.firstBlock = *first;
    partial.state = std::static_pointer_cast<void>(md5);
    return partial;
}

std::optional<Md5Digest> ContentReader::finishMd5(const std::string& path, std::uint64_t size,
                                                  PartialMd5& partial, const CancelCheck& cancelled) {
    if (partial.complete) return partial.firstBlock;
    auto* ctx = static_cast<platform::crypto::Md5*>(partial.state.get());
    RegularFile file(path);
    // Resumes right after the first block; state that finishMd5 has already reset gives a null ctx
    // and therefore nullopt.
    if (!ctx || !file.isOpen() || !file.skip(kFirstBlock)) return std::nullopt;
    for (std::uint64_t done = kFirstBlock, block = 1; done < size; ++block) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(size - done, kBlock));
        long long n = file.fill(bufferA_.data(), want);
        if (n < 0) return std::nullopt;
        bytesRead_ += static_cast<std::uint64_t>(n);
        if (n > 0 && !ctx->update(bufferA_.data(), static_cast<std::size_t>(n))) return std::nullopt;
        // A short read ends the digest over the bytes that were there rather than failing.
        if (static_cast<std::size_t>(n) < want) break; // shrank since the walk
        done += want;
        if (block % kBlocksPerCancelCheck == 0 && cancelled && cancelled()) return std::nullopt;
    }
    auto digest = ctx->finish();
    // The state is dropped once finished, so a second finishMd5 on the same partial returns
    // nullopt unless it was complete.
    partial.state.reset();
    if (!digest) return std::nullopt;
    return Md5Digest(*digest);
}

std::optional<Md5Digest> ContentReader::md5(const std::string& path, std::uint64_t size,
                                            const CancelCheck& cancelled) {
    auto partial = startMd5(path, size);
    return partial ? finishMd5(path, size, *partial, cancelled) : std::nullopt;
}

ContentResult ContentReader::compare(const std::string& a, const std::string& b, std::uint64_t size,
                                     const CancelCheck& cancelled) {
    RegularFile fa(a), fb(b);
    if (!fa.isOpen() || !fb.isOpen()) return ContentResult::Unreadable;
    // block counts from 1, so the cancel check runs after blocks 32, 64 and so on.
    for (std::uint64_t done = 0, block = 1; done < size; ++block) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(size - done, kBlock));
        long long na = fa.fill(bufferA_.data(), want);
        long long nb = fb.fill(bufferB_.data(), want);
        if (na < 0 || nb < 0) return ContentResult::Unreadable;
        bytesRead_ += static_cast<std::uint64_t>(na + nb);
        // Unequal counts mean one file shrank more than the other; equal counts are then compared
        // byte for byte.
        if (na != nb || std::memcmp(bufferA_.data(), bufferB_.data(), static_cast<std::size_t>(na)) != 0)
            return ContentResult::Different;
        if (static_cast<std::size_t>(na) < want) return ContentResult::Equal; // both shrank alike
        done += want;
        if (block % kBlocksPerCancelCheck == 0 && cancelled && cancelled()) return ContentResult::Cancelled;
    }
    return ContentResult::Equal;
}

std::optional<ContentReader::Classes>
ContentReader::splitByContents(const std::vector<const std::string*>& paths, std::uint64_t size,
                               const CancelCheck& cancelled, std::size_t& unreadable) {
    std::vector<RegularFile> files;
    files.reserve(paths.size());
    // Starts with a single open class holding every file that opened; files that fail to open are
    // counted once here and never read.
    Classes open(1);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        files.emplace_back(*paths[i]);
        if (files.back().isOpen())
            open.front().push_back(i);
        else
            ++unreadable;
    }
    if (buffers_.size() < paths.size()) buffers_.resize(paths.size());
    Classes done;
    std::vector<long long> got(paths.size());
    // First a small block: most files that differ do so early.
    for (std::uint64_t offset = 0, block = 1; !open.empty(); ++block) {
        Classes next;
        const std::size_t want = static_cast<std::size_t>(
            std::min<std::uint64_t>(size - offset, offset == 0 ? kFirstBlock : kBlock));
        for (auto& members : open) {
            std::vector<std::size_t> readable;
            for (auto i : members) {
                auto& buffer = buffers_[i];
                // Buffers grow to at least a full block, so each file's buffer is resized at most
                // twice over a scan.
                if (buffer.size() < want) buffer.resize(std::max(want, offset == 0 ? kFirstBlock : kBlock));
                // A zero size asks for nothing, so empty files are not read at all and all end up
                // in one class.
                got[i] = want ? files[i].fill(buffer.data(), want) : 0;
                if (got[i] < 0) {
                    ++unreadable;
                    continue;
                }
                bytesRead_ += static_cast<std::uint64_t>(got[i]);
                readable.push_back(i);
            }
            // Split by this block's bytes: each file joins the first class whose
            // first member it equals, or starts one.
            Classes split;
            for (auto i : readable) {
                auto same = std::find_if(split.begin(), split.end(), [&](const std::vector<std::size_t>& c) {
                    const std::size_t r = c.front();
                    // Empty blocks (empty files) have no buffer to compare.
                    return got[r] == got[i] &&
                           (got[i] == 0 || std::memcmp(buffers_[r].data(), buffers_[i].data(),
                                                       static_cast<std::size_t>(got[i])) == 0);
                });
                if (same == split.end())
                    split.push_back({i});
                else
                    same->push_back(i);
            }
            for (auto& c : split) {
                if (c.size() < 2) continue;
                // A file that came up short shrank since the walk: its class ends here.
                const bool ended = offset + want >= size || static_cast<std::size_t>(got[c.front()]) < want;
                (ended ? done : next).push_back(std::move(c));
            }
        }
        offset += want;
        // Classes of one file go into neither list, so their files are not read in later rounds.
        open = std::move(next);
        if (block % kBlocksPerCancelCheck == 0 && cancelled && cancelled()) return std::nullopt;
    }
    return done;
}

std::string toHex(const Md5Digest& digest) {
    static const char* kDigits = "0123456789abcdef";
    std::string out;
    for (unsigned char b : digest) {
        // High nibble first, two digits per byte, giving 32 characters for a digest.
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

} // namespace duplicates
