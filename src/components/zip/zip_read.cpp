// Reading entry data: decryption, inflation and the checks that keep a damaged
// or hostile archive from doing more than fail with a message.
#include "components/crc/crc32.h"
#include "components/zip/zip_crypto.h"
#include "components/zip/zip_ops.h"
#include "platform/crypto.h"

#include <algorithm>
#include <memory>
#include <zlib.h>

namespace zip {

namespace {

// Builds the Damaged error that most checks below return; `what` completes the sentence, so it
// starts lowercase and has no full stop.
Error damagedEntry(const std::string& name, const std::string& what) {
    return {ErrorCode::Damaged, "The entry " + quotedName(name) + " is damaged: " + what + "."};
}

// Only words the Unsupported message: it names a method that cannot be read. Stored and deflated
// data never reach this function, and any other method appears as its number.
std::string methodName(int method) {
    switch (method) {
    case 9:
        return "Deflate64";
    case 12:
        return "BZip2";
    case 14:
        return "LZMA";
    case 93:
        return "Zstandard";
    case 95:
        return "XZ";
    case 98:
        return "PPMd";
    default:
        return "method " + std::to_string(method);
    }
}

// Pulls the entry's stored bytes from the volumes in pieces, decrypting them.
// Bytes already read (held) are served first, without another read.
class DataSource {
public:
    // `size` counts only the bytes that `read()` and `view()` serve; for an encrypted entry
    // `openEncryption` leaves out the header and the AES trailer. `held` must stay valid until the
    // source has used it up.
    DataSource(VolumeReader& in, std::uint32_t disk, std::uint64_t offset, std::uint64_t size,
               std::string_view held = {})
        : in_(in), disk_(disk), offset_(offset), left_(size), held_(held) {}
    std::uint64_t left() const { return left_; }
    // Reads up to n bytes; 0 at the end, -1 when the file ends early.
    long long read(unsigned char* buffer, std::size_t n) {
        // The piece never goes past the entry's counted bytes, so a large buffer cannot pull in
        // the next entry's header.
        std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(n, left_));
        if (piece == 0) return 0;
        if (!pull(buffer, piece)) return -1;
        left_ -= piece;
        // Only one cipher is ever set, and it is set by `openEncryption`; each works in place
        // after the bytes are pulled, so held bytes would be decrypted too.
        if (pkware) pkware->decrypt(buffer, piece);
        if (aes) aes->decrypt(buffer, piece);
        return static_cast<long long>(piece);
    }
    // Like read(), but points into the held bytes where no decryption is needed.
    long long view(unsigned char* buffer, std::size_t n, const unsigned char*& data) {
        data = buffer;
        // Encrypted data needs a writable copy to decrypt in place, so it goes through `read()`;
        // an empty `held_` also falls back to reading the volumes into `buffer`.
        if (pkware || aes || held_.empty()) return read(buffer, n);
        // For example, n 4096, left_ 100 and 90 held bytes give 90: the last 10 come later through
        // `read()`, from `offset_`, which has moved past the held bytes.
        std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>({n, left_, held_.size()}));
        data = reinterpret_cast<const unsigned char*>(held_.data());
        held_.remove_prefix(piece);
        offset_ += piece;
        left_ -= piece;
        return static_cast<long long>(piece);
    }
    // Neither counts against `left_` nor decrypts, so the AES authentication code can be read raw
    // once the payload is used up.
    bool readRaw(unsigned char* buffer, std::size_t n) { // outside the counted payload (AES trailer)
        return pull(buffer, n);
    }
    std::unique_ptr<PkwareCipher> pkware;
    std::unique_ptr<AesCipher> aes;

private:
    // Serves held bytes first and moves `offset_` past them, so the volume read for the rest
    // starts exactly where they ended.
    bool pull(unsigned char* out, std::size_t n) {
        std::size_t k = std::min(n, held_.size());
        if (k) {
            std::memcpy(out, held_.data(), k);
            held_.remove_prefix(k);
            offset_ += k;
            out += k;
            n -= k;
        }
        return n == 0 || in_.readOn(disk_, offset_, out, n);
    }
    VolumeReader& in_;
    std::uint32_t disk_;
    std::uint64_t offset_;
    std::uint64_t left_;
    std::string_view held_;
};

