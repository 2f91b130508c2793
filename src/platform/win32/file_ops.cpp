/*
 * Deletes, trashes, empties, moves and creates files and folders on Windows. Permanent deletion
 * opens the parent as a Directory and recurses through removeTreeIn. Each folder is listed through
 * its own open handle, and its children are removed by name relative to that handle before the
 * folder itself goes. Moving to the Recycle Bin goes through the shell by absolute path. trashIn
 * first resolves the held folder's final path and checks that this path still has the folder's
 * identity before the shell acts on it. Failures carry the path shown to the person and a sentence
 * built from the system's reason.
 */
#include "platform/file_ops.h"
#include "platform/file_ops_backend.h"
#include "platform/paths.h"
#include "platform/win32/nt_calls.h"
#include "platform/win32/tree_ops.h"

#include <shellapi.h>

#include <algorithm>
#include <filesystem>
#include <optional>

namespace platform {

namespace fs = std::filesystem;
using namespace win32;

namespace {

// Message form: the path, what was tried, then the system's reason and a full stop.
Failure fail(const std::string& path, const std::string& what, DWORD err) {
    return {errorCode(err), path + " " + what + ": " + reasonOf(err) + ".", path};
}

// For refusals decided here: a portable error code and a fixed reason, with no system error.
Failure refuse(const std::string& path, std::errc code, const std::string& why) {
    return {std::make_error_code(code), path + " " + why + ".", path};
}

std::wstring backslashed(std::wstring path) {
    std::replace(path.begin(), path.end(), L'/', L'\\');
    return path;
}

// The shell's delete of one absolute path; true when it reports no failure and no abort.
bool shellDeleteOne(const std::wstring& absolute, bool allowUndo, DWORD& code) {
    std::wstring from = backslashed(absolute);
    // SHFileOperationW reads pFrom as a list of names, so one extra NUL after the string's own
    // terminator ends it.
    from.push_back(L'\0'); // the list ends with two NULs
    SHFILEOPSTRUCTW op{};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    // Undo sends the item to the Recycle Bin. The remaining flags suppress confirmation, progress
    // and error dialogs, so the call does not wait on a person.
    op.fFlags = static_cast<FILEOP_FLAGS>((allowUndo ? FOF_ALLOWUNDO : 0) | FOF_NOCONFIRMATION | FOF_SILENT |
                                          FOF_NOERRORUI | FOF_NOCONFIRMMKDIR);
    int rc = SHFileOperationW(&op);
    code = static_cast<DWORD>(rc);
    // A zero return alone is not taken as success: fAnyOperationsAborted must also be false.
    return rc == 0 && !op.fAnyOperationsAborted;
}

// Opens the folder that holds item (following links on the way, as the person named it).
Status openParent(const std::string& item, Directory& parent, std::string& name) {
    // The trailing separator is dropped first, so "dir/" gives the name "dir" rather than an empty
    // name.
    std::string clean = withoutTrailingSeparator(item);
    name = fileNamePart(clean);
    // A bare name such as "a.txt" has no folder part, so the current folder "." is opened.
    std::string folder =
        folderPart(clean).empty() ? std::string(".") : withoutTrailingSeparator(folderPart(clean));
    // An empty name, "." or ".." cannot be removed by name from a parent, so they are refused.
    if (name.empty() || name == "." || name == "..")
        return refuse(item, std::errc::invalid_argument, "does not name a file or folder");
    auto opened = Directory::open(folder, true);
    if (!opened)
        return Failure{opened.failure().code, item + " cannot be reached: " + opened.failure().message, item};
    parent = std::move(*opened);
    return {};
}

} // namespace

// On failure it sets error and returns an empty string. Callers test for empty.
std::string win32::finalPathOf(const std::string& folder, Failure& error) {
    HANDLE h = CreateFileW(toWide(folder).c_str(), FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        DWORD err = GetLastError();
        error = {errorCode(err), reasonOf(err)};
        return {};
    }
    // 32768 wide characters fits an extended-length path. A result of n >= the buffer size is
    // treated as failure.
    std::wstring buffer(32768, L'\0');
    DWORD n =
        GetFinalPathNameByHandleW(h, buffer.data(), static_cast<DWORD>(buffer.size()), FILE_NAME_NORMALIZED);
    // Read before CloseHandle, which could overwrite the last error.
    DWORD err = GetLastError();
    CloseHandle(h);
    if (n == 0 || n >= buffer.size()) {
        error = {errorCode(err), reasonOf(err)};
        return {};
    }
    buffer.resize(n);
    // "\\?\C:\x" to "C:\x"; "\\?\UNC\server\share" to "\\server\share".
    if (buffer.rfind(L"\\\\?\\UNC\\", 0) == 0)
        buffer = L"\\" + buffer.substr(7);
    else if (buffer.rfind(L"\\\\?\\", 0) == 0)
        buffer = buffer.substr(4);
    return fromWide(buffer);
}

// The first call uses the restart class, so listing begins at the first entry even on a handle
// that was listed before. Later calls continue from there. ERROR_NO_MORE_FILES ends the loop as
// success.
bool win32::listOpenFolder(const Directory& folder, std::vector<ListedEntry>& out, Failure& error) {
    std::vector<unsigned char> buffer(64 * 1024);
    auto handle = reinterpret_cast<HANDLE>(folder.nativeHandle());
    FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
    for (;;) {
        if (!GetFileInformationByHandleEx(handle, kind, buffer.data(), static_cast<DWORD>(buffer.size()))) {
            DWORD err = GetLastError();
            if (err == ERROR_NO_MORE_FILES) return true;
            error = {errorCode(err), "Cannot list " + folder.path() + ": " + reasonOf(err) + "."};
            return false;
        }
        kind = FileIdBothDirectoryInfo;
        for (std::size_t at = 0;;) {
            // Records in the 64 KiB buffer are chained by NextEntryOffset, which is zero on the
            // last one. Names are not NUL-terminated, so FileNameLength (in bytes) gives the
            // length.
            auto* e = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buffer.data() + at);
            std::wstring_view name(e->FileName, e->FileNameLength / sizeof(wchar_t));
            // Skipping "." and ".." keeps recursive callers from re-entering the folder or its
            // parent.
            if (name != L"." && name != L"..") out.push_back({fromWide(name), e->FileAttributes});
            if (e->NextEntryOffset == 0) break;
            at += e->NextEntryOffset;
        }
    }
}

