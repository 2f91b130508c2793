/*
 * Gives the platform File and Directory types their Windows behaviour, each holding an owned
 * native handle stored as an intptr_t, where -1 means no handle. Entries inside a folder are
 * opened relative to the folder's open handle through openAt, after validName has checked that
 * each name is a single component, so later calls reach that same open folder instead of looking
 * its path up again. Every handle that is opened goes through keepRegular or keepFolder, which
 * look at what was actually opened and close it when it is a link, a device or the wrong kind of
 * entry. Errors become a Failure holding an error code and a sentence naming the action and the
 * path. Positioned reads and writes put the handle's position back afterwards, so they can be
 * mixed with the sequential read and write.
 */
#include "platform/file.h"
#include "platform/win32/nt_calls.h"

#include <winioctl.h>
#include <winternl.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>
#include <vector>

namespace platform {

using namespace win32;

namespace {

// Disposition and option values in the form the native open takes: open only an existing entry or
// create only a new one, and demand a folder or demand anything but a folder.
constexpr ULONG kFileOpen = 1, kFileCreate = 2;
constexpr ULONG kDirectoryFile = 0x1, kNonDirectoryFile = 0x40;

// Builds "Cannot <what> <path>: <reason>." with the error code mapped from the Win32 error; for
// example, what "open" and path "a/b.txt" give "Cannot open a/b.txt: " followed by the system's
// reason text.
Failure failure(DWORD err, const std::string& what, const std::string& path) {
    return {errorCode(err), "Cannot " + what + " " + path + ": " + reasonOf(err) + "."};
}

// The default argument reads GetLastError at the call site, so this must be called before any
// other call that could change the last error. It always returns false, so a caller can return its
// result directly.
bool fail(Failure& error, const std::string& what, const std::string& path, DWORD err = GetLastError()) {
    error = failure(err, what, path);
    return false;
}

HANDLE handleOf(std::intptr_t h) {
    return reinterpret_cast<HANDLE>(h);
}

std::intptr_t fromHandle(HANDLE h) {
    // Maps INVALID_HANDLE_VALUE to -1, the value OwnedHandle treats as no handle.
    return h == INVALID_HANDLE_VALUE ? -1 : reinterpret_cast<std::intptr_t>(h);
}

ACCESS_MASK accessFor(OpenMode mode) {
    // Read and ReadNamed get read access only; every other mode also gets write, delete and
    // attribute-writing rights, so that setPermissions and setLastWrite can work on such a handle.
    return mode == OpenMode::Read || mode == OpenMode::ReadNamed
               ? GENERIC_READ
               : GENERIC_READ | GENERIC_WRITE | DELETE | FILE_WRITE_ATTRIBUTES;
}

// Keeps an opened handle only when it is a plain file (not a link, folder or device).
std::intptr_t keepRegular(HANDLE h, const std::string& shown, Failure& error) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h, &info)) {
        fail(error, "open", shown);
        CloseHandle(h);
        return -1;
    }
    // The reparse test comes first, so a link to a folder is reported as a link. GetFileType also
    // refuses pipes and character devices that carry neither the folder nor the device attribute.
    const char* refusal = nullptr;
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        refusal = "it is a symbolic link";
    else if (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE) ||
             GetFileType(h) != FILE_TYPE_DISK)
        refusal = "it is not a regular file";
    // On each refusal the handle is closed here, so a caller that gets -1 owns nothing.
    if (refusal) {
        error = {std::make_error_code(std::errc::invalid_argument),
                 "Cannot open " + shown + ": " + refusal + "."};
        CloseHandle(h);
        return -1;
    }
    return fromHandle(h);
}