// Buffers and a decompressor kept by each thread between entries: small entries,
// the common case, would otherwise spend more on setting them up than on their data.
// A read nested in another's sink on the same thread gets its own.
class Scratch {
public:
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    // The kept instance is thread_local, so its inflate stream is freed when its thread ends.
    ~Scratch() {
        if (inflating_) inflateEnd(&z_);
    }
    // The first read on a thread takes the kept instance. A read started from another read's sink
    // finds it busy and gets a fresh one that `own` frees, so the two never share buffers or a
    // stream.
    static Scratch& forThisThread(std::unique_ptr<Scratch>& own) {
        thread_local Scratch kept;
        if (!kept.busy_) {
            kept.busy_ = true;
            return kept;
        }
        own.reset(new Scratch);
        own->busy_ = true;
        return *own;
    }
    // Must run on every way out of a read, or the kept instance stays busy and every later read on
    // that thread allocates its own.
    void release() { busy_ = false; }
    unsigned char* input(std::size_t n) { return grow(in_, inSize_, n); }
    unsigned char* output(std::size_t n) { return grow(out_, outSize_, n); }
    unsigned char* header(std::size_t n) { return grow(head_, headSize_, n); }
    // A raw inflate stream at the start of a new entry, or null.
    z_stream* inflater() {
        // Resetting keeps the stream's allocated window, which is cheaper than setting it up again
        // for each entry.
        if (inflating_) return inflateReset(&z_) == Z_OK ? &z_ : nullptr;
        z_ = z_stream{};
        // A negative window size means raw deflate with no zlib header or trailer, which is how
        // zip stores deflated data.
        inflating_ = inflateInit2(&z_, -MAX_WBITS) == Z_OK;
        return inflating_ ? &z_ : nullptr;
    }

private:
    Scratch() = default;
    // Grows only, and drops the old contents when it grows: every caller fills its buffer before
    // reading from it.
    static unsigned char* grow(std::unique_ptr<unsigned char[]>& buffer, std::size_t& size, std::size_t n) {
        if (n > size) {
            buffer.reset(new unsigned char[n]);
            size = n;
        }
        return buffer.get();
    }
    std::unique_ptr<unsigned char[]> in_, out_, head_;
    std::size_t inSize_ = 0, outSize_ = 0, headSize_ = 0;
    z_stream z_{};
    bool inflating_ = false;
    bool busy_ = false;
};

// Sets up decryption for an encrypted entry, asking for the password as needed.
Error openEncryption(Operation& op, VolumeReader& in, const RawEntry& raw, const std::string& name,
                     std::uint32_t disk, std::uint64_t offset, std::unique_ptr<DataSource>& source) {
    // Bit 0x40 together with the encrypted bit marks strong encryption; AES entries carry their
    // own method number instead.
    bool isAes = raw.method == kMethodAes;
    if (!isAes && (raw.flags & 0x40))
        return {ErrorCode::Unsupported,
                "The entry " + quotedName(name) + " uses PKWARE strong encryption, which cannot be read."};
    if (isAes && (raw.aesStrength < 1 || raw.aesStrength > 3))
        return damagedEntry(name, "its AES details are missing");
    // AES data starts with a salt and a 2-byte password verifier and ends with a 10-byte
    // authentication code; traditional encryption starts with a 12-byte header. `head` holds 18
    // bytes, the largest header.
    std::size_t header = isAes ? static_cast<std::size_t>(AesCipher::saltLength(raw.aesStrength)) + 2 : 12;
    std::size_t trailer = isAes ? 10 : 0;
    if (raw.compressedSize < header + trailer) return damagedEntry(name, "its encrypted data is too short");
    unsigned char head[18];
    // Loops until a password fits or `op.password` gives nullopt. Nullopt on the first try means
    // no password was known; later it means the questions (or the unattended mode) gave up after
    // wrong answers.
    for (int attempt = 0;; ++attempt) {
        auto password = op.password(PasswordPurpose::Decrypt, name, attempt);
        if (!password) {
            if (attempt == 0)
                return {ErrorCode::NeedPassword,
                        "The entry " + quotedName(name) + " is encrypted and no password was given."};
            return {ErrorCode::BadPassword, "The password does not fit the entry " + quotedName(name) + "."};
        }
        SecretString secret(std::move(*password));
        // Fresh copies each time: `readOn` moves the position past what it read, and every attempt
        // must read the header from the data's start again.
        std::uint32_t d = disk;
        std::uint64_t o = offset;
        if (!in.readOn(d, o, head, header)) return damagedEntry(name, "its data ends early");
        auto s = std::make_unique<DataSource>(in, d, o, raw.compressedSize - header - trailer);
        bool fits;
        if (isAes) {
            s->aes = std::make_unique<AesCipher>();
            unsigned char verifier[2];
            // Derives the key from the password and the salt, and writes the 2-byte verifier it
            // expects into `verifier`.
            if (!s->aes->init(secret.value, head, raw.aesStrength, verifier))
                return {ErrorCode::Unsupported,
                        "AES is not available for the entry " + quotedName(name) + "."};
            fits = std::memcmp(verifier, head + header - 2, 2) == 0;
        } else {
            s->pkware = std::make_unique<PkwareCipher>(secret.value);
            // With a data descriptor the CRC was not known when the local header was written, so
            // the high byte of the DOS time is the check byte instead of the CRC's high byte.
            unsigned char check = (raw.flags & kFlagDescriptor) ? static_cast<unsigned char>(raw.dosTime >> 8)
                                                                : static_cast<unsigned char>(raw.crc >> 24);
            fits = s->pkware->openHeader(head, check);
        }
        // The check is short (a single byte for traditional encryption), so a wrong password can
        // pass here and fail later as a CRC or authentication error.
        if (fits) {
            // Kept by the operation, so later entries can try it before asking again.
            op.passwordAccepted(secret.value);
            source = std::move(s);
            return {};
        }
    }
}

} // namespace

