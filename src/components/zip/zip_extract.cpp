// Extract, test and extract-to-memory. Nothing an archive holds may land
// outside the target folder: names are checked, folders on the way are checked
// after links are resolved, and links are only made when they point inside.
#include "components/zip/zip_ops.h"
#include "platform/paths.h"
#include "platform/time_convert.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zip {

namespace {

std::string systemText(int err) {
    return std::error_code(err, std::generic_category()).message();
}

// An extracted file: written to a temporary name beside the target and renamed
// over it only when complete. Not synced: the old file, if any, stays until the
// rename, and syncing each of thousands of files would cost more than the
// guarantee is worth for a copy the archive still holds.
class OutputFile {
public:
    explicit OutputFile(std::string target) : target_(std::move(target)) {}
    ~OutputFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!temp_.empty()) ::unlink(temp_.c_str());
    }
    bool open() {
        std::string folder = platform::folderPart(target_);
        temp_ = folder + ".orvzip-" + platform::fileNamePart(target_).substr(0, 100) + "-XXXXXX";
        fd_ = mkostemp(temp_.data(), O_CLOEXEC);
        if (fd_ < 0) temp_.clear();
        return fd_ >= 0;
    }
    bool write(const char* data, std::size_t n) {
        while (n > 0) {
            ssize_t w = ::write(fd_, data, n);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return false;
            data += w;
            n -= static_cast<std::size_t>(w);
        }
        return true;
    }
    bool commit(mode_t mode, const timespec& mtime) {
        fchmod(fd_, mode);
        timespec times[2] = {{0, UTIME_OMIT}, mtime};
        futimens(fd_, times);
        bool ok = ::close(fd_) == 0;
        fd_ = -1;
        if (ok && ::rename(temp_.c_str(), target_.c_str()) == 0) {
            temp_.clear();
            return true;
        }
        return false;
    }

private:
    std::string target_;
    std::string temp_;
    int fd_ = -1;
};

bool insideFolder(const std::string& path, const std::string& folder) {
    return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                              (folder.back() == '/' || path[folder.size()] == '/'));
}

std::string realPath(const std::string& path) {
    char buffer[PATH_MAX];
    return ::realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

// Creates base/rel folder by folder; refuses a folder that resolves outside base.
Error makeFolders(const std::string& base, const std::string& baseReal, const std::string& rel,
                  const std::string& entry) {
    std::string path = platform::withoutTrailingSeparator(base);
    std::size_t start = 0;
    while (start < rel.size()) {
        std::size_t slash = rel.find('/', start);
        if (slash == std::string::npos) slash = rel.size();
        path += '/';
        path.append(rel, start, slash - start);
        start = slash + 1;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) {
            if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST)
                return {ErrorCode::WriteFailed,
                        "Cannot create the folder " + path + ": " + systemText(errno) + "."};
            continue;
        }
        if (S_ISLNK(st.st_mode)) {
            std::string real = realPath(path);
            struct stat target {};
            if (real.empty() || !insideFolder(real, baseReal) || ::stat(real.c_str(), &target) != 0 ||
                !S_ISDIR(target.st_mode))
                return {ErrorCode::UnsafeName, "Refused the entry \"" + entry + "\": the folder " + path +
                                                   " is a link that leads outside the target folder."};
        } else if (!S_ISDIR(st.st_mode)) {
            return {ErrorCode::WriteFailed,
                    "Cannot create the folder " + path + ": a file of that name exists."};
        }
    }
    return {};
}

// True when a link at folderRel (relative to the target) pointing to target stays inside.
bool linkStaysInside(const std::string& folderRel, const std::string& target) {
    if (target.empty() || target[0] == '/' || target.find('\0') != std::string::npos ||
        (target.size() >= 2 && target[1] == ':'))
        return false;
    std::vector<std::string> parts;
    auto walk = [&](const std::string& path) {
        std::size_t start = 0;
        while (start <= path.size()) {
            std::size_t slash = path.find_first_of("/\\", start);
            if (slash == std::string::npos) slash = path.size();
            std::string part = path.substr(start, slash - start);
            start = slash + 1;
            if (part.empty() || part == ".") continue;
            if (part == "..") {
                if (parts.empty()) return false;
                parts.pop_back();
            } else {
                parts.push_back(part);
            }
        }
        return true;
    };
    return walk(folderRel) && walk(target);
}