// Opens name relative to dir: CreateNew fails if the entry exists, the non-directory option makes
// a folder fail, and only ReadNamed follows a final link. The owner-write bit 0200 of permissions
// chooses between a normal and a read-only attribute, which matters only when the file is created.
std::intptr_t openRegularAt(HANDLE dir, std::string_view name, OpenMode mode, unsigned permissions,
                            const std::string& shown, Failure& error) {
    OpenRequest request;
    request.access = accessFor(mode) | FILE_READ_ATTRIBUTES;
    request.disposition = mode == OpenMode::CreateNew ? kFileCreate : kFileOpen;
    request.options = kNonDirectoryFile;
    request.followLink = mode == OpenMode::ReadNamed;
    request.attributes = (permissions & 0200) ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY;
    DWORD err = 0;
    HANDLE h = openAt(dir, name, request, err);
    if (h == INVALID_HANDLE_VALUE) {
        if (err == ERROR_ACCESS_DENIED && mode != OpenMode::CreateNew) {
            // A folder asked for as a file answers "access denied": say what it is.
            OpenRequest probe;
            DWORD ignored = 0;
            HANDLE p = openAt(dir, name, probe, ignored);
            if (p != INVALID_HANDLE_VALUE) {
                BY_HANDLE_FILE_INFORMATION info{};
                bool folder = GetFileInformationByHandle(p, &info) &&
                              (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
                CloseHandle(p);
                if (folder) {
                    error = {std::make_error_code(std::errc::is_a_directory),
                             "Cannot open " + shown + ": it is not a regular file."};
                    return -1;
                }
            }
        }
        // When the open itself reports ERROR_DIRECTORY, the same is_a_directory message is given
        // without a probe.
        if (err == ERROR_DIRECTORY) {
            error = {std::make_error_code(std::errc::is_a_directory),
                     "Cannot open " + shown + ": it is not a regular file."};
            return -1;
        }
        fail(error, mode == OpenMode::CreateNew ? "create" : "open", shown, err);
        return -1;
    }
    return keepRegular(h, shown, error);
}

// A single name must be non-empty, not "." or "..", and contain no slash, backslash, colon or NUL.
// So "a.txt" passes, while "sub/a.txt", "C:x" and "a:b" are refused.
bool validName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\:") == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

bool refuseName(Failure& error, std::string_view name, const std::string& folder) {
    error = {std::make_error_code(std::errc::invalid_argument),
             "Cannot use the name \"" + std::string(name) + "\" in " + folder + ": it is not a single name."};
    return false;
}

// Opens the entry name of folder for request without following a link; a name
// that is not a single component is refused. INVALID_HANDLE_VALUE with error set.
HANDLE openEntry(const Directory& folder, std::string_view name, const OpenRequest& request, const char* what,
                 Failure& error) {
    if (!validName(name)) {
        refuseName(error, name, folder.path());
        return INVALID_HANDLE_VALUE;
    }
    DWORD err = 0;
    // The name is looked up relative to the folder's own handle; pathOf builds a path only for the
    // error message.
    HANDLE h = openAt(handleOf(folder.nativeHandle()), name, request, err);
    if (h == INVALID_HANDLE_VALUE) error = failure(err, what, folder.pathOf(name));
    return h;
}

// Ten characters, each chosen from the 62 letters and digits; sizeof letters - 1 leaves out the
// terminating NUL. Each thread has its own generator, seeded once from random_device.
std::string randomSuffix() {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static thread_local std::mt19937_64 random(std::random_device{}());
    std::string s;
    for (int i = 0; i < 10; ++i)
        s += letters[random() % (sizeof letters - 1)];
    return s;
}

// The identity is the volume serial number plus the 64-bit file index. For example, index high 1
// and low 5 give inode 0x100000005.
bool identityFromHandle(HANDLE h, FileIdentity& out) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h, &info)) return false;
    out.device = info.dwVolumeSerialNumber;
    out.inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return true;
}

} // namespace

// Closes at most once: handle_ becomes -1 even when CloseHandle fails, so a second release returns
// 0 without closing again. A failed close returns -1.
int OwnedHandle::release() {
    int rc = 0;
    if (handle_ != -1) rc = CloseHandle(handleOf(handle_)) ? 0 : -1;
    handle_ = -1;
    return rc;
}

Result<File> File::open(const std::string& path, OpenMode mode, unsigned permissions) {
    Failure error;
    // Unless the mode is ReadNamed, a final link is opened as itself rather than followed, and
    // keepRegular then refuses it. The read-only attribute applies only to a newly created file.
    DWORD flags = (mode == OpenMode::ReadNamed ? 0 : FILE_FLAG_OPEN_REPARSE_POINT) |
                  ((permissions & 0200) ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY);
    // The share flags let other handles read, write, delete or rename the file while this one is
    // open.
    HANDLE h = CreateFileW(toWide(path).c_str(), accessFor(mode) | FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           mode == OpenMode::CreateNew ? CREATE_NEW : OPEN_EXISTING, flags, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        // The error is saved first because GetFileAttributesW below replaces the last error. That
        // second lookup serves only to turn a failure on a folder into is_a_directory.
        DWORD err = GetLastError();
        DWORD attributes = GetFileAttributesW(toWide(path).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
            mode != OpenMode::CreateNew) {
            return Failure{std::make_error_code(std::errc::is_a_directory),
                           "Cannot open " + path + ": it is not a regular file."};
        }
        return failure(err, mode == OpenMode::CreateNew ? "create" : "open", path);
    }
    // keepRegular has already closed the handle and filled error when it returns -1.
    std::intptr_t kept = keepRegular(h, path, error);
    if (kept < 0) return error;
    return File(kept, path);
}