Error locateData(VolumeReader& in, const Directory& dir, const RawEntry& raw, const std::string& name,
                 std::uint32_t& disk, std::uint64_t& offset, std::string* localExtra) {
    // `dir.shift` moves the directory's offsets onto the file as it is, for an archive whose data
    // does not start where its directory says.
    disk = raw.disk;
    offset = raw.localOffset + dir.shift;
    unsigned char head[30];
    if (!in.readOn(disk, offset, head, 30) || std::memcmp(head, "PK\x03\x04", 4) != 0)
        return damagedEntry(name, "its local header is missing");
    // Bytes 26 to 29 of the 30-byte local header hold the name length and then the extra length.
    ByteReader r(std::string_view(reinterpret_cast<char*>(head), 30).substr(26));
    std::size_t nameLength = r.u16(), extraLength = r.u16();
    // With `localExtra`, the name and extra are read rather than skipped, and `readOn` leaves
    // `disk` and `offset` at the data's start.
    if (localExtra) {
        std::string skipped(nameLength, '\0');
        localExtra->assign(extraLength, '\0');
        if (!in.readOn(disk, offset, skipped.data(), nameLength) ||
            !in.readOn(disk, offset, localExtra->data(), extraLength))
            return damagedEntry(name, "its local header is cut short");
        return {};
    }
    // The local name and extra can differ in length from the central ones, so the data's start
    // comes from the local header.
    offset += nameLength + extraLength;
    return {};
}