timespec entryTime(const RawEntry& raw) {
    // The Unix timestamp extra field (0x5455) is exact and in UTC; prefer it.
    ByteReader r(raw.extra);
    while (r.has(4)) {
        std::uint16_t id = r.u16(), len = r.u16();
        std::string_view body = r.bytes(len);
        if (id == 0x5455 && len >= 5 && (body[0] & 1)) {
            ByteReader b(body.substr(1));
            return {static_cast<std::int32_t>(b.u32()), 0};
        }
    }
    auto t = platform::fromDosDateTime(raw.dosTime);
    if (!t) return {0, UTIME_OMIT};
    auto secs = std::chrono::duration_cast<std::chrono::seconds>(t->time_since_epoch()).count();
    return {static_cast<time_t>(secs), 0};
}

mode_t fileMode(const ZipEntry& e) {
    mode_t mask = ::umask(0);
    ::umask(mask);
    std::uint32_t unix = e.unixMode();
    mode_t mode = unix ? (unix & 0777) : 0666;
    if (!unix && (e.ExtFileAttrib & 0x01)) mode &= ~0222u; // DOS read-only
    return mode & ~mask;
}

} // namespace

Error ZipMaster::Extract() {
    Operation op(*this);
    if (op.refused()) return op.busyError();
    VolumeReader in;
    if (Error e = openArchive(*this, in)) return e;
    const bool testOnly = extrOptions & ExtrTest;
    std::vector<std::size_t> chosen;
    std::uint64_t totalSize = 0;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        bool wanted = fSpecArgs.empty();
        for (const auto& mask : fSpecArgs)
            wanted = wanted || matchesMask(entries_[i].FileName, mask);
        if (wanted) {
            chosen.push_back(i);
            totalSize += directory_->raw[i].compressedSize;
        }
    }
    if (chosen.empty())
        return {ErrorCode::NothingToDo, "No entry of " + fileName_ + " matches the names given."};

    std::string base, baseReal;
    if (!testOnly) {
        base = extrBaseDir.empty() ? std::string(".") : platform::withoutTrailingSeparator(extrBaseDir);
        struct stat st {};
        if (::stat(base.c_str(), &st) != 0) {
            if (!(extrOptions & ExtrForceDirs))
                return {ErrorCode::NotFound, "The target folder " + base + " does not exist."};
            std::error_code ec;
            std::filesystem::create_directories(base, ec);
            if (ec)
                return {ErrorCode::WriteFailed,
                        "Cannot create the target folder " + base + ": " + ec.message() + "."};
        }
        baseReal = realPath(base);
        if (baseReal.empty()) return {ErrorCode::NotFound, "The target folder " + base + " cannot be used."};
    }

    op.totals(static_cast<int>(chosen.size()), totalSize);
    int failures = 0;
    Error firstFailure;
    auto fail = [&](Error e) {
        op.message(e);
        if (!failures++) firstFailure = e;
    };
    int number = 0;
    for (std::size_t index : chosen) {
        if (op.cancelled()) {
            op.endBatch();
            return op.cancelError();
        }
        const ZipEntry& entry = entries_[index];
        const RawEntry& raw = directory_->raw[index];
        op.newItem(entry.FileName, raw.compressedSize, ++number);
        if (testOnly) {
            if (entry.isFolder()) {
                ++successCount_;
                continue;
            }
            Error e = readEntryData(op, in, *directory_, raw, entry.FileName, nullptr);
            if (e.code == ErrorCode::Cancelled) {
                op.endBatch();
                return e;
            }
            if (e)
                fail(e);
            else
                ++successCount_;
            continue;
        }

        std::string rel = safeRelativePath(entry.FileName);
        if (rel.empty()) {
            fail({ErrorCode::UnsafeName, "Refused the entry \"" + entry.FileName +
                                             "\": its name would place it outside the target folder."});
            continue;
        }
        if (!(extrOptions & ExtrDirNames)) {
            if (entry.isFolder()) {
                ++successCount_;
                continue;
            }
            rel = platform::fileNamePart(rel);
        }
        std::string folderRel = platform::withoutTrailingSeparator(platform::folderPart(rel));
        if (entry.isFolder()) folderRel = rel;
        if (Error e = makeFolders(base, baseReal, folderRel, entry.FileName)) {
            fail(e);
            continue;
        }
        if (entry.isFolder()) {
            ++successCount_;
            continue;
        }
        std::string target = base + "/" + rel;

        struct stat existing {};
        bool exists = ::lstat(target.c_str(), &existing) == 0;
        if (exists && S_ISDIR(existing.st_mode)) {
            fail({ErrorCode::WriteFailed,
                  "Cannot extract \"" + entry.FileName + "\": a folder " + target + " exists."});
            continue;
        }
        if (!exists && (extrOptions & ExtrFreshen)) continue;
        if (exists) {
            timespec when = entryTime(raw);
            bool newer = when.tv_nsec != UTIME_OMIT && when.tv_sec > existing.st_mtim.tv_sec + 1;
            bool updating = extrOptions & (ExtrUpdate | ExtrFreshen);
            if (updating && !newer) continue;
            bool overwrite = (extrOptions & ExtrOverWrite) || updating;
            if (!unattended && observer_) overwrite = observer_->extractOverwrite(target, newer, overwrite);
            if (!overwrite) continue;
        }

        if (entry.isSymlink()) {
            std::string link;
            if (raw.uncompressedSize > 4096) {
                fail({ErrorCode::Damaged,
                      "The link entry \"" + entry.FileName + "\" is damaged: it is too long."});
                continue;
            }
            Error e =
                readEntryData(op, in, *directory_, raw, entry.FileName, [&](const char* d, std::size_t n) {
                    link.append(d, n);
                    return true;
                });
            if (!e && !linkStaysInside(folderRel, link))
                e = {ErrorCode::UnsafeName, "Refused the entry \"" + entry.FileName + "\": it is a link to " +
                                                link + ", outside the target folder."};
            if (!e) {
                std::string temp = target + ".orvzip-link";
                ::unlink(temp.c_str());
                if (::symlink(link.c_str(), temp.c_str()) != 0 ||
                    ::rename(temp.c_str(), target.c_str()) != 0) {
                    ::unlink(temp.c_str());
                    e = {ErrorCode::WriteFailed,
                         "Cannot create the link " + target + ": " + systemText(errno) + "."};
                }
            }
            if (e.code == ErrorCode::Cancelled) return e;
            if (e)
                fail(e);
            else
                ++successCount_;
            continue;
        }

        OutputFile out(target);
        if (!out.open()) {
            fail({ErrorCode::WriteFailed, "Cannot write " + target + ": " + systemText(errno) + "."});
            continue;
        }
        int writeErrno = 0;
        Error e = readEntryData(op, in, *directory_, raw, entry.FileName, [&](const char* d, std::size_t n) {
            if (out.write(d, n)) return true;
            writeErrno = errno;
            return false;
        });
        if (e.code == ErrorCode::WriteFailed)
            e.message = "Cannot write " + target + ": " + systemText(writeErrno) + ".";
        if (!e && !out.commit(fileMode(entry), entryTime(raw)))
            e = {ErrorCode::WriteFailed, "Cannot write " + target + ": " + systemText(errno) + "."};
        if (e.code == ErrorCode::Cancelled) {
            op.endBatch();
            return e;
        }
        if (e)
            fail(e);
        else
            ++successCount_;
    }
    op.endBatch();
    if (failures == 1) return firstFailure;
    if (failures > 1)
        return {ErrorCode::PartlyFailed, std::to_string(failures) + " of " + std::to_string(chosen.size()) +
                                             " entries failed; the first: " + firstFailure.message};
    return {};
}