Status win32::trashIn(const Directory& folder, const std::string& name, const std::string& shown) {
    Failure error;
    // The verified folder's own path, as the handle sees it now: the shell acts on that folder.
    std::string real = finalPathOf(folder.path(), error);
    // If the final path cannot be resolved or its identity cannot be read, id stays empty and the
    // move is refused.
    std::optional<FileIdentity> id;
    if (!real.empty())
        if (auto found = identityOf(real, false)) id = *found;
    auto held = folder.identity();
    // The shell acts by path, not by handle. A path that now names another folder is left alone
    // rather than trashing something different.
    if (!id || !held || !(*id == *held))
        return Failure{
            std::make_error_code(std::errc::operation_not_permitted),
            shown + " is left alone: its folder changed while it was being moved to the Recycle Bin.", shown};
    DWORD code = 0;
    // Joined with a backslash because the final path is in Windows form.
    if (shellDeleteOne(toWide(real + "\\" + name), true, code)) return {};
    return Failure{std::make_error_code(std::errc::io_error),
                   shown + " could not be moved to the Recycle Bin (the shell answered " +
                       std::to_string(code) + ").",
                   shown};
}

// A non-folder is removed directly. A folder is opened by handle, each listed child is removed
// recursively, then the folder itself. A child's failure does not stop its siblings: the first
// failure is returned, and the folder is kept.
Status win32::removeTreeIn(const Directory& folder, const std::string& name, const std::string& shown) {
    auto cannot = [&](const Failure& why, const char* what) {
        return Failure{why.code, shown + " " + what + ": " + why.message, shown};
    };
    auto details = folder.details(name);
    if (!details) return cannot(details.failure(), "cannot be deleted");
    if (details->kind != FileKind::Directory) {
        if (Status removed = folder.removeFile(name); !removed)
            return cannot(removed.failure(), "cannot be deleted");
        return {};
    }
    auto inner = folder.openFolder(name);
    if (!inner) return cannot(inner.failure(), "cannot be emptied");
    std::vector<ListedEntry> entries;
    Failure error;
    if (!listOpenFolder(*inner, entries, error)) return cannot(error, "cannot be emptied");
    std::optional<Failure> first;
    for (const ListedEntry& e : entries)
        if (Status removed = removeTreeIn(*inner, e.name, joinPath(shown, e.name)); !removed && !first)
            first = removed.failure();
    *inner = Directory();
    if (first) return *first;
    if (Status removed = folder.removeFolder(name); !removed)
        return cannot(removed.failure(), "cannot be deleted");
    return {};
}