namespace {

// ReadFile and WriteFile at an offset move a synchronous handle's position, where
// pread and pwrite leave it: the position is put back, so that a patch of bytes
// already written (a local header's sizes) does not send the next write there.
class KeptPosition {
public:
    explicit KeptPosition(HANDLE h) : h_(h) {
        LARGE_INTEGER none{};
        // If the position cannot be read, kept_ stays false and the destructor leaves the position
        // alone.
        kept_ = SetFilePointerEx(h_, none, &at_, FILE_CURRENT) != 0;
    }
    ~KeptPosition() {
        if (kept_) SetFilePointerEx(h_, at_, nullptr, FILE_BEGIN);
    }
    KeptPosition(const KeptPosition&) = delete;
    KeptPosition& operator=(const KeptPosition&) = delete;

private:
    HANDLE h_;
    LARGE_INTEGER at_{};
    bool kept_ = false;
};

// Where a positioned read or write starts.
OVERLAPPED overlappedAt(std::uint64_t offset) {
    OVERLAPPED at{};
    // Splits the offset into 32-bit halves; for example, 0x100000010 gives Offset 0x10 and
    // OffsetHigh 1.
    at.Offset = static_cast<DWORD>(offset & 0xffffffffu);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return at;
}

} // namespace

Result<std::size_t> File::readAt(std::uint64_t offset, void* buffer, std::size_t size) {
    // Reads until size bytes are done or the file ends, in pieces of at most 1 GiB (1u << 30) so
    // each fits a DWORD, each piece starting at offset plus the bytes done so far. It returns
    // fewer bytes than asked at the end of the file, and 0 at once when size is 0.
    KeptPosition kept(handleOf(handle_));
    std::size_t done = 0;
    auto* out = static_cast<char*>(buffer);
    while (done < size) {
        OVERLAPPED at = overlappedAt(offset + done);
        DWORD want = static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 30));
        DWORD got = 0;
        if (!ReadFile(handleOf(handle_), out + done, want, &got, &at)) {
            DWORD err = GetLastError();
            // A positioned read at or past the end of the file fails with ERROR_HANDLE_EOF; this
            // is treated as the end, and the count read so far is returned.
            if (err == ERROR_HANDLE_EOF) break;
            return failure(err, "read", path_);
        }
        if (got == 0) break;
        done += got;
    }
    return done;
}

Status File::readExactAt(std::uint64_t offset, void* buffer, std::size_t size) {
    auto got = readAt(offset, buffer, size);
    if (!got) return got.failure();
    // A read that ends early is an io_error here rather than a short count.
    if (*got != size)
        return Failure{std::make_error_code(std::errc::io_error),
                       "Cannot read " + path_ + ": it ends too early."};
    return {};
}

// Reads from the current position and moves it. A synchronous read at the end of the file succeeds
// with zero bytes, which ends the loop.
Result<std::size_t> File::read(void* buffer, std::size_t size) {
    std::size_t done = 0;
    auto* out = static_cast<char*>(buffer);
    while (done < size) {
        DWORD want = static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 30));
        DWORD got = 0;
        if (!ReadFile(handleOf(handle_), out + done, want, &got, nullptr))
            return failure(GetLastError(), "read", path_);
        if (got == 0) break;
        done += got;
    }
    return done;
}

Status File::writeAt(std::uint64_t offset, const void* data, std::size_t size) {
    // KeptPosition restores the position when the function returns, on failure returns too.
    KeptPosition kept(handleOf(handle_));
    std::size_t done = 0;
    auto* in = static_cast<const char*>(data);
    while (done < size) {
        OVERLAPPED at = overlappedAt(offset + done);
        DWORD want = static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 30));
        DWORD put = 0;
        if (!WriteFile(handleOf(handle_), in + done, want, &put, &at))
            return failure(GetLastError(), "write", path_);
        // Loops until every byte is written, in pieces of at most 1 GiB, each piece going to
        // offset plus the bytes already written.
        done += put;
    }
    return {};
}

// Writes at the current position and moves it past the written bytes, looping in pieces of at most
// 1 GiB.
Status File::write(const void* data, std::size_t size) {
    std::size_t done = 0;
    auto* in = static_cast<const char*>(data);
    while (done < size) {
        DWORD want = static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 30));
        DWORD put = 0;
        if (!WriteFile(handleOf(handle_), in + done, want, &put, nullptr))
            return failure(GetLastError(), "write", path_);
        done += put;
    }
    return {};
}

