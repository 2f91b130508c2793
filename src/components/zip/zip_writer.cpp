#include "components/zip/zip_writer.h"
#include "components/crc/crc32.h"
#include "components/zip/zip_crypto.h"
#include "platform/file.h"
#include "platform/paths.h"
#include "platform/threads.h"
#include "platform/time_convert.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <random>
#include <system_error>
#include <zlib.h>

namespace zip {

namespace {

constexpr std::uint64_t kMinVolume = 64 * 1024;
constexpr std::uint64_t kZip64Threshold = 0xffff0000; // new files this big get Zip64 local headers

// The folder a new archive or part is written in, opened once: temporary files
// are made and renamed relative to it.
platform::Directory folderOf(const std::string& target, Error& error) {
    std::string folder = platform::folderPart(target);
    auto dir = platform::Directory::open(folder.empty() ? std::string(".") : folder, true);
    if (!dir) {
        error = {ErrorCode::WriteFailed, dir.failure().message};
        return {};
    }
    return std::move(*dir);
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

// The single temporary file every change is written to first.
class FileSink : public OutSink {
public:
    explicit FileSink(std::string target) : target_(std::move(target)) {}
    ~FileSink() override {
        file_ = platform::File();
        if (!temp_.empty()) (void)folder_.removeFile(temp_);
    }
    bool open() {
        folder_ = folderOf(target_, error);
        if (!folder_) return false;
        auto temp = folder_.createTemporary("." + platform::fileNamePart(target_) + ".tmp-", temp_, 0666);
        if (!temp) {
            error = {ErrorCode::WriteFailed,
                     "Cannot create a temporary file beside " + target_ + ": " + temp.failure().message};
            return false;
        }
        file_ = std::move(*temp);
        // A replaced archive keeps its permissions.
        std::error_code ec;
        auto old = std::filesystem::status(target_, ec);
        if (!ec && std::filesystem::exists(old))
            (void)file_.setPermissions(static_cast<unsigned>(old.permissions()) & 07777);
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
        return check(file_.writeAt(offset, data.data(), data.size()));
    }
    bool truncate(std::uint64_t offset) {
        if (!flush()) return false;
        if (!check(file_.truncate(offset)) || !check(file_.seek(offset))) return false;
        flushed_ = offset;
        return true;
    }
    // Replaces the target; with replace off, an archive that appeared meanwhile is kept and this fails.
    bool commit(bool replace) {
        if (!flush()) return false;
        platform::Status saved = file_.flush();
        if (saved) saved = file_.close();
        if (saved) saved = folder_.rename(temp_, folder_, platform::fileNamePart(target_), replace);
        if (!saved) {
            const platform::Failure& failure = saved.failure();
            error = {ErrorCode::WriteFailed, failure.code == std::errc::file_exists
                                                 ? "The archive " + target_ + " already exists."
                                                 : "Cannot save the archive: " + failure.message};
            return false;
        }
        temp_.clear();
        (void)folder_.flush();
        return true;
    }
    std::string temporaryPath() const { return folder_.pathOf(temp_); }

private:
    bool put(const char* data, std::size_t n) {
        if (!check(file_.write(data, n))) return false;
        flushed_ += n;
        return true;
    }
    bool check(const platform::Status& done) {
        if (done) return true;
        error = {ErrorCode::WriteFailed, "Cannot write the archive: " + done.failure().message};
        return false;
    }
    std::string target_;
    platform::Directory folder_;
    platform::File file_;
    std::string temp_;
    std::string buffer_;
    std::uint64_t flushed_ = 0;
};

// The parts of a split set, each a temporary file until the set is complete.
class SpanSink : public OutSink {
public:
    SpanSink(std::string target, const WriteSettings& settings)
        : target_(std::move(target)), settings_(settings) {}
    ~SpanSink() override {
        file_ = platform::File();
        for (const auto& t : temps_) {
            std::error_code ignored;
            if (!t.empty()) std::filesystem::remove(t, ignored);
        }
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
            if (auto wrote = file_.write(data.data(), piece); !wrote) {
                error = {ErrorCode::WriteFailed, "Cannot write part " + std::to_string(temps_.size()) +
                                                     " of the split archive: " + wrote.failure().message};
                return false;
            }
            pos_ += piece;
            data.remove_prefix(piece);
        }
        return true;
    }
    int volumes() const { return static_cast<int>(temps_.size()); }
    // Syncs the parts and puts them in place of the old set of oldVolumes parts. The
    // old parts are first linked under backup names; a rename that fails puts them
    // all back, so a set is never left half old and half new.
    bool commit(int oldVolumes) {
        if (!closePart()) return false;
        namespace fs = std::filesystem;
        std::vector<std::pair<std::string, std::string>> backups; // part, its backup
        auto dropBackups = [&] {
            for (const auto& b : backups) {
                std::error_code ignored;
                fs::remove(b.second, ignored);
            }
        };
        std::random_device random;
        for (int i = 0; i < oldVolumes; ++i) {
            std::string part = volumeName(target_, i, oldVolumes);
            std::string backup = platform::folderPart(part) + "." + platform::fileNamePart(part) +
                                 ".orvzip-old-" + std::to_string(random()) + std::to_string(random());
            std::error_code ec;
            if (!fs::exists(fs::symlink_status(part, ec))) continue;
            fs::create_hard_link(part, backup, ec);
            if (ec) {
                dropBackups();
                error = {ErrorCode::WriteFailed,
                         "Cannot keep " + part + " while saving: " + ec.message() + "."};
                return false;
            }
            backups.emplace_back(part, backup);
        }
        int n = volumes();
        for (int i = 0; i < n; ++i) {
            std::string final = volumeName(target_, i, n);
            std::error_code ec;
            fs::rename(temps_[static_cast<std::size_t>(i)], final, ec);
            if (ec) {
                error = {ErrorCode::WriteFailed, "Cannot save " + final + ": " + ec.message() + "."};
                // Back to the old set: its parts over the new ones, new names it did not have removed.
                for (int j = 0; j < i; ++j) {
                    std::string placed = volumeName(target_, j, n);
                    bool old = std::any_of(backups.begin(), backups.end(),
                                           [&](const auto& b) { return b.first == placed; });
                    std::error_code ignored;
                    if (!old) fs::remove(placed, ignored);
                }
                for (const auto& b : backups) {
                    std::error_code ignored;
                    fs::rename(b.second, b.first, ignored);
                }
                dropBackups(); // a part never replaced is the backup's own file: rename left both names
                return false;
            }
            temps_[static_cast<std::size_t>(i)].clear();
        }
        temps_.clear();
        dropBackups();
        return true;
    }

private:
    bool closePart() {
        if (!file_) return true;
        platform::Status saved = file_.flush();
        if (saved) saved = file_.close();
        if (!saved) {
            error = {ErrorCode::WriteFailed,
                     "Cannot save a part of the split archive: " + saved.failure().message};
            return false;
        }
        return true;
    }

    bool nextVolume() {
        if (!closePart()) return false;
        if (!folder_ && !(folder_ = folderOf(target_, error))) return false;
        std::string temp;
        auto part = folder_.createTemporary("." + platform::fileNamePart(target_) + ".part-", temp, 0644);
        if (!part) {
            error = {ErrorCode::WriteFailed,
                     "Cannot create a part of the split archive: " + part.failure().message};
            return false;
        }
        file_ = std::move(*part);
        temps_.push_back(folder_.pathOf(temp));
        pos_ = 0;
        std::uint64_t limit = settings_.maxVolumeSize ? settings_.maxVolumeSize : UINT64_MAX;
        if (auto free = file_.freeSpace()) {
            std::uint64_t keep =
                settings_.keepFreeOnAllDisks + (temps_.size() == 1 ? settings_.keepFreeOnDisk1 : 0);
            limit = std::min(limit, *free > keep ? *free - keep : 0);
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
    platform::Directory folder_;
    platform::File file_;
    std::uint64_t pos_ = 0;
    std::uint64_t limit_ = 0;
};

bool isAscii(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

// The UTF-8 flag only where the bytes are UTF-8: a name in another encoding is
// stored as its raw bytes without it, which every reader accepts (with the flag,
// readers refuse the archive or mangle the name).
bool utf8Flagged(std::string_view name) {
    return !isAscii(name) && platform::isValidUtf8(name);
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
            static_cast<std::uint16_t>(utf8Flagged(e.name) ? (e.flags | kFlagUtf8) : (e.flags & ~kFlagUtf8));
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
    std::optional<std::uint32_t> permissions; // of the file as read (07777)
    std::string payload;                      // exactly as stored: AES salt and verifier, data, MAC
};

constexpr std::uint64_t kPreparedFileLimit = 8u << 20; // bigger files stream on the writing thread

bool preparable(const PlanItem& item) {
    return item.add && item.add->storedName.back() != '/' && item.add->details.size <= kPreparedFileLimit;
}

// A raw deflate stream kept for reuse; ready() gives it reset to the start of a
// new entry at that level (the same output as a fresh stream), or null.
class Deflater {
public:
    Deflater() = default;
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;
    ~Deflater() {
        if (level_ >= 0) deflateEnd(&z_);
    }
    z_stream* ready(int level) {
        if (level_ == level) return deflateReset(&z_) == Z_OK ? &z_ : nullptr;
        if (level_ >= 0) deflateEnd(&z_);
        z_ = z_stream{};
        level_ = deflateInit2(&z_, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK ? level : -1;
        return level_ >= 0 ? &z_ : nullptr;
    }

private:
    z_stream z_{};
    int level_ = -1;
};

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
    auto opened = platform::File::open(item.path, platform::OpenMode::ReadNamed);
    // One look at the open file gives its size and its permissions for the entry.
    platform::Result<platform::FileStatus> status = opened ? opened->status() : opened.failure();
    if (!status) {
        out.error = {ErrorCode::OpenFailed, status.failure().message};
        return;
    }
    platform::File& file = *opened;
    const std::uint64_t* size = &status->size;
    out.permissions = status->permissions;
    if (*size > kPreparedFileLimit) {
        out.done = false; // it grew: the writing thread streams it instead
        return;
    }
    data.resize(static_cast<std::size_t>(*size));
    std::size_t got = file.readAt(0, data.data(), data.size()).valueOr(0);
    data.resize(got); // a file that shrank meanwhile is stored as it is now
    out.size = data.size();
    out.crc = crc::crc32(data);
    std::string body;
    if (settings.level > 0 && !data.empty()) {
        // One compressor per thread, reset between files: setting one up allocates
        // about 300 KB, and threads doing that for every small file wait on each other.
        thread_local Deflater deflater;
        if (z_stream* z = deflater.ready(settings.level)) {
            body.resize(deflateBound(z, static_cast<uLong>(data.size())));
            z->next_in = reinterpret_cast<Bytef*>(data.data());
            z->avail_in = static_cast<uInt>(data.size());
            z->next_out = reinterpret_cast<Bytef*>(body.data());
            z->avail_out = static_cast<uInt>(body.size());
            int rc = deflate(z, Z_FINISH);
            body.resize(body.size() - z->avail_out);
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

// Compresses the small files of a plan ahead of the writer, in plan order and
// never more than kAheadBytes of input ahead, so memory stays bounded. The writer
// helps while it waits, so `workers` threads compress in all (the writer and
// workers - 1 helpers). Each entry is compressed on its own, so the archive's
// bytes do not depend on how many threads there are.
class Preparer {
public:
    Preparer(const std::vector<PlanItem>& plan, const WriteSettings& settings,
             const std::atomic<bool>& cancel)
        : plan_(plan), settings_(settings), cancel_(cancel), ready_(plan.size()), finished_(plan.size()) {
        for (std::size_t i = 0; i < plan.size(); ++i)
            if (preparable(plan[i])) order_.push_back(i);
        const unsigned workers = std::clamp(platform::threadCount(settings.workers), 1u, 16u);
        helpers_.start(static_cast<unsigned>(std::min<std::size_t>(workers - 1, order_.size())),
                       [this](unsigned) { help(); });
    }
    Preparer(const Preparer&) = delete;
    Preparer& operator=(const Preparer&) = delete;

    // Plan item i compressed, or null when the writer streams it itself (a big
    // file, or one that grew). The caller takes the result once.
    Prepared* take(std::size_t i) {
        if (!preparable(plan_[i])) return nullptr;
        std::unique_lock lock(mutex_);
        while (!finished_[i]) {
            // Item i itself when nobody has it yet, else any item the window allows.
            if (claimed_ < order_.size() && (order_[claimed_] == i || ahead_ < kAheadBytes))
                prepareNext(lock);
            else
                changed_.wait(lock);
        }
        ahead_ -= plan_[i].add->details.size;
        changed_.notify_all();
        return ready_[i].done ? &ready_[i] : nullptr;
    }
    // The writer is done with item i.
    void release(std::size_t i) { ready_[i] = Prepared{}; }

private:
    static constexpr std::uint64_t kAheadBytes = 64u << 20;

    // Claims the next item and compresses it with the lock let go meanwhile.
    void prepareNext(std::unique_lock<std::mutex>& lock) {
        const std::size_t i = order_[claimed_++];
        ahead_ += plan_[i].add->details.size;
        lock.unlock();
        try {
            prepare(*plan_[i].add, settings_, cancel_, ready_[i]);
        } catch (...) {
            ready_[i] = Prepared{}; // the writer streams it itself and meets the fault there
        }
        lock.lock();
        finished_[i] = 1;
        changed_.notify_all();
    }

    void help() {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [&] { return stop_ || claimed_ == order_.size() || ahead_ < kAheadBytes; });
            if (stop_ || claimed_ == order_.size()) return;
            prepareNext(lock);
        }
    }

    const std::vector<PlanItem>& plan_;
    const WriteSettings& settings_;
    const std::atomic<bool>& cancel_;
    std::vector<Prepared> ready_;
    std::vector<char> finished_;     // guarded by mutex_
    std::vector<std::size_t> order_; // the preparable items, in plan order
    std::size_t claimed_ = 0;        // items of order_ handed out
    std::uint64_t ahead_ = 0;        // input bytes claimed and not yet taken by the writer
    bool stop_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
    // Last: its threads are stopped and joined before the members they use go.
    platform::HelperThreads helpers_{[this] {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
    }};
};

// Compresses (and encrypts) one file into out; falls back to storing when
// deflate does not make it smaller.
Error addFile(Operation& op, const NewItem& item, const WriteSettings& settings, FileSink& out, int number,
              Prepared* ready, RawEntry& written) {
    RawEntry e;
    e.versionMadeBy = (3 << 8) | 63;
    e.name = item.storedName;
    e.flags = utf8Flagged(e.name) ? kFlagUtf8 : 0;
    e.dosTime = platform::toDosDateTime(item.details.lastWrite);
    bool folder = !e.name.empty() && e.name.back() == '/';
    std::uint32_t dos =
        (folder ? 0x10u : 0u) | ((item.details.attributes & platform::attr::ReadOnly) ? 1u : 0u);
    std::uint32_t mode = folder ? 040755 : 0100644;
    if (ready && ready->done && ready->permissions) {
        mode = *ready->permissions;
    } else {
        std::error_code statError;
        auto status = std::filesystem::status(item.path, statError);
        if (!statError) mode = static_cast<std::uint32_t>(status.permissions()) & 07777;
    }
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

    auto opened = platform::File::open(item.path, platform::OpenMode::ReadNamed);
    platform::Result<std::uint64_t> fileSize = opened ? opened->size() : opened.failure();
    if (!fileSize) return {ErrorCode::OpenFailed, fileSize.failure().message};
    platform::File& file = *opened;
    bool zip64 = *fileSize > kZip64Threshold;
    bool encrypt = settings.password != nullptr;
    std::uint16_t method = settings.level > 0 && *fileSize > 0 ? kMethodDeflated : kMethodStored;
    auto fit = [](std::uint64_t n) {
        return static_cast<std::size_t>(std::clamp<std::uint64_t>(n, 4096, kBufferSize));
    };
    std::vector<unsigned char> input(fit(*fileSize + 1)), output(input.size() + 1024);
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
            auto got = file.readAt(read, input.data(), input.size());
            if (!got) return {ErrorCode::OpenFailed, got.failure().message};
            std::size_t n = *got;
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
    for (int i = std::max(0, newVolumes - 1); i < oldVolumes - 1; ++i) {
        std::error_code ignored;
        std::filesystem::remove(volumeName(target, i, oldVolumes), ignored);
    }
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
    // Small files are compressed ahead on every core; the archive itself is
    // written in plan order on this thread, which alone talks to the observer.
    Preparer preparer(plan, settings, op.zip.cancelFlag());
    for (std::size_t i = 0; i < plan.size(); ++i) {
        if (op.cancelled()) return op.cancelError();
        const PlanItem& item = plan[i];
        RawEntry w;
        Error e = item.add ? addFile(op, *item.add, settings, sink, ++number, preparer.take(i), w)
                           : copyEntry(op, *source, old, old.raw[static_cast<std::size_t>(item.keep)], &item,
                                       sink, w);
        if (item.add) preparer.release(i);
        if (e) return e;
        written.push_back(std::move(w));
    }
    if (Error e = writeDirectory(op, sink, written, old.comment)) return e;
    if (op.cancelled()) return op.cancelError();
    // Every kept entry is copied: the old archive is closed before the new one takes its name.
    if (source) source->close();
    if (!settings.span || !settings.maxVolumeSize || sink.position() <= settings.maxVolumeSize) {
        if (!sink.commit(!settings.createNew)) return sink.error;
        removeOldParts(target, oldVolumes, 1);
        return {};
    }

    // A split set is cut from the finished archive, so that each part can be
    // filled to its limit whatever the entries compress to.
    if (!sink.flush()) return sink.error;
    VolumeReader whole;
    Directory dir;
    if (Error e = whole.open(sink.temporaryPath())) return e;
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
    // Counted before commit, which lets go of the parts: a count of 0 afterwards once
    // had every new part removed as an old one.
    const int newVolumes = span.volumes();
    if (!span.commit(oldVolumes)) return span.error;
    removeOldParts(target, oldVolumes, newVolumes);
    return {};
}

} // namespace zip