Status moveToTrash(const std::string& path) {
    // Checks the item exists, then expands it to an absolute path for the shell, which deletes it
    // with undo.
    std::string item = withoutTrailingSeparator(path);
    DWORD attributes = GetFileAttributesW(toWide(item).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return fail(path, "cannot be moved to the Recycle Bin", GetLastError());
    wchar_t absolute[32768];
    DWORD n = GetFullPathNameW(toWide(item).c_str(), 32768, absolute, nullptr);
    // When the path fits, n counts characters without the terminator. n >= 32768 means the buffer
    // was too small.
    if (n == 0 || n >= 32768) return fail(path, "cannot be moved to the Recycle Bin", GetLastError());
    DWORD code = 0;
    if (shellDeleteOne(std::wstring(absolute, n), true, code)) return {};
    return Failure{std::make_error_code(std::errc::io_error),
                   path + " could not be moved to the Recycle Bin (the shell answered " +
                       std::to_string(code) + ").",
                   path};
}

Status deletePermanently(const std::string& path) {
    std::string item = withoutTrailingSeparator(path);
    // Folders the backend marks as protected are refused before anything is opened. Its reason
    // string becomes the message.
    if (const char* reason = backend::protectedFolderReason(item))
        return refuse(path, std::errc::operation_not_permitted, reason);
    Directory parent;
    std::string name;
    if (Status opened = openParent(item, parent, name); !opened) return opened;
    return win32::removeTreeIn(parent, name, path);
}

// Keeps the folder itself. If left is given, it receives how many top-level entries could not be
// removed, e.g. 1 when one of five children stayed. The first failure is returned.
Status emptyFolder(const std::string& path, std::size_t* left) {
    // Reset first, so a caller sees 0 when opening or listing fails.
    if (left) *left = 0;
    auto folder = Directory::open(withoutTrailingSeparator(path), false);
    if (!folder)
        return Failure{folder.failure().code, path + " cannot be emptied: " + folder.failure().message, path};
    std::vector<ListedEntry> entries;
    Failure error;
    if (!listOpenFolder(*folder, entries, error))
        return Failure{error.code, path + " cannot be emptied: " + error.message, path};
    std::size_t stayed = 0;
    std::optional<Failure> first;
    for (const ListedEntry& e : entries) {
        if (Status removed = win32::removeTreeIn(*folder, e.name, joinPath(path, e.name)); !removed) {
            ++stayed;
            if (!first) first = removed.failure();
        }
    }
    if (left) *left = stayed;
    if (first) return *first;
    return {};
}

Status moveItem(const std::string& from, const std::string& to) {
    // Across volumes the system copies (times and attributes kept) and deletes the source.
    if (MoveFileExW(toWide(from).c_str(), toWide(to).c_str(), MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH))
        return {};
    return fail(from, "cannot be moved to " + to, GetLastError());
}

// Every missing level is created. Success is judged by whether a folder exists afterwards, so an
// existing folder is not an error.
Status createFolderTree(const std::string& path) {
    std::error_code ec;
    fs::path folder(toWide(path));
    fs::create_directories(folder, ec);
    if (fs::is_directory(folder, ec)) return {};
    return Failure{ec, path + " cannot be created: " + ec.message() + ".", path};
}

// Only ReadOnly is ever cleared. Links are left unchanged, and a file that is not read-only is
// untouched.
Status setNormalAttributes(const std::string& path) {
    std::wstring wide = toWide(path);
    DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return fail(path, "cannot be changed", GetLastError());
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return {};
    if (!(attributes & FILE_ATTRIBUTE_READONLY)) return {};
    DWORD cleared = attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
    // A zero attribute word becomes FILE_ATTRIBUTE_NORMAL: a file whose only attribute is READONLY
    // clears to 0.
    if (SetFileAttributesW(wide.c_str(), cleared ? cleared : FILE_ATTRIBUTE_NORMAL)) return {};
    return fail(path, "cannot be changed", GetLastError());
}

} // namespace platform