// Sets the position that read and write use; readAt and writeAt leave it unchanged.
Status File::seek(std::uint64_t offset) {
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(offset);
    if (SetFilePointerEx(handleOf(handle_), to, nullptr, FILE_BEGIN)) return {};
    return failure(GetLastError(), "seek in", path_);
}

// Sets the end of the file to size, which shrinks or extends the file.
Status File::truncate(std::uint64_t size) {
    FILE_END_OF_FILE_INFO info;
    info.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
    if (SetFileInformationByHandle(handleOf(handle_), FileEndOfFileInfo, &info, sizeof info)) return {};
    return failure(GetLastError(), "truncate", path_);
}

Result<std::uint64_t> File::size() const {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(handleOf(handle_), &size)) return failure(GetLastError(), "read the size of", path_);
    return static_cast<std::uint64_t>(size.QuadPart);
}

Result<FileStatus> File::status() const {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handleOf(handle_), &info))
        return failure(GetLastError(), "read the details of", path_);
    FileStatus out;
    out.identity.device = info.dwVolumeSerialNumber;
    out.identity.inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    out.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    out.linkCount = info.nNumberOfLinks;
    // There is no owner here, and the permissions come only from the read-only attribute: 0444
    // when it is set, otherwise 0666, with no execute bits.
    out.owner = 0;
    out.permissions = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
    out.lastWrite = fromFiletime(info.ftLastWriteTime);
    return out;
}

Result<FileIdentity> File::identity() const {
    FileIdentity id;
    if (!identityFromHandle(handleOf(handle_), id))
        return failure(GetLastError(), "read the details of", path_);
    return id;
}

Status File::flush() {
    if (FlushFileBuffers(handleOf(handle_))) return {};
    return failure(GetLastError(), "flush", path_);
}

Result<std::vector<DataRange>> File::dataRanges() const {
    // Asks the file system for its allocated ranges over the file's whole length, 64 entries per
    // call; an empty file returns no ranges without asking.
    auto total = size();
    if (!total) return total.failure();
    std::vector<DataRange> ranges;
    if (*total == 0) return ranges;
    FILE_ALLOCATED_RANGE_BUFFER query;
    query.FileOffset.QuadPart = 0;
    query.Length.QuadPart = static_cast<LONGLONG>(*total);
    std::vector<FILE_ALLOCATED_RANGE_BUFFER> found(64);
    for (;;) {
        DWORD bytes = 0;
        BOOL ok = DeviceIoControl(handleOf(handle_), FSCTL_QUERY_ALLOCATED_RANGES, &query, sizeof query,
                                  found.data(), static_cast<DWORD>(found.size() * sizeof found[0]), &bytes,
                                  nullptr);
        DWORD err = ok ? ERROR_SUCCESS : GetLastError();
        if (!ok && err != ERROR_MORE_DATA) {
            // A file system that cannot tell: all of it is data.
            ranges.assign(1, {0, *total});
            return ranges;
        }
        std::size_t n = bytes / sizeof found[0];
        for (std::size_t i = 0; i < n; ++i)
            ranges.push_back({static_cast<std::uint64_t>(found[i].FileOffset.QuadPart),
                              static_cast<std::uint64_t>(found[i].Length.QuadPart)});
        // ERROR_MORE_DATA means the buffer filled, so the next query starts where the last
        // returned range ends. For example, with size 1000 and a last range of 256 bytes at 512,
        // the next query covers 768 for 232 bytes.
        if (ok || n == 0) break;
        const auto& last = found[n - 1];
        LONGLONG next = last.FileOffset.QuadPart + last.Length.QuadPart;
        query.FileOffset.QuadPart = next;
        query.Length.QuadPart = static_cast<LONGLONG>(*total) - next;
        if (query.Length.QuadPart <= 0) break;
    }
    return ranges;
}

Result<std::uint64_t> File::freeSpace() const {
    wchar_t finalPath[MAX_PATH * 4];
    // Resolves the handle's final path and asks for the free bytes available to the caller on its
    // folder. It fails when the path would need MAX_PATH * 4 characters or more.
    DWORD n = GetFinalPathNameByHandleW(handleOf(handle_), finalPath, MAX_PATH * 4, FILE_NAME_NORMALIZED);
    ULARGE_INTEGER available;
    if (n == 0 || n >= MAX_PATH * 4) return failure(GetLastError(), "find the free space for", path_);
    std::wstring folder(finalPath, n);
    // Keeps everything up to and including the last separator, so "C:\data\a.zip" becomes
    // "C:\data\".
    folder.resize(folder.find_last_of(L"\\/") + 1);
    if (!GetDiskFreeSpaceExW(folder.c_str(), &available, nullptr, nullptr))
        return failure(GetLastError(), "find the free space for", path_);
    return available.QuadPart;
}

