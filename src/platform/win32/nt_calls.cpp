/*
 * Holds the Windows backend's shared helpers. They convert between UTF-8 and UTF-16, turn Windows
 * error numbers into portable error codes and readable sentences, and open a file relative to an
 * open folder handle through NtCreateFile. They also build FileDetails from a handle and move
 * times between FILETIME ticks and FileTime. `systemFailure` combines `errorCode` and `reasonOf`
 * into one message, and `detailsOf` relies on `kindOf` and `fromFiletime`.
 */
#include "platform/win32/nt_calls.h"

#include <winternl.h>

#include <cerrno>

namespace platform::win32 {

std::wstring toWide(std::string_view utf8) {
    if (utf8.empty()) return {};
    // The first call, with no buffer, returns the length needed, and the second call fills a
    // string of exactly that size.
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

std::string fromWide(std::wstring_view wide) {
    if (wide.empty()) return {};
    int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr,
                                nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr,
                        nullptr);
    return out;
}

std::error_code errorCode(DWORD error) {
    // Any error not listed below is reported as EIO.
    int code = EIO;
    switch (error) {
    case ERROR_SUCCESS:
        // Success maps to an empty error_code, which tests false.
        return {};
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
        code = ENOENT;
        break;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_PRIVILEGE_NOT_HELD:
        code = EACCES;
        break;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_BUSY:
        code = EBUSY;
        break;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        code = EEXIST;
        break;
    case ERROR_DIR_NOT_EMPTY:
        code = ENOTEMPTY;
        break;
    case ERROR_NOT_SAME_DEVICE:
        code = EXDEV;
        break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        code = ENOSPC;
        break;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_PARAMETER:
        code = EINVAL;
        break;
    case ERROR_DIRECTORY:
        code = ENOTDIR;
        break;
    case ERROR_CANT_RESOLVE_FILENAME:
        code = ELOOP;
        break;
    case ERROR_FILENAME_EXCED_RANGE:
        code = ENAMETOOLONG;
        break;
    case ERROR_NOT_SUPPORTED:
    case ERROR_CALL_NOT_IMPLEMENTED:
        code = ENOSYS;
        break;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        code = ENOMEM;
        break;
    default:
        break;
    }
    return std::error_code(code, std::generic_category());
}

std::string reasonOf(DWORD error) {
    wchar_t* buffer = nullptr;
    DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                 FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    // With ALLOCATE_BUFFER the system allocates the text, so it is freed with LocalFree
    // afterwards.
    std::string text = n ? fromWide(std::wstring_view(buffer, n)) : std::string();
    if (buffer) LocalFree(buffer);
    // System messages end in ". " and a line break, and these are stripped to match the "without
    // its final full stop" rule.
    while (!text.empty() &&
           (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    // If the system has no text for the error, the number is used, for example "system error
    // 1234".
    if (text.empty()) text = "system error " + std::to_string(error);
    return text;
}

DWORD fromStatus(LONG status) {
    return RtlNtStatusToDosError(status);
}

HANDLE openAt(HANDLE dir, std::string_view name, const OpenRequest& request, DWORD& error) {
    std::wstring wide = toWide(name);
    UNICODE_STRING objectName;
    objectName.Buffer = wide.data();
    // UNICODE_STRING lengths count bytes, not characters: "a.txt" gives 10.
    objectName.Length = static_cast<USHORT>(wide.size() * sizeof(wchar_t));
    objectName.MaximumLength = objectName.Length;
    OBJECT_ATTRIBUTES attributes;
    // A relative name inside `dir`, matched without regard to case.
    InitializeObjectAttributes(&attributes, &objectName, OBJ_CASE_INSENSITIVE, dir, nullptr);
    IO_STATUS_BLOCK io{};
    HANDLE handle = nullptr;
    constexpr ULONG kOpenReparsePoint = 0x00200000;
    constexpr ULONG kSynchronousIo = 0x00000020;
    // Synchronous I/O is always requested, and a reparse point is opened itself unless the request
    // asks to follow it.
    ULONG options = request.options | kSynchronousIo | (request.followLink ? 0 : kOpenReparsePoint);
    // Synchronous I/O requires SYNCHRONIZE access. All three share flags are passed so this open
    // does not block others from reading, writing or deleting the file.
    NTSTATUS status = NtCreateFile(&handle, request.access | SYNCHRONIZE, &attributes, &io, nullptr,
                                   request.attributes, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   request.disposition, options, nullptr, 0);
    // Negative NTSTATUS values are errors; success and informational values are zero or positive.
    if (status < 0) {
        error = fromStatus(status);
        return INVALID_HANDLE_VALUE;
    }
    error = ERROR_SUCCESS;
    return handle;
}

FileKind kindOf(DWORD attributes) {
    // The reparse bit is tested before the directory bit, so a directory that is a reparse point
    // reports Symlink.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return FileKind::Symlink;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return FileKind::Directory;
    if (attributes & FILE_ATTRIBUTE_DEVICE) return FileKind::CharDevice;
    return FileKind::Regular;
}

FileTime fromTicks(LONGLONG ticks) {
    // 100 ns ticks since 1601 to the system clock.
    constexpr LONGLONG kEpoch = 116444736000000000LL;
    return FileTime(std::chrono::duration_cast<FileTime::duration>(
        std::chrono::duration<LONGLONG, std::ratio<1, 10000000>>(ticks - kEpoch)));
}

FileTime fromFiletime(const FILETIME& t) {
    // Joins the two 32-bit halves into one 64-bit tick count.
    return fromTicks(
        static_cast<LONGLONG>((static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime));
}

FILETIME toFiletime(FileTime t) {
    constexpr LONGLONG kEpoch = 116444736000000000LL;
    auto ticks = std::chrono::duration_cast<std::chrono::duration<LONGLONG, std::ratio<1, 10000000>>>(
                     t.time_since_epoch())
                     .count() +
                 kEpoch;
    FILETIME out;
    // Splits the tick count back into the low and high 32-bit halves, the reverse of
    // `fromFiletime`.
    out.dwLowDateTime = static_cast<DWORD>(static_cast<ULONGLONG>(ticks) & 0xffffffffu);
    out.dwHighDateTime = static_cast<DWORD>(static_cast<ULONGLONG>(ticks) >> 32);
    return out;
}

std::optional<FileDetails> detailsOf(HANDLE handle, DWORD& error) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info)) {
        error = GetLastError();
        return std::nullopt;
    }
    FileDetails d;
    d.kind = kindOf(info.dwFileAttributes);
    d.attributes = info.dwFileAttributes;
    // A file with no attribute bits is reported as Normal, so `attributes` is never zero.
    if (d.attributes == 0) d.attributes = attr::Normal;
    // Only regular files report a size; directories, links and devices report 0.
    d.size = d.kind == FileKind::Regular
                 ? (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow
                 : 0;
    d.lastWrite = fromFiletime(info.ftLastWriteTime);
    d.lastAccess = fromFiletime(info.ftLastAccessTime);
    d.creation = fromFiletime(info.ftCreationTime);
    // This information has no separate change time, so the last write time stands in for it.
    d.change = d.lastWrite;
    d.device = info.dwVolumeSerialNumber;
    d.inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    d.owner = 0; // Windows owners are SIDs: not read
    d.links = info.nNumberOfLinks;
    d.valid = field::Basic | field::Creation;
    FILE_STANDARD_INFO standard{};
    // If the standard information cannot be read, the allocated size falls back to the logical
    // size.
    d.allocated = GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard)
                      ? static_cast<std::uint64_t>(standard.AllocationSize.QuadPart)
                      : d.size;
    error = ERROR_SUCCESS;
    return d;
}

Failure systemFailure(const std::string& what, const std::string& path, DWORD err) {
    // For example, ("open", "C:\x", ERROR_FILE_NOT_FOUND) gives ENOENT with "Cannot open C:\x: "
    // followed by the system's reason and a final ".".
    return {errorCode(err), "Cannot " + what + " " + path + ": " + reasonOf(err) + "."};
}

} // namespace platform::win32
