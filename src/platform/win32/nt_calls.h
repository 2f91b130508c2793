#pragma once
// The Windows backend's shared pieces: the one pair of UTF-8 / UTF-16 helpers
// every Windows call goes through, errors as the suite reports them, and opening
// relative to an open folder handle without following a reparse point (the
// counterpart of openat with O_NOFOLLOW). For the Windows backend only.
#include "platform/file_info.h"

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace platform::win32 {

std::wstring toWide(std::string_view utf8);
std::string fromWide(std::wstring_view wide);

// The portable code for a Windows error (no_such_file_or_directory ...), so
// callers test it as on every system; the system's own text goes in reasonOf.
std::error_code errorCode(DWORD error);
// The system's sentence for an error, without its final full stop.
std::string reasonOf(DWORD error);
// "Cannot <what> <path>: <the system's reason>." with err's code.
Failure systemFailure(const std::string& what, const std::string& path, DWORD err = GetLastError());
// An NTSTATUS as a Windows error code.
DWORD fromStatus(LONG status);

// Access, share and disposition as NtCreateFile takes them.
struct OpenRequest {
    ACCESS_MASK access = FILE_READ_ATTRIBUTES | SYNCHRONIZE;
    ULONG disposition = 1; // FILE_OPEN
    ULONG options = 0;     // FILE_DIRECTORY_FILE, FILE_NON_DIRECTORY_FILE ...
    bool followLink = false;
    ULONG attributes = FILE_ATTRIBUTE_NORMAL;
};

// Opens name (one component) inside the open folder dir; INVALID_HANDLE_VALUE
// with error set when it fails. A reparse point is opened itself unless followLink.
HANDLE openAt(HANDLE dir, std::string_view name, const OpenRequest& request, DWORD& error);

// Details of an open handle; name only decides nothing here (the attributes are real).
std::optional<FileDetails> detailsOf(HANDLE handle, DWORD& error);

// A kind from attribute bits: any reparse point is a link, as the suite treats them.
FileKind kindOf(DWORD attributes);

FileTime fromFiletime(const FILETIME& t);
FileTime fromTicks(LONGLONG ticks);
FILETIME toFiletime(FileTime t);

// Handles kept in the suite's int-sized slots: Windows keeps only the low 32 bits
// of a kernel handle significant, so they survive the trip.
inline int handleToInt(HANDLE h) {
    return h == INVALID_HANDLE_VALUE ? -1 : static_cast<int>(reinterpret_cast<std::intptr_t>(h));
}
inline HANDLE intToHandle(int h) {
    return h < 0 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(h));
}

} // namespace platform::win32