Status File::setPermissions(unsigned permissions) {
    // Only the owner-write bit 0200 counts: with it the read-only attribute is cleared, and
    // without it the attribute is set.
    FILE_BASIC_INFO info{};
    if (!GetFileInformationByHandleEx(handleOf(handle_), FileBasicInfo, &info, sizeof info))
        return failure(GetLastError(), "change the attributes of", path_);
    // NORMAL is taken out first because it is valid only on its own, and it is put back if no
    // attribute remains. For example, ARCHIVE with READONLY and permissions 0644 give ARCHIVE.
    DWORD attributes = info.FileAttributes & ~FILE_ATTRIBUTE_NORMAL;
    attributes =
        (permissions & 0200) ? attributes & ~FILE_ATTRIBUTE_READONLY : attributes | FILE_ATTRIBUTE_READONLY;
    info.FileAttributes = attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
    info.CreationTime.QuadPart = info.LastAccessTime.QuadPart = info.LastWriteTime.QuadPart =
        info.ChangeTime.QuadPart = 0; // 0 keeps each time as it is
    if (SetFileInformationByHandle(handleOf(handle_), FileBasicInfo, &info, sizeof info)) return {};
    return failure(GetLastError(), "change the attributes of", path_);
}

Status File::setLastWrite(FileTime time) {
    FILETIME t = toFiletime(time);
    if (SetFileTime(handleOf(handle_), nullptr, nullptr, &t)) return {};
    return failure(GetLastError(), "set the time of", path_);
}

Status File::close() {
    // Closing a File that is already closed succeeds without doing anything.
    if (handle_ == -1) return {};
    if (release() != 0) return failure(GetLastError(), "close", path_);
    return {};
}

namespace {

// Lets a folder handle list its entries, serve as the root for relative opens, and have its
// identity read.
constexpr ACCESS_MASK kFolderAccess =
    FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE;

std::intptr_t keepFolder(HANDLE h, bool refuseLink, const std::string& shown, Failure& error) {
    // The link test comes before the folder test, so when links are refused a link to a folder is
    // reported as a link. The handle is closed on every refusal.
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h, &info)) {
        fail(error, "open", shown);
        CloseHandle(h);
        return -1;
    }
    if (refuseLink && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        error = {std::make_error_code(std::errc::too_many_symbolic_link_levels),
                 "Cannot open " + shown + ": it is a symbolic link."};
        CloseHandle(h);
        return -1;
    }
    if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        error = {std::make_error_code(std::errc::not_a_directory),
                 "Cannot open " + shown + ": it is not a folder."};
        CloseHandle(h);
        return -1;
    }
    return fromHandle(h);
}

} // namespace

Result<Directory> Directory::open(const std::string& path, bool followFinalLink) {
    Failure error;
    // Backup semantics are what let CreateFileW open a folder at all. Without followFinalLink the
    // link itself is opened, and keepFolder refuses it.
    HANDLE h = CreateFileW(toWide(path).c_str(), kFolderAccess,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS | (followFinalLink ? 0 : FILE_FLAG_OPEN_REPARSE_POINT),
                           nullptr);
    if (h == INVALID_HANDLE_VALUE) return failure(GetLastError(), "open", path);
    std::intptr_t kept = keepFolder(h, !followFinalLink, path, error);
    if (kept < 0) return error;
    return Directory(kept, path);
}

// Joins for messages and for the names of new Directory objects: "C:/data" and "a" give
// "C:/data/a", and "C:/data/" with "a" also gives "C:/data/a".
std::string Directory::pathOf(std::string_view name) const {
    if (!path_.empty() && (path_.back() == '/' || path_.back() == '\\')) return path_ + std::string(name);
    return path_ + "/" + std::string(name);
}

Result<Directory> Directory::openFolder(std::string_view name) const {
    OpenRequest request;
    request.access = kFolderAccess;
    request.options = kDirectoryFile;
    Failure error;
    HANDLE h = openEntry(*this, name, request, "open", error);
    if (h == INVALID_HANDLE_VALUE) return error;
    // Passing refuseLink as true means a link entry is refused even when it points to a folder.
    std::intptr_t kept = keepFolder(h, true, pathOf(name), error);
    if (kept < 0) return error;
    return Directory(kept, pathOf(name));
}

