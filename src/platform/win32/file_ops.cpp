#include "platform/file_ops.h"
#include "platform/known_folders.h"
#include "platform/paths.h"
#include "platform/win32/nt_calls.h"
#include "platform/win32/tree_ops.h"

#include <shellapi.h>

#include <algorithm>
#include <filesystem>

namespace platform {

namespace fs = std::filesystem;
using namespace win32;

namespace {

bool fail(FileOpFailure& failure, const std::string& path, const std::string& what, DWORD err) {
    failure = {path, errorCode(err), path + " " + what + ": " + reasonOf(err) + "."};
    return false;
}

bool refuse(FileOpFailure& failure, const std::string& path, std::errc code, const std::string& why) {
    failure = {path, std::make_error_code(code), path + " " + why + "."};
    return false;
}

std::wstring backslashed(std::wstring path) {
    std::replace(path.begin(), path.end(), L'/', L'\\');
    return path;
}

// The shell's delete of one absolute path; true when it reports no failure and no abort.
bool shellDeleteOne(const std::wstring& absolute, bool allowUndo, DWORD& code) {
    std::wstring from = backslashed(absolute);
    from.push_back(L'\0'); // the list ends with two NULs
    SHFILEOPSTRUCTW op{};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    op.fFlags = static_cast<FILEOP_FLAGS>((allowUndo ? FOF_ALLOWUNDO : 0) | FOF_NOCONFIRMATION | FOF_SILENT |
                                          FOF_NOERRORUI | FOF_NOCONFIRMMKDIR);
    int rc = SHFileOperationW(&op);
    code = static_cast<DWORD>(rc);
    return rc == 0 && !op.fAnyOperationsAborted;
}

const char* protectedFolderReason(const std::string& item) {
    std::error_code ec;
    fs::path real = fs::weakly_canonical(fs::path(toWide(item)), ec);
    if (ec) return nullptr;
    if (real == real.root_path()) return "is the root folder and is never deleted";
    const std::pair<KnownFolder, const char*> kept[] = {
        {KnownFolder::Profile, "is or holds the home folder and is never deleted"},
        {KnownFolder::DataRoot, "is or holds the program's data folder and is never deleted"},
    };
    for (const auto& [which, reason] : kept) {
        fs::path folder = fs::weakly_canonical(knownFolder(which), ec);
        if (ec || folder.empty()) continue;
        auto [end, inner] = std::mismatch(
            real.begin(), real.end(), folder.begin(), folder.end(), [](const fs::path& a, const fs::path& b) {
                return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
            });
        if (end == real.end()) return reason;
    }
    return nullptr;
}

// Opens the folder that holds item (following links on the way, as the person named it).
bool openParent(const std::string& item, Directory& parent, std::string& name, FileOpFailure& failure) {
    std::string clean = withoutTrailingSeparator(item);
    name = fileNamePart(clean);
    std::string folder =
        folderPart(clean).empty() ? std::string(".") : withoutTrailingSeparator(folderPart(clean));
    if (name.empty() || name == "." || name == "..")
        return refuse(failure, item, std::errc::invalid_argument, "does not name a file or folder");
    FileError error;
    parent = Directory::open(folder, error, true);
    if (!parent) {
        failure = {item, error.code, item + " cannot be reached: " + error.message};
        return false;
    }
    return true;
}

} // namespace

std::string win32::finalPathOf(const std::string& folder, FileError& error) {
    HANDLE h = CreateFileW(toWide(folder).c_str(), FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        DWORD err = GetLastError();
        error = {errorCode(err), reasonOf(err)};
        return {};
    }
    std::wstring buffer(32768, L'\0');
    DWORD n =
        GetFinalPathNameByHandleW(h, buffer.data(), static_cast<DWORD>(buffer.size()), FILE_NAME_NORMALIZED);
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

bool win32::listOpenFolder(const Directory& folder, std::vector<ListedEntry>& out, FileError& error) {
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
            auto* e = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buffer.data() + at);
            std::wstring_view name(e->FileName, e->FileNameLength / sizeof(wchar_t));
            if (name != L"." && name != L"..") out.push_back({fromWide(name), e->FileAttributes});
            if (e->NextEntryOffset == 0) break;
            at += e->NextEntryOffset;
        }
    }
}

bool win32::trashIn(const Directory& folder, const std::string& name, const std::string& shown,
                    FileOpFailure& failure) {
    FileError error;
    // The verified folder's own path, as the handle sees it now: the shell acts on that folder.
    std::string real = finalPathOf(folder.path(), error);
    auto id = real.empty() ? std::nullopt : identityOf(real, false, error);
    FileError ignored;
    auto held = folder.identity(ignored);
    if (!id || !held || !(*id == *held)) {
        failure = {shown, std::make_error_code(std::errc::operation_not_permitted),
                   shown + " is left alone: its folder changed while it was being moved to the Recycle Bin."};
        return false;
    }
    DWORD code = 0;
    if (shellDeleteOne(toWide(real + "\\" + name), true, code)) return true;
    failure = {shown, std::make_error_code(std::errc::io_error),
               shown + " could not be moved to the Recycle Bin (the shell answered " + std::to_string(code) +
                   ")."};
    return false;
}