Error ZipMaster::ExtractFileToMemory(const std::string& entryName, std::string& out) {
    out.clear();
    Operation op(*this);
    if (op.refused()) return op.busyError();
    VolumeReader in;
    if (Error e = openArchive(*this, in)) return e;
    std::string wanted = entryName;
    auto b = wanted.find_first_not_of(' '), e = wanted.find_last_not_of(' ');
    wanted = b == std::string::npos ? std::string() : wanted.substr(b, e - b + 1);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const ZipEntry& entry = entries_[i];
        if (wanted.find_first_of("*?") != std::string::npos || !matchesMask(entry.FileName, wanted)) continue;
        if (entry.isFolder()) return {ErrorCode::NotFound, "\"" + wanted + "\" is a folder entry."};
        const RawEntry& raw = directory_->raw[i];
        // Memory is only promised up to a sane size; the reader also stops at the declared size.
        if (raw.uncompressedSize > (std::uint64_t(1) << 31))
            return {ErrorCode::Unsupported,
                    "The entry \"" + entry.FileName + "\" is too large to open in memory."};
        out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(raw.uncompressedSize, 64u << 20)));
        op.totals(1, raw.compressedSize);
        op.newItem(entry.FileName, raw.compressedSize, 1);
        Error error =
            readEntryData(op, in, *directory_, raw, entry.FileName, [&](const char* d, std::size_t n) {
                out.append(d, n);
                return true;
            });
        op.endBatch();
        if (error)
            out.clear();
        else
            successCount_ = 1;
        return error;
    }
    return {ErrorCode::NotFound, "The archive " + fileName_ + " holds no entry \"" + wanted + "\"."};
}

} // namespace zip