Status Directory::makeFolder(std::string_view name, unsigned, bool mayExist) const {
    Failure error;
    if (!validName(name)) {
        refuseName(error, name, path_);
        return error;
    }
    OpenRequest request;
    request.access = kFolderAccess;
    request.disposition = kFileCreate;
    request.options = kDirectoryFile;
    DWORD err = 0;
    HANDLE h = openAt(handleOf(handle_), name, request, err);
    if (h != INVALID_HANDLE_VALUE) {
        CloseHandle(h);
        return {};
    }
    // With mayExist, an existing entry passes only if openFolder can open it as a real folder, so
    // a file or link with that name still fails.
    if (mayExist && (err == ERROR_ALREADY_EXISTS || err == ERROR_FILE_EXISTS)) {
        auto existing = openFolder(name);
        if (!existing) return existing.failure();
        return {};
    }
    return failure(err, "create the folder", pathOf(name));
}

Result<File> Directory::openFile(std::string_view name, OpenMode mode, unsigned permissions) const {
    Failure error;
    if (!validName(name)) {
        refuseName(error, name, path_);
        return error;
    }
    std::string shown = pathOf(name);
    std::intptr_t h = openRegularAt(handleOf(handle_), name, mode, permissions, shown, error);
    if (h < 0) return error;
    return File(h, shown);
}

Result<File> Directory::createTemporary(std::string_view prefix, std::string& name,
                                        unsigned permissions) const {
    // Tries up to 100 names, each the prefix plus ten random characters, created with CreateNew;
    // only a file_exists failure leads to another try. name holds the last name tried, which on
    // success is the created file's name.
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = std::string(prefix) + randomSuffix();
        auto f = openFile(name, OpenMode::CreateNew, permissions);
        if (f) return f;
        if (f.failure().code != std::errc::file_exists) return f.failure();
    }
    return Failure{std::make_error_code(std::errc::file_exists),
                   "Cannot create a temporary file in " + path_ + "."};
}

Status Directory::makeSymlink(std::string_view target, std::string_view name) const {
    Failure error;
    if (!validName(name)) {
        refuseName(error, name, path_);
        return error;
    }
    // The unprivileged flag allows creating the link without administrator rights where the system
    // permits it.
    DWORD flags = SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
    std::wstring wideTarget = toWide(target);
    for (auto& c : wideTarget)
        if (c == L'/') c = L'\\';
    const std::filesystem::path link(toWide(pathOf(name)));
    // A link to a folder must say so, or it cannot be opened as one; a relative
    // target is found from the link's folder, as the system will.
    const std::filesystem::path targetPath(wideTarget);
    // The resolved path is used only to choose the folder flag; the link stores wideTarget as
    // given. A target that does not exist yet gets a file link.
    const std::filesystem::path resolved =
        targetPath.is_absolute() ? targetPath : link.parent_path() / targetPath;
    const DWORD targetAttributes = GetFileAttributesW(resolved.c_str());
    if (targetAttributes != INVALID_FILE_ATTRIBUTES && (targetAttributes & FILE_ATTRIBUTE_DIRECTORY))
        flags |= SYMBOLIC_LINK_FLAG_DIRECTORY;
    if (CreateSymbolicLinkW(link.c_str(), wideTarget.c_str(), flags)) return {};
    return failure(GetLastError(), "create the link", pathOf(name));
}

namespace {
// The reparse data of a symbolic link or junction (as the driver kit declares it).
struct ReparseData {
    // Header of the reparse buffer: tag is the kind of reparse point and length is the size of the
    // data after the first eight bytes.
    ULONG tag;
    USHORT length;
    USHORT reserved;
    // Offsets and lengths are in bytes, counted from the start of the path buffer, which comes
    // after an extra ULONG of flags for a symbolic link.
    USHORT substituteOffset;
    USHORT substituteLength;
    USHORT printOffset;
    USHORT printLength;
    // a symbolic link has ULONG flags here, a junction its path buffer
};
} // namespace