namespace {

// Reads the local header and, for a small entry, its data with it: one read instead
// of two. held receives the data bytes read so far (maybe all of them).
Error locateHeld(VolumeReader& in, const Directory& dir, const RawEntry& raw, const std::string& name,
                 Scratch& scratch, std::uint32_t& disk, std::uint64_t& offset, std::string_view& held) {
    // The slack lets the read reach the data even when the local extra field is somewhat longer
    // than the central one; if it is longer still, `held` just gets fewer bytes.
    constexpr std::size_t kSlack = 64; // the local extra field is often longer than the central one
    const std::uint64_t wanted = 30 + raw.name.size() + raw.extra.size() + kSlack + raw.compressedSize;
    // A split set may cross a volume boundary inside the entry, so multi-volume archives and large
    // entries take the two-read path.
    if (wanted > kBufferSize || in.volumes() > 1)
        return locateData(in, dir, raw, name, disk, offset, nullptr);
    unsigned char* buffer = scratch.header(kBufferSize);
    disk = raw.disk;
    offset = raw.localOffset + dir.shift;
    // May return fewer bytes than wanted, near the end of the file for example.
    std::size_t got = in.readSome(disk, offset, buffer, static_cast<std::size_t>(wanted));
    if (got < 30 || std::memcmp(buffer, "PK\x03\x04", 4) != 0)
        return damagedEntry(name, "its local header is missing");
    ByteReader r(std::string_view(reinterpret_cast<char*>(buffer), 30).substr(26));
    std::size_t start = 30 + r.u16();
    start += r.u16();
    offset += start;
    // For example, a 10-byte name and 20-byte extra give a start of 60. Reading 200 bytes of a
    // 100-byte entry holds all 100; reading only 150 holds 90.
    if (start < got)
        held = std::string_view(
            reinterpret_cast<char*>(buffer) + start,
            static_cast<std::size_t>(std::min<std::uint64_t>(got - start, raw.compressedSize)));
    return {};
}

Error readEntry(ReadControl& control, Operation* op, VolumeReader& in, const Directory& dir,
                const RawEntry& raw, const std::string& name, const DataSink& sink) {
    std::unique_ptr<Scratch> own;
    Scratch& scratch = Scratch::forThisThread(own);
    struct Release {
        Scratch& s;
        ~Release() { s.release(); }
    } release{scratch};

    // AES entries keep the real compression method in `aesMethod`.
    std::uint16_t method = raw.method == kMethodAes ? raw.aesMethod : raw.method;
    const bool encrypted = raw.flags & kFlagEncrypted;
    std::uint32_t disk;
    std::uint64_t offset;
    std::string_view held;
    // Encrypted entries skip `locateHeld`: every password attempt reads the header again from the
    // volumes, and their data cannot be served from held bytes.
    if (Error e = encrypted ? locateData(in, dir, raw, name, disk, offset, nullptr)
                            : locateHeld(in, dir, raw, name, scratch, disk, offset, held))
        return e;
    if (method != kMethodStored && method != kMethodDeflated)
        return {ErrorCode::Unsupported, "The entry " + quotedName(name) + " uses " + methodName(method) +
                                            " compression, which cannot be read."};
    std::unique_ptr<DataSource> source;
    if (encrypted) {
        // Without an operation there is no one to ask for a password, so plain readers on helper
        // threads refuse every encrypted entry.
        if (!op)
            return {ErrorCode::NeedPassword,
                    "The entry " + quotedName(name) + " is encrypted and no password was given."};
        if (Error e = openEncryption(*op, in, raw, name, disk, offset, source)) return e;
    } else {
        source = std::make_unique<DataSource>(in, disk, offset, raw.compressedSize, held);
    }
    // A stored entry's data is its content, so the two sizes must agree before anything reaches
    // the sink.
    if (method == kMethodStored && source->left() != raw.uncompressedSize)
        return damagedEntry(name, "its stored size and its size differ");

    // Buffers fit the entry: small entries (the common case) must not pay for big ones.
    auto fit = [](std::uint64_t n) {
        return static_cast<std::size_t>(std::clamp<std::uint64_t>(n, 4096, kBufferSize));
    };
    const std::size_t inputSize = fit(raw.compressedSize);
    // One byte over the declared size, so the whole output of an entry that fits the clamp can
    // come from one pass with room to spare.
    const std::size_t outputSize = fit(raw.uncompressedSize + 1);
    unsigned char* input = scratch.input(inputSize);
    bool inflating = method == kMethodDeflated;
    unsigned char* output = inflating ? scratch.output(outputSize) : nullptr;
    crc::Crc32 crc;
    std::uint64_t produced = 0;
    z_stream* z = inflating ? scratch.inflater() : nullptr;
    if (inflating && !z)
        return {ErrorCode::Unsupported, "Cannot start decompression for " + quotedName(name) + "."};

    // The size check runs before the sink sees the bytes. With a declared 1000 bytes, pieces of
    // 600 and 600 fail at the second piece, so no extra bytes reach the sink.
    auto deliver = [&](const unsigned char* data, std::size_t n) -> Error {
        produced += n;
        if (produced > raw.uncompressedSize)
            return damagedEntry(name, "it holds more data than its declared size of " +
                                          std::to_string(raw.uncompressedSize) + " bytes");
        crc.update(data, n);
        if (sink && !sink(reinterpret_cast<const char*>(data), n))
            return {ErrorCode::WriteFailed, "Cannot write " + quotedName(name) + "."};
        return {};
    };

    bool ended = !inflating;
    for (;;) {
        // Checked once per piece of input.
        if (control.cancelled()) return {ErrorCode::Cancelled, "Cancelled by the user."};
        const unsigned char* data = nullptr;
        long long got = source->view(input, inputSize, data);
        if (got < 0) return damagedEntry(name, "its data ends early");
        if (got == 0) break;
        control.advance(static_cast<std::uint64_t>(got));
        if (!inflating) {
            if (Error e = deliver(data, static_cast<std::size_t>(got))) return e;
            continue;
        }
        // The remaining input is still read and counted as progress, so the entry's whole stored
        // length is checked for early end.
        if (ended) continue; // bytes after the end of the deflate stream: ignored, as other readers do
        z->next_in = const_cast<unsigned char*>(data);
        z->avail_in = static_cast<uInt>(got);
        // The inner loop runs until this input is used up. Each pass empties the output buffer
        // into `deliver`, so input that expands a lot is passed on in several pieces.
        while (z->avail_in > 0 && !ended) {
            z->next_out = output;
            z->avail_out = static_cast<uInt>(outputSize);
            int rc = inflate(z, Z_NO_FLUSH);
            // `Z_BUF_ERROR` only means no progress was possible with the buffers given, so it is
            // not treated as damage.
            if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
                return damagedEntry(name, "its compressed data is invalid");
            std::size_t n = outputSize - z->avail_out;
            if (Error e = deliver(output, n)) return e;
            ended = rc == Z_STREAM_END;
            if (rc == Z_BUF_ERROR && n == 0) break; // needs more input
        }
    }
    // The input is used up but the stream has not ended: the calls below with no input drain any
    // output inflate still holds.
    if (inflating && !ended) {
        // Flush whatever the last input still holds.
        for (;;) {
            z->next_in = nullptr;
            z->avail_in = 0;
            z->next_out = output;
            z->avail_out = static_cast<uInt>(outputSize);
            int rc = inflate(z, Z_SYNC_FLUSH);
            std::size_t n = outputSize - z->avail_out;
            if (Error e = deliver(output, n)) return e;
            if (rc == Z_STREAM_END) {
                ended = true;
                break;
            }
            // No output and no stream end means inflate can do nothing more, so the stream is cut
            // short.
            if (n == 0) break;
        }
        if (!ended) return damagedEntry(name, "its compressed data ends early");
    }
    // Catches data shorter than declared; data longer than declared already failed in `deliver`.
    if (produced != raw.uncompressedSize)
        return damagedEntry(name, "it holds " + std::to_string(produced) + " bytes, not the " +
                                      std::to_string(raw.uncompressedSize) + " its directory declares");
    if (source->aes) {
        unsigned char stored[10], computed[10];
        // The source now stands just past the payload, so the 10 bytes read raw here are the
        // authentication code that follows it.
        if (!source->readRaw(stored, 10)) return damagedEntry(name, "its authentication code is missing");
        source->aes->finalMac(computed);
        // Compared in constant time over all 10 bytes, with no early exit on the first difference.
        if (!platform::crypto::constantTimeEqual(stored, computed, 10))
            return {ErrorCode::BadData,
                    "The entry " + quotedName(name) + " failed its authentication check (damaged data)."};
        // AE-2 entries store no CRC.
        if (raw.aesVersion == 2) return {}; // AE-2 leaves the CRC out on purpose
    }
    if (crc.value() != raw.crc)
        return {ErrorCode::BadData,
                "The entry " + quotedName(name) + " has a CRC error" +
                    (raw.flags & kFlagEncrypted ? " (damaged data or wrong password)." : ".")};
    return {};
}

} // namespace

Error readEntryData(Operation& op, VolumeReader& in, const Directory& dir, const RawEntry& raw,
                    const std::string& name, const DataSink& sink) {
    // The operation is both the progress and cancel control and the source of passwords.
    return readEntry(op, &op, in, dir, raw, name, sink);
}

Error readPlainEntryData(ReadControl& control, VolumeReader& in, const Directory& dir, const RawEntry& raw,
                         const std::string& name, const DataSink& sink) {
    // No operation is passed: no observer is called and encrypted entries are refused.
    return readEntry(control, nullptr, in, dir, raw, name, sink);
}

} // namespace zip