bool win32::removeTreeIn(const Directory& folder, const std::string& name, const std::string& shown,
                         FileOpFailure& failure) {
    FileError error;
    auto details = folder.details(name, error);
    if (!details) {
        failure = {shown, error.code, shown + " cannot be deleted: " + error.message};
        return false;
    }
    if (details->kind != FileKind::Directory) {
        if (folder.removeFile(name, error)) return true;
        failure = {shown, error.code, shown + " cannot be deleted: " + error.message};
        return false;
    }
    Directory inner = folder.openFolder(name, error);
    std::vector<ListedEntry> entries;
    if (!inner || !listOpenFolder(inner, entries, error)) {
        failure = {shown, error.code, shown + " cannot be emptied: " + error.message};
        return false;
    }
    bool ok = true;
    for (const ListedEntry& e : entries) {
        FileOpFailure first;
        if (!removeTreeIn(inner, e.name, joinPath(shown, e.name), first) && ok) {
            failure = first;
            ok = false;
        }
    }
    inner = Directory();
    if (!ok) return false;
    if (folder.removeFolder(name, error)) return true;
    failure = {shown, error.code, shown + " cannot be deleted: " + error.message};
    return false;
}

bool moveToTrash(const std::string& path, FileOpFailure& failure) {
    std::string item = withoutTrailingSeparator(path);
    DWORD attributes = GetFileAttributesW(toWide(item).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return fail(failure, path, "cannot be moved to the Recycle Bin", GetLastError());
    wchar_t absolute[32768];
    DWORD n = GetFullPathNameW(toWide(item).c_str(), 32768, absolute, nullptr);
    if (n == 0 || n >= 32768)
        return fail(failure, path, "cannot be moved to the Recycle Bin", GetLastError());
    DWORD code = 0;
    if (shellDeleteOne(std::wstring(absolute, n), true, code)) return true;
    failure = {path, std::make_error_code(std::errc::io_error),
               path + " could not be moved to the Recycle Bin (the shell answered " + std::to_string(code) +
                   ")."};
    return false;
}

bool deletePermanently(const std::string& path, FileOpFailure& failure) {
    std::string item = withoutTrailingSeparator(path);
    if (const char* reason = protectedFolderReason(item))
        return refuse(failure, path, std::errc::operation_not_permitted, reason);
    Directory parent;
    std::string name;
    if (!openParent(item, parent, name, failure)) return false;
    return win32::removeTreeIn(parent, name, path, failure);
}

bool emptyFolder(const std::string& path, FileOpFailure& failure, std::size_t* left) {
    FileError error;
    Directory folder = Directory::open(withoutTrailingSeparator(path), error, false);
    std::vector<ListedEntry> entries;
    if (!folder || !listOpenFolder(folder, entries, error)) {
        failure = {path, error.code, path + " cannot be emptied: " + error.message};
        if (left) *left = 0;
        return false;
    }
    std::size_t stayed = 0;
    bool ok = true;
    for (const ListedEntry& e : entries) {
        FileOpFailure one;
        if (!win32::removeTreeIn(folder, e.name, joinPath(path, e.name), one)) {
            ++stayed;
            if (ok) failure = one;
            ok = false;
        }
    }
    if (left) *left = stayed;
    return ok;
}

bool moveItem(const std::string& from, const std::string& to, FileOpFailure& failure) {
    // Across volumes the system copies (times and attributes kept) and deletes the source.
    if (MoveFileExW(toWide(from).c_str(), toWide(to).c_str(), MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH))
        return true;
    return fail(failure, from, "cannot be moved to " + to, GetLastError());
}

bool createFolderTree(const std::string& path, FileOpFailure& failure) {
    std::error_code ec;
    fs::path folder(toWide(path));
    fs::create_directories(folder, ec);
    if (fs::is_directory(folder, ec)) return true;
    failure = {path, ec, path + " cannot be created: " + ec.message() + "."};
    return false;
}

bool setNormalAttributes(const std::string& path, FileOpFailure& failure) {
    std::wstring wide = toWide(path);
    DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return fail(failure, path, "cannot be changed", GetLastError());
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return true;
    if (!(attributes & FILE_ATTRIBUTE_READONLY)) return true;
    DWORD cleared = attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
    if (SetFileAttributesW(wide.c_str(), cleared ? cleared : FILE_ATTRIBUTE_NORMAL)) return true;
    return fail(failure, path, "cannot be changed", GetLastError());
}

} // namespace platform