Result<std::string> Directory::readSymlink(std::string_view name) const {
    OpenRequest request;
    request.access = FILE_READ_ATTRIBUTES;
    Failure error;
    // openEntry does not follow the link, so FSCTL_GET_REPARSE_POINT reads the entry's own reparse
    // data.
    HANDLE h = openEntry(*this, name, request, "read the link", error);
    if (h == INVALID_HANDLE_VALUE) return error;
    std::vector<unsigned char> buffer(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
    DWORD bytes = 0;
    BOOL ok = DeviceIoControl(h, FSCTL_GET_REPARSE_POINT, nullptr, 0, buffer.data(),
                              static_cast<DWORD>(buffer.size()), &bytes, nullptr);
    DWORD err = GetLastError();
    CloseHandle(h);
    // Fewer bytes than the 16-byte header are reported as not a reparse point.
    if (!ok || bytes < sizeof(ReparseData))
        return failure(ok ? ERROR_NOT_A_REPARSE_POINT : err, "read the link", pathOf(name));
    ReparseData head;
    std::memcpy(&head, buffer.data(), sizeof head);
    std::size_t pathStart = sizeof head;
    if (head.tag == IO_REPARSE_TAG_SYMLINK)
        pathStart += sizeof(ULONG);
    else if (head.tag != IO_REPARSE_TAG_MOUNT_POINT)
        return Failure{std::make_error_code(std::errc::invalid_argument),
                       "Cannot read the link " + pathOf(name) + ": it is another kind of reparse point."};
    // The print name is preferred, and the substitute name is used when the print name is empty.
    // For example, a symbolic link with printOffset 8 and printLength 10 starts at 16 + 4 + 8 = 28
    // and yields 5 wide characters.
    std::size_t offset = pathStart + (head.printLength ? head.printOffset : head.substituteOffset);
    std::size_t length = head.printLength ? head.printLength : head.substituteLength;
    // Rejects offsets and lengths that reach past the bytes the call returned.
    if (offset + length > bytes)
        return Failure{std::make_error_code(std::errc::invalid_argument),
                       "Cannot read the link " + pathOf(name) + "."};
    std::wstring target(length / sizeof(wchar_t), L'\0');
    std::memcpy(target.data(), buffer.data() + offset, length);
    return fromWide(target);
}

Status Directory::rename(std::string_view from, const Directory& toFolder, std::string_view to,
                         bool replace) const {
    Failure error;
    if (!validName(from)) {
        refuseName(error, from, path_);
        return error;
    }
    if (!validName(to)) {
        refuseName(error, to, toFolder.path_);
        return error;
    }
    OpenRequest request;
    // The source is opened without following a link, so a link is renamed itself rather than its
    // target.
    request.access = DELETE | FILE_READ_ATTRIBUTES;
    DWORD err = 0;
    HANDLE h = openAt(handleOf(handle_), from, request, err);
    if (h == INVALID_HANDLE_VALUE) return failure(err, "rename", pathOf(from));
    std::wstring wideTo = toWide(to);
    // The native call: it names the target relative to the target folder's handle,
    // where SetFileInformationByHandle would read the name as a path of its own.
    std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + wideTo.size() * sizeof(wchar_t));
    // The buffer holds the header plus the name's bytes; FileNameLength is in bytes, and the name
    // needs no terminating NUL.
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->ReplaceIfExists = replace ? TRUE : FALSE;
    info->RootDirectory = handleOf(toFolder.handle_);
    info->FileNameLength = static_cast<DWORD>(wideTo.size() * sizeof(wchar_t));
    std::memcpy(info->FileName, wideTo.data(), info->FileNameLength);
    IO_STATUS_BLOCK io{};
    LONG status =
        NtSetInformationFile(h, &io, info, static_cast<ULONG>(buffer.size()), FileRenameInformation);
    // A non-negative status is success; fromStatus turns a failing status into a Win32 error for
    // the message.
    bool ok = status >= 0;
    err = ok ? ERROR_SUCCESS : fromStatus(status);
    CloseHandle(h);
    if (ok) return {};
    if (!replace && err == ERROR_ACCESS_DENIED) {
        // Windows says "access denied" for an existing target as often as "exists".
        OpenRequest probe;
        DWORD ignored = 0;
        // If the target opens, the error becomes ERROR_ALREADY_EXISTS; otherwise access denied
        // stands.
        HANDLE p = openAt(handleOf(toFolder.handle_), to, probe, ignored);
        if (p != INVALID_HANDLE_VALUE) {
            CloseHandle(p);
            err = ERROR_ALREADY_EXISTS;
        }
    }
    return failure(err, "rename", pathOf(from) + " to " + toFolder.pathOf(to));
}

