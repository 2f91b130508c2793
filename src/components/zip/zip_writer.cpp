#include "components/zip/zip_writer.h"
#include "components/crc/crc32.h"
#include "components/zip/zip_crypto.h"
#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "platform/time_convert.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <thread>
#include <unistd.h>
#include <zlib.h>

namespace zip {

namespace {

constexpr std::uint64_t kMinVolume = 64 * 1024;
constexpr std::uint64_t kZip64Threshold = 0xffff0000; // new files this big get Zip64 local headers

std::string systemText(int err) {
    return std::error_code(err, std::generic_category()).message();
}

// Where archive bytes go: one temporary file, or the parts of a split set.
class OutSink {
public:
    virtual ~OutSink() = default;
    virtual std::uint64_t position() const = 0; // within the current part
    virtual std::uint32_t disk() const = 0;
    // A record (header, directory entry) is kept whole within one part; data may cross parts.
    virtual bool write(std::string_view data, bool record) = 0;
    // True when a record of n bytes fits in the current part; newPart() starts the next one.
    virtual bool roomFor(std::size_t n) const = 0;
    virtual bool newPart() = 0;
    Error error;
};

bool writeAll(int fd, const char* data, std::size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, data, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        data += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

// The single temporary file every change is written to first.
class FileSink : public OutSink {
public:
    explicit FileSink(const std::string& target) : file_(target) {}
    bool open() {
        std::error_code ec;
        if (!file_.open(ec)) {
            error = {ErrorCode::WriteFailed, "Cannot create a temporary file beside " +
                                                 file_.temporaryPath().string() + ": " + ec.message() + "."};
            return false;
        }
        buffer_.reserve(kBufferSize);
        return true;
    }
    std::uint64_t position() const override { return flushed_ + buffer_.size(); }
    std::uint32_t disk() const override { return 0; }
    bool roomFor(std::size_t) const override { return true; }
    bool newPart() override { return true; }
    bool write(std::string_view data, bool) override {
        if (buffer_.size() + data.size() > kBufferSize && !flush()) return false;
        if (data.size() >= kBufferSize) return put(data.data(), data.size());
        buffer_.append(data);
        return true;
    }
    bool flush() {
        bool ok = put(buffer_.data(), buffer_.size());
        buffer_.clear();
        return ok;
    }
    bool patch(std::uint64_t offset, std::string_view data) {
        if (!flush()) return false;
        if (::pwrite(file_.fd(), data.data(), data.size(), static_cast<off_t>(offset)) !=
            static_cast<ssize_t>(data.size()))
            return fail(errno);
        return true;
    }
    bool truncate(std::uint64_t offset) {
        if (!flush()) return false;
        if (::ftruncate(file_.fd(), static_cast<off_t>(offset)) != 0 ||
            ::lseek(file_.fd(), static_cast<off_t>(offset), SEEK_SET) < 0)
            return fail(errno);
        flushed_ = offset;
        return true;
    }
    bool commit() {
        std::error_code ec;
        if (!flush()) return false;
        if (!file_.commit(ec)) {
            error = {ErrorCode::WriteFailed, "Cannot save the archive: " + ec.message() + "."};
            return false;
        }
        return true;
    }
    const std::filesystem::path& temporaryPath() const { return file_.temporaryPath(); }

private:
    bool put(const char* data, std::size_t n) {
        if (!writeAll(file_.fd(), data, n)) return fail(errno);
        flushed_ += n;
        return true;
    }
    bool fail(int err) {
        error = {ErrorCode::WriteFailed, "Cannot write the archive: " + systemText(err) + "."};
        return false;
    }
    platform::AtomicFile file_;
    std::string buffer_;
    std::uint64_t flushed_ = 0;
};

// The parts of a split set, each a temporary file until the set is complete.
class SpanSink : public OutSink {
public:
    SpanSink(std::string target, const WriteSettings& settings)
        : target_(std::move(target)), settings_(settings) {}
    ~SpanSink() override {
        if (fd_ >= 0) ::close(fd_);
        for (const auto& t : temps_)
            ::unlink(t.c_str());
    }
    bool start() {
        if (!nextVolume()) return false;
        std::string mark;
        put32(mark, kDescriptorSig); // split-set mark at the start of the first part
        return write(mark, true);
    }
    std::uint64_t position() const override { return pos_; }
    std::uint32_t disk() const override { return static_cast<std::uint32_t>(temps_.size() - 1); }
    bool roomFor(std::size_t n) const override { return pos_ + n <= limit_; }
    bool newPart() override { return nextVolume(); }
    bool write(std::string_view data, bool record) override {
        if (record && pos_ > 0 && pos_ + data.size() > limit_ && !nextVolume()) return false;
        while (!data.empty()) {
            if (pos_ >= limit_ && !nextVolume()) return false;
            std::size_t piece =
                record ? data.size()
                       : static_cast<std::size_t>(std::min<std::uint64_t>(data.size(), limit_ - pos_));
            if (!writeAll(fd_, data.data(), piece)) {
                error = {ErrorCode::WriteFailed, "Cannot write part " + std::to_string(temps_.size()) +
                                                     " of the split archive: " + systemText(errno) + "."};
                return false;
            }
            pos_ += piece;
            data.remove_prefix(piece);
        }
        return true;
    }
    int volumes() const { return static_cast<int>(temps_.size()); }
    // Syncs the parts and renames them to name.z01 ... name.zip.
    bool commit() {
        if (fd_ >= 0 && (::fsync(fd_) != 0 || ::close(fd_) != 0)) {
            fd_ = -1;
            error = {ErrorCode::WriteFailed, "Cannot save the last part of the split archive."};
            return false;
        }
        fd_ = -1;
        int n = volumes();
        for (int i = 0; i < n; ++i) {
            std::string final = volumeName(target_, i, n);
            if (::rename(temps_[static_cast<std::size_t>(i)].c_str(), final.c_str()) != 0) {
                error = {ErrorCode::WriteFailed, "Cannot save " + final + ": " + systemText(errno) + "."};
                return false;
            }
            temps_[static_cast<std::size_t>(i)].clear();
        }
        temps_.clear();
        return true;
    }

private:
    bool nextVolume() {
        if (fd_ >= 0) {
            if (::fsync(fd_) != 0 || ::close(fd_) != 0) {
                fd_ = -1;
                error = {ErrorCode::WriteFailed,
                         "Cannot save a part of the split archive: " + systemText(errno) + "."};
                return false;
            }
            fd_ = -1;
        }
        std::string folder = platform::folderPart(target_);
        std::string temp = folder + "." + platform::fileNamePart(target_) + ".part-XXXXXX";
        fd_ = mkostemp(temp.data(), O_CLOEXEC);
        if (fd_ < 0) {
            error = {ErrorCode::WriteFailed,
                     "Cannot create a part of the split archive: " + systemText(errno) + "."};
            return false;
        }
        fchmod(fd_, 0644);
        temps_.push_back(temp);
        pos_ = 0;
        struct statvfs vfs {};
        std::uint64_t limit = settings_.maxVolumeSize ? settings_.maxVolumeSize : UINT64_MAX;
        if (::fstatvfs(fd_, &vfs) == 0) {
            std::uint64_t free = static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize;
            std::uint64_t keep =
                settings_.keepFreeOnAllDisks + (temps_.size() == 1 ? settings_.keepFreeOnDisk1 : 0);
            limit = std::min(limit, free > keep ? free - keep : 0);
        }
        if (limit < kMinVolume) {
            error = {ErrorCode::WriteFailed, "Not enough free space for another part of the split archive."};
            return false;
        }
        limit_ = limit;
        return true;
    }

    std::string target_;
    WriteSettings settings_;
    std::vector<std::string> temps_;
    int fd_ = -1;
    std::uint64_t pos_ = 0;
    std::uint64_t limit_ = 0;
};

bool isAscii(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

std::string timestampExtra(platform::FileTime mtime) {
    std::string out;
    put16(out, 0x5455);
    put16(out, 5);
    out.push_back(1);
    auto secs = std::chrono::duration_cast<std::chrono::seconds>(mtime.time_since_epoch()).count();
    put32(out, static_cast<std::uint32_t>(static_cast<std::int32_t>(std::max<std::int64_t>(secs, 0))));
    return out;
}

// Copies one stored entry (headers rewritten, data as it is) into out.
Error copyEntry(Operation& op, VolumeReader& in, const Directory& dir, const RawEntry& src,
                const PlanItem* change, OutSink& out, RawEntry& written) {
    std::string name = displayName(src);
    std::uint32_t disk;
    std::uint64_t offset;
    std::string localExtra;
    if (Error e = locateData(in, dir, src, name, disk, offset, &localExtra)) return e;
    RawEntry e = src;
    localExtra = withoutExtraField(localExtra, 0x0001);
    if (change && !change->newName.empty()) {
        e.name = change->newName;
        e.flags =
            static_cast<std::uint16_t>(isAscii(e.name) ? (e.flags & ~kFlagUtf8) : (e.flags | kFlagUtf8));
        e.extra = withoutExtraField(e.extra, 0x7075);
        localExtra = withoutExtraField(localExtra, 0x7075);
    }
    // Traditional encryption with a data descriptor checks the password against the
    // time: such an entry keeps its time.
    bool timeLocked = (e.flags & kFlagEncrypted) && (e.flags & kFlagDescriptor) && e.method != kMethodAes;
    if (change && change->newTime && !timeLocked) {
        e.dosTime = change->newTime;
        e.extra = withoutExtraField(e.extra, 0x5455);
        localExtra = withoutExtraField(localExtra, 0x5455);
    }
    if (change && change->newComment) e.comment = *change->newComment;
    bool zip64 = e.compressedSize >= 0xffffffff || e.uncompressedSize >= 0xffffffff;
    RawEntry local = e;
    local.extra = localExtra;
    std::string header = localHeader(local, zip64);
    if (!out.write(header, true)) return out.error;
    // The header may have moved to a new part: its place is known only now.
    e.disk = out.disk();
    e.localOffset = out.position() - header.size();
    op.extra(displayName(e), e.compressedSize);
    std::vector<char> buffer(
        static_cast<std::size_t>(std::clamp<std::uint64_t>(e.compressedSize, 1, kBufferSize)));
    std::uint64_t left = e.compressedSize;
    while (left > 0) {
        if (op.cancelled()) return op.cancelError();
        std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer.size()));
        if (!in.readOn(disk, offset, buffer.data(), piece))
            return {ErrorCode::Damaged,
                    "The entry " + quotedName(name) + " is damaged: its data ends early."};
        if (!out.write(std::string_view(buffer.data(), piece), false)) return out.error;
        left -= piece;
        op.extraAdvance(piece);
    }
    if (e.flags & kFlagDescriptor) {
        std::string d;
        put32(d, kDescriptorSig);
        put32(d, e.crc);
        if (zip64) {
            put64(d, e.compressedSize);
            put64(d, e.uncompressedSize);
        } else {
            put32(d, static_cast<std::uint32_t>(e.compressedSize));
            put32(d, static_cast<std::uint32_t>(e.uncompressedSize));
        }
        if (!out.write(d, true)) return out.error;
    }
    written = std::move(e);
    return {};
}

// A small file compressed ahead of its turn on a worker thread.
struct Prepared {
    bool done = false;
    Error error;
    std::uint16_t method = kMethodStored; // the compression (inside AES when encrypted)
    std::uint32_t crc = 0;
    std::uint64_t size = 0;
    std::string payload; // exactly as stored: AES salt and verifier, data, MAC
};

constexpr std::uint64_t kPreparedFileLimit = 8u << 20; // bigger files stream on the writing thread
constexpr std::uint64_t kBatchBytes = 32u << 20;       // input read ahead per batch

bool preparable(const PlanItem& item) {
    return item.add && item.add->storedName.back() != '/' && item.add->details.size <= kPreparedFileLimit;
}

// Reads, compresses and encrypts one small file in memory. Touches no shared state
// but the cancel flag, so it may run on any thread.
void prepare(const NewItem& item, const WriteSettings& settings, const std::atomic<bool>& cancel,
             Prepared& out) {
    out.done = true;
    if (cancel) {
        out.error = {ErrorCode::Cancelled, "Cancelled by the user."};
        return;
    }
    std::string data;
    int fd = ::open(item.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        int err = errno;
        if (fd >= 0) ::close(fd);
        out.error = {ErrorCode::OpenFailed,
                     "Cannot read " + item.path + ": " +
                         (fd < 0 ? systemText(err) : std::string("it is not a regular file")) + "."};
        return;
    }
    if (static_cast<std::uint64_t>(st.st_size) > kPreparedFileLimit) {
        ::close(fd);
        out.done = false; // it grew: the writing thread streams it instead
        return;
    }
    data.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    while (got < data.size()) {
        ssize_t n = ::pread(fd, data.data() + got, data.size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    data.resize(got); // a file that shrank meanwhile is stored as it is now
    out.size = data.size();
    out.crc = crc::crc32(data);
    std::string body;
    if (settings.level > 0 && !data.empty()) {
        z_stream z{};
        if (deflateInit2(&z, settings.level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK) {
            body.resize(deflateBound(&z, static_cast<uLong>(data.size())));
            z.next_in = reinterpret_cast<Bytef*>(data.data());
            z.avail_in = static_cast<uInt>(data.size());
            z.next_out = reinterpret_cast<Bytef*>(body.data());
            z.avail_out = static_cast<uInt>(body.size());
            int rc = deflate(&z, Z_FINISH);
            body.resize(body.size() - z.avail_out);
            deflateEnd(&z);
            if (rc == Z_STREAM_END && body.size() < data.size()) out.method = kMethodDeflated;
        }
    }
    if (out.method == kMethodStored) body = std::move(data);
    if (!settings.password) {
        out.payload = std::move(body);
        return;
    }
    unsigned char salt[16], verifier[2], mac[10];
    AesCipher aes;
    if (!randomBytes(salt, sizeof salt) || !aes.init(*settings.password, salt, 3, verifier)) {
        out.error = {ErrorCode::Unsupported, "AES encryption is not available."};
        return;
    }
    aes.encrypt(reinterpret_cast<unsigned char*>(body.data()), body.size());
    aes.finalMac(mac);
    out.payload.reserve(body.size() + 28);
    out.payload.append(reinterpret_cast<char*>(salt), 16).append(reinterpret_cast<char*>(verifier), 2);
    out.payload += body;
    out.payload.append(reinterpret_cast<char*>(mac), 10);
}

// Prepares the listed plan items on all cores.
void prepareBatch(const std::vector<PlanItem>& plan, const std::vector<std::size_t>& indices,
                  const WriteSettings& settings, const std::atomic<bool>& cancel,
                  std::vector<Prepared>& ready) {
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t k; (k = next++) < indices.size();)
            prepare(*plan[indices[k]].add, settings, cancel, ready[indices[k]]);
    };
    unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    threads = static_cast<unsigned>(std::min<std::size_t>(threads, indices.size()));
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t)
        pool.emplace_back(work);
    work();
    for (auto& t : pool)
        t.join();
}

// Compresses (and encrypts) one file into out; falls back to storing when
// deflate does not make it smaller.
Error addFile(Operation& op, const NewItem& item, const WriteSettings& settings, FileSink& out, int number,
              Prepared* ready, RawEntry& written) {
    RawEntry e;
    e.versionMadeBy = (3 << 8) | 63;
    e.name = item.storedName;
    e.flags = isAscii(e.name) ? 0 : kFlagUtf8;
    e.dosTime = platform::toDosDateTime(item.details.lastWrite);
    bool folder = !e.name.empty() && e.name.back() == '/';
    std::uint32_t dos =
        (folder ? 0x10u : 0u) | ((item.details.attributes & platform::attr::ReadOnly) ? 1u : 0u);
    std::uint32_t mode = folder ? 040755 : 0100644;
    struct stat st {};
    if (::stat(item.path.c_str(), &st) == 0) mode = static_cast<std::uint32_t>(st.st_mode & 0177777);
    if (folder)
        mode = (mode & 07777) | 040000;
    else
        mode = (mode & 07777) | 0100000;
    e.externalAttr = (mode << 16) | dos;
    e.extra = timestampExtra(item.details.lastWrite);
    e.localOffset = out.position();
    op.newItem(platform::withoutTrailingSeparator(e.name), item.details.size, number);
    if (folder) {
        e.versionNeeded = 20;
        if (!out.write(localHeader(e, false), true)) return out.error;
        written = std::move(e);
        return {};
    }

    if (ready) {
        if (ready->error) return ready->error;
        bool encrypted = settings.password != nullptr;
        e.method = encrypted ? kMethodAes : ready->method;
        e.versionNeeded = encrypted ? 51 : (ready->method == kMethodDeflated ? 20 : 10);
        e.flags = static_cast<std::uint16_t>(e.flags | (encrypted ? kFlagEncrypted : 0));
        if (encrypted) e.extra += aesExtra(3, ready->method);
        e.crc = encrypted ? 0 : ready->crc; // AE-2 leaves the CRC out
        e.uncompressedSize = ready->size;
        e.compressedSize = ready->payload.size();
        if (!out.write(localHeader(e, false), true) || !out.write(ready->payload, false)) return out.error;
        op.advance(ready->size);
        written = std::move(e);
        return {};
    }

    int fd = ::open(item.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return {ErrorCode::OpenFailed, "Cannot read " + item.path + ": " + systemText(errno) + "."};
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return {ErrorCode::OpenFailed, "Cannot read " + item.path + ": it is not a regular file."};
    bool zip64 = static_cast<std::uint64_t>(st.st_size) > kZip64Threshold;
    bool encrypt = settings.password != nullptr;
    std::uint16_t method = settings.level > 0 && st.st_size > 0 ? kMethodDeflated : kMethodStored;
    auto fit = [](std::uint64_t n) {
        return static_cast<std::size_t>(std::clamp<std::uint64_t>(n, 4096, kBufferSize));
    };
    std::vector<unsigned char> input(fit(static_cast<std::uint64_t>(st.st_size) + 1)),
        output(input.size() + 1024);
    const std::uint64_t start = out.position();

    for (;;) {
        e.method = encrypt ? kMethodAes : method;
        e.versionNeeded = encrypt ? 51 : (method == kMethodDeflated ? 20 : 10);
        e.flags = static_cast<std::uint16_t>((e.flags & ~kFlagEncrypted) | (encrypt ? kFlagEncrypted : 0));
        RawEntry local = e;
        local.extra = e.extra + (encrypt ? aesExtra(3, method) : std::string());
        local.compressedSize = local.uncompressedSize = 0;
        if (!out.write(localHeader(local, zip64), true)) return out.error;
        const std::uint64_t dataStart = out.position();
        std::unique_ptr<AesCipher> aes;
        if (encrypt) {
            unsigned char salt[16], verifier[2];
            aes = std::make_unique<AesCipher>();
            if (!randomBytes(salt, sizeof salt) || !aes->init(*settings.password, salt, 3, verifier))
                return {ErrorCode::Unsupported, "AES encryption is not available."};
            if (!out.write(std::string_view(reinterpret_cast<char*>(salt), 16), false) ||
                !out.write(std::string_view(reinterpret_cast<char*>(verifier), 2), false))
                return out.error;
        }
        auto emit = [&](unsigned char* data, std::size_t n) {
            if (aes) aes->encrypt(data, n);
            return out.write(std::string_view(reinterpret_cast<char*>(data), n), false);
        };
        z_stream z{};
        if (method == kMethodDeflated &&
            deflateInit2(&z, settings.level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            return {ErrorCode::Unsupported, "Cannot start compression."};
        struct DeflateEnd {
            z_stream* z;
            bool on;
            ~DeflateEnd() {
                if (on) deflateEnd(z);
            }
        } deflateEnd{&z, method == kMethodDeflated};
        crc::Crc32 crc;
        std::uint64_t read = 0;
        for (bool eof = false; !eof;) {
            if (op.cancelled()) return op.cancelError();
            ssize_t n = ::pread(fd, input.data(), input.size(), static_cast<off_t>(read));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0)
                return {ErrorCode::OpenFailed, "Cannot read " + item.path + ": " + systemText(errno) + "."};
            eof = n == 0;
            read += static_cast<std::uint64_t>(n);
            crc.update(input.data(), static_cast<std::size_t>(n));
            if (!zip64 && read > kZip64Threshold)
                return {ErrorCode::OpenFailed, item.path + " grew while it was being added."};
            if (method == kMethodStored) {
                if (n > 0 && !emit(input.data(), static_cast<std::size_t>(n))) return out.error;
            } else {
                z.next_in = input.data();
                z.avail_in = static_cast<uInt>(n);
                int rc;
                do {
                    z.next_out = output.data();
                    z.avail_out = static_cast<uInt>(output.size());
                    rc = deflate(&z, eof ? Z_FINISH : Z_NO_FLUSH);
                    std::size_t produced = output.size() - z.avail_out;
                    if (produced && !emit(output.data(), produced)) return out.error;
                } while (z.avail_out == 0 || (eof && rc != Z_STREAM_END));
            }
            if (n > 0) op.advance(static_cast<std::uint64_t>(n));
        }
        std::uint64_t payload = out.position() - dataStart - (encrypt ? 18 : 0);
        if (method == kMethodDeflated && payload >= read) {
            // Deflate made it bigger: store it instead.
            if (!out.truncate(start)) return out.error;
            method = kMethodStored;
            continue;
        }
        if (aes) {
            unsigned char mac[10];
            aes->finalMac(mac);
            if (!out.write(std::string_view(reinterpret_cast<char*>(mac), 10), false)) return out.error;
        }
        e.crc = encrypt ? 0 : crc.value(); // AE-2 leaves the CRC out
        e.uncompressedSize = read;
        e.compressedSize = out.position() - dataStart;
        e.extra = local.extra;
        if (!out.patch(start, localHeader(e, zip64))) return out.error;
        written = std::move(e);
        return {};
    }
}

Error writeDirectory(Operation& op, OutSink& out, const std::vector<RawEntry>& entries,
                     const std::string& comment) {
    op.extra("Central directory", entries.size());
    EndInfo end;
    end.comment = comment;
    end.entries = entries.size();
    bool first = true;
    std::uint64_t size = 0;
    for (const auto& e : entries) {
        std::string record = centralRecord(e);
        if (!out.write(record, true)) return out.error;
        std::uint32_t disk = out.disk();
        if (first) {
            end.cdDisk = disk;
            end.cdOffset = out.position() - record.size();
            first = false;
        }
        if (disk != end.thisDisk) {
            end.thisDisk = disk;
            end.entriesOnDisk = 0;
        }
        ++end.entriesOnDisk;
        size += record.size();
    }
    end.cdSize = size;
    if (first) {
        end.cdDisk = out.disk();
        end.cdOffset = out.position();
    }
    // The end records sit together on the last part, which holds their own position.
    end.thisDisk = out.disk();
    std::size_t endSize = endRecords(end).size();
    if (!out.roomFor(endSize)) {
        if (!out.newPart()) return out.error;
        end.thisDisk = out.disk();
        end.entriesOnDisk = 0;
    }
    end.end64Offset = out.position();
    if (!out.write(endRecords(end), true)) return out.error;
    return {};
}

void removeOldParts(const std::string& target, int oldVolumes, int newVolumes) {
    for (int i = std::max(0, newVolumes - 1); i < oldVolumes - 1; ++i)
        ::unlink(volumeName(target, i, oldVolumes).c_str());
}

} // namespace

Error writeArchive(Operation& op, const std::string& target, VolumeReader* source, const Directory& old,
                   const std::vector<PlanItem>& plan, const WriteSettings& settings, int oldVolumes) {
    if (settings.span && settings.maxVolumeSize && settings.maxVolumeSize < kMinVolume)
        return {ErrorCode::InvalidArgument, "The maximum volume size must be at least 65536 bytes."};
    FileSink sink(target);
    if (!sink.open()) return sink.error;
    std::vector<RawEntry> written;
    written.reserve(plan.size());
    int number = 0;
    // Small files are compressed ahead in batches on every core; the archive itself
    // is written in plan order on this thread, which alone talks to the observer.
    std::vector<Prepared> ready(plan.size());
    std::size_t batchEnd = 0;
    for (std::size_t i = 0; i < plan.size(); ++i) {
        if (op.cancelled()) return op.cancelError();
        if (i == batchEnd) {
            std::vector<std::size_t> batch;
            std::uint64_t bytes = 0;
            for (; batchEnd < plan.size() && bytes < kBatchBytes && batch.size() < 1024; ++batchEnd) {
                if (preparable(plan[batchEnd])) {
                    batch.push_back(batchEnd);
                    bytes += plan[batchEnd].add->details.size;
                }
            }
            prepareBatch(plan, batch, settings, op.zip.cancelFlag(), ready);
        }
        const PlanItem& item = plan[i];
        RawEntry w;
        Error e =
            item.add
                ? addFile(op, *item.add, settings, sink, ++number, ready[i].done ? &ready[i] : nullptr, w)
                : copyEntry(op, *source, old, old.raw[static_cast<std::size_t>(item.keep)], &item, sink, w);
        ready[i] = Prepared{};
        if (e) return e;
        written.push_back(std::move(w));
    }
    if (Error e = writeDirectory(op, sink, written, old.comment)) return e;
    if (op.cancelled()) return op.cancelError();
    if (!settings.span || !settings.maxVolumeSize || sink.position() <= settings.maxVolumeSize) {
        if (!sink.commit()) return sink.error;
        removeOldParts(target, oldVolumes, 1);
        return {};
    }

    // A split set is cut from the finished archive, so that each part can be
    // filled to its limit whatever the entries compress to.
    if (!sink.flush()) return sink.error;
    VolumeReader whole;
    Directory dir;
    if (Error e = whole.open(sink.temporaryPath().string())) return e;
    if (Error e = readDirectory(whole, dir)) return e;
    SpanSink span(target, settings);
    if (!span.start()) return span.error;
    std::vector<RawEntry> parted;
    parted.reserve(dir.raw.size());
    for (const auto& raw : dir.raw) {
        RawEntry w;
        if (Error e = copyEntry(op, whole, dir, raw, nullptr, span, w)) return e;
        parted.push_back(std::move(w));
    }
    if (Error e = writeDirectory(op, span, parted, dir.comment)) return e;
    if (op.cancelled()) return op.cancelError();
    if (!span.commit()) return span.error;
    removeOldParts(target, oldVolumes, span.volumes());
    return {};
}

} // namespace zip