namespace {

// Marks an open entry for deletion; a read-only file is made writable first, as
// unlink on POSIX does not care for the file's own write bit.
bool deleteOpened(HANDLE h, DWORD& err) {
    // Deletion is first tried as is. On access denied for a read-only entry, the attribute is
    // cleared and deletion is tried again; zero times keep the entry's timestamps as they are.
    FILE_DISPOSITION_INFO disposition{TRUE};
    if (SetFileInformationByHandle(h, FileDispositionInfo, &disposition, sizeof disposition)) return true;
    err = GetLastError();
    FILE_BASIC_INFO basic{};
    if (err == ERROR_ACCESS_DENIED && GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic) &&
        (basic.FileAttributes & FILE_ATTRIBUTE_READONLY)) {
        basic.FileAttributes &= ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
        if (!basic.FileAttributes) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
        basic.CreationTime.QuadPart = basic.LastAccessTime.QuadPart = basic.LastWriteTime.QuadPart =
            basic.ChangeTime.QuadPart = 0;
        if (SetFileInformationByHandle(h, FileBasicInfo, &basic, sizeof basic) &&
            SetFileInformationByHandle(h, FileDispositionInfo, &disposition, sizeof disposition))
            return true;
        err = GetLastError();
    }
    return false;
}

// Deletes the entry name of folder: a file or link (never a folder), or an
// empty folder (never a link). What it is, is judged on the open handle.
Status deleteEntry(const Directory& folder, std::string_view name, bool isFolder) {
    OpenRequest request;
    // Writing attributes is asked for so that deleteOpened can clear a read-only attribute.
    request.access = DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES;
    if (isFolder) request.options = kDirectoryFile;
    const char* what = isFolder ? "delete the folder" : "delete";
    Failure error;
    HANDLE h = openEntry(folder, name, request, what, error);
    if (h == INVALID_HANDLE_VALUE) return error;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = GetFileInformationByHandle(h, &info);
    const bool link = known && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
    const bool directory = known && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !link;
    // A folder request refuses a link, and a file request refuses a real folder; a link to a
    // folder counts as a link and is deleted. If the attributes cannot be read, neither refusal
    // applies.
    if (isFolder ? link : directory) {
        CloseHandle(h);
        return Failure{
            std::make_error_code(isFolder ? std::errc::not_a_directory : std::errc::is_a_directory),
            std::string("Cannot ") + what + " " + folder.pathOf(name) +
                (isFolder ? ": it is a symbolic link." : ": it is a folder.")};
    }
    DWORD err = 0;
    bool ok = deleteOpened(h, err);
    CloseHandle(h);
    // The entry marked for deletion goes when its last handle is closed, which is why the handle
    // is closed before success is reported.
    if (ok) return {};
    return failure(err, what, folder.pathOf(name));
}

} // namespace

Status Directory::removeFile(std::string_view name) const {
    return deleteEntry(*this, name, false);
}

Status Directory::removeFolder(std::string_view name) const {
    return deleteEntry(*this, name, true);
}

Result<FileDetails> Directory::details(std::string_view name) const {
    OpenRequest request;
    Failure error;
    HANDLE h = openEntry(*this, name, request, "read the details of", error);
    if (h == INVALID_HANDLE_VALUE) return error;
    DWORD err = 0;
    // The details are read from a handle that did not follow a link, so they describe the link
    // itself.
    auto d = detailsOf(h, err);
    CloseHandle(h);
    if (!d) return failure(err, "read the details of", pathOf(name));
    return *d;
}

Result<FileIdentity> Directory::identity() const {
    FileIdentity id;
    if (!identityFromHandle(handleOf(handle_), id))
        return failure(GetLastError(), "read the details of", path_);
    return id;
}

Status Directory::setLastWrite(std::string_view name, FileTime time) const {
    OpenRequest request;
    request.access = FILE_WRITE_ATTRIBUTES;
    Failure error;
    HANDLE h = openEntry(*this, name, request, "set the time of", error);
    if (h == INVALID_HANDLE_VALUE) return error;
    FILETIME t = toFiletime(time);
    // Only the last-write time is set; the null arguments leave the creation and access times
    // unchanged. A link gets its own time, not its target's.
    bool ok = SetFileTime(h, nullptr, nullptr, &t);
    DWORD err = GetLastError();
    CloseHandle(h);
    if (ok) return {};
    return failure(err, "set the time of", pathOf(name));
}

Status Directory::flush() const {
    // NTFS journals its folder changes; a folder handle cannot be flushed here.
    return {};
}

Result<FileIdentity> identityOf(const std::string& path, bool followLinks) {
    // followLinks chooses between the link itself and its target, and backup semantics let a
    // folder be opened too.
    HANDLE h =
        CreateFileW(toWide(path).c_str(), FILE_READ_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr);
    if (h == INVALID_HANDLE_VALUE) return failure(GetLastError(), "read the details of", path);
    FileIdentity id;
    bool ok = identityFromHandle(h, id);
    // The error is saved before CloseHandle, which could replace it.
    DWORD err = GetLastError();
    CloseHandle(h);
    if (!ok) return failure(err, "read the details of", path);
    return id;
}

} // namespace platform
