/*
 * Implements FolderReader and RegularFileReader on Windows. Handles are kept in int fields fd_,
 * with -1 meaning none, and are turned back with intToHandle. A FolderReader opens a folder by
 * path, or a child by name relative to its parent's handle. It lists entries and opens them for
 * details through that same handle. RegularFileReader accepts only disk files that are neither
 * folders nor devices, and stops issuing reads at the size seen at open. The file also supplies
 * lowercase mapping, letter-or-digit tests and case-insensitive path comparison.
 */
#include "platform/folder_reader.h"
#include "platform/win32/nt_calls.h"

#include <algorithm>
#include <vector>

namespace platform {

using namespace win32;

namespace {

// List, traverse and attribute rights are enough to enumerate the folder and open its children.
// SYNCHRONIZE allows synchronous I/O on the handle.
constexpr ACCESS_MASK kFolderAccess =
    FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE;

// error stays ERROR_SUCCESS when the handle was readable but the kind is wrong, which lets take
// tell the two failures apart.
bool isRegularHandle(HANDLE h, unsigned long long& size, DWORD& error) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h, &info)) {
        error = GetLastError();
        return false;
    }
    error = ERROR_SUCCESS;
    // Two 32-bit halves, e.g. high 1 and low 0 give 4 GiB.
    size = (static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    return !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) &&
           GetFileType(h) == FILE_TYPE_DISK;
}

} // namespace

// A mount point inside a volume is a reparse point, never entered; the volume tells the rest.
std::uint64_t FolderReader::mountId() const {
    // 0 when no folder is open. Otherwise it is the volume serial recorded at open.
    return fd_ < 0 ? 0 : device_;
}

void FolderReader::close() {
    if (fd_ >= 0) CloseHandle(intToHandle(fd_));
    // Resets to -1, so a second close does nothing.
    fd_ = -1;
}

Status FolderReader::open(const std::string& path, bool followLink) {
    // Releases any earlier folder first, so a failed open leaves the reader closed.
    close();
    HANDLE h = CreateFileW(
        toWide(path).c_str(), kFolderAccess, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | (followLink ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr);
    if (h == INVALID_HANDLE_VALUE) return systemFailure("open the folder", path);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h, &info)) {
        Failure failed = systemFailure("open the folder", path);
        CloseHandle(h);
        return failed;
    }
    // Rejects anything that is not a folder, and also a reparse point when links are not followed.
    // A link gets too_many_symbolic_link_levels rather than not_a_directory.
    if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
        (!followLink && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))) {
        bool link = info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT;
        CloseHandle(h);
        return Failure{std::make_error_code(link ? std::errc::too_many_symbolic_link_levels
                                                 : std::errc::not_a_directory),
                       "Cannot open the folder " + path +
                           (link ? ": it is a symbolic link." : ": it is not a folder.")};
    }
    fd_ = handleToInt(h);
    // The volume serial is what mountId reports.
    device_ = info.dwVolumeSerialNumber;
    path_ = path;
    return {};
}

Status FolderReader::openChild(const FolderReader& parent, const std::string& name,
                               const std::string& fullPath, bool) {
    close();
    OpenRequest request;
    request.access = kFolderAccess;
    // With this option, the open fails if the child is not a folder.
    request.options = 0x1; // FILE_DIRECTORY_FILE
    DWORD err = 0;
    HANDLE h = openAt(intToHandle(parent.fd_), name, request, err);
    if (h == INVALID_HANDLE_VALUE) {
        // A child that vanished or is no longer a folder is not an error. Success is returned with
        // fd_ still -1.
        if (err != ERROR_FILE_NOT_FOUND && err != ERROR_PATH_NOT_FOUND && err != ERROR_DIRECTORY)
            return systemFailure("open the folder", fullPath, err);
        return {};
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        CloseHandle(h); // became a link (or a mount point) since the listing: left alone
        return {};
    }
    fd_ = handleToInt(h);
    device_ = info.dwVolumeSerialNumber;
    path_ = fullPath;
    return {};
}

Status FolderReader::readAll(std::vector<FolderItem>& out) {
    // Large fetches of the basic listing, restarted from the first entry.
    std::vector<unsigned char> buffer(64 * 1024);
    // Same scheme as listOpenFolder, but each entry keeps only the kind derived from its
    // attributes.
    FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
    for (;;) {
        if (!GetFileInformationByHandleEx(intToHandle(fd_), kind, buffer.data(),
                                          static_cast<DWORD>(buffer.size()))) {
            DWORD err = GetLastError();
            if (err == ERROR_NO_MORE_FILES) return {};
            return systemFailure("read the folder", path_, err);
        }
        kind = FileIdBothDirectoryInfo;
        std::size_t at = 0;
        for (;;) {
            auto* e = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buffer.data() + at);
            std::wstring_view name(e->FileName, e->FileNameLength / sizeof(wchar_t));
            if (name != L"." && name != L"..") out.push_back({fromWide(name), kindOf(e->FileAttributes)});
            if (e->NextEntryOffset == 0) break;
            at += e->NextEntryOffset;
        }
    }
}

Result<FileDetails> FolderReader::details(const std::string& name, bool) const {
    OpenRequest request;
    DWORD err = 0;
    // A default request, relative to this folder's handle. The handle is closed before the result
    // is checked.
    HANDLE h = openAt(intToHandle(fd_), name, request, err);
    if (h == INVALID_HANDLE_VALUE) return systemFailure("read the details of", path_ + "/" + name, err);
    auto d = detailsOf(h, err);
    CloseHandle(h);
    if (!d) return systemFailure("read the details of", path_ + "/" + name, err);
    return *d;
}

RegularFileReader::~RegularFileReader() {
    if (fd_ >= 0) CloseHandle(intToHandle(fd_));
}

Status RegularFileReader::open(const std::string& path) {
    if (fd_ >= 0) CloseHandle(intToHandle(fd_));
    fd_ = -1;
    // Set before opening, so failure messages name the new path.
    path_ = path;
    HANDLE h = CreateFileW(toWide(path).c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) return systemFailure("open", path_);
    return take(handleToInt(h));
}

Status RegularFileReader::openIn(const FolderReader& folder, const std::string& name) {
    if (fd_ >= 0) CloseHandle(intToHandle(fd_));
    fd_ = -1;
    path_ = folder.path_ + "/" + name;
    OpenRequest request;
    request.access = GENERIC_READ;
    // FILE_NON_DIRECTORY_FILE makes the open fail on a folder. followLink opens a link's target.
    request.options = 0x40; // FILE_NON_DIRECTORY_FILE
    request.followLink = true;
    DWORD err = 0;
    HANDLE h = openAt(intToHandle(folder.fd_), name, request, err);
    if (h == INVALID_HANDLE_VALUE) return systemFailure("open", path_, err);
    return take(handleToInt(h));
}

// Takes ownership of fd: it closes fd on rejection, otherwise stores it with its size and an
// offset of 0.
Status RegularFileReader::take(int fd) {
    DWORD err = 0;
    unsigned long long size = 0;
    if (!isRegularHandle(intToHandle(fd), size, err)) {
        CloseHandle(intToHandle(fd));
        // A nonzero err means the file information could not be read. Zero means a folder, a
        // device or a non-disk file.
        if (err) return systemFailure("open", path_, err);
        return Failure{std::make_error_code(std::errc::invalid_argument),
                       "Cannot open " + path_ + ": it is not a regular file."};
    }
    fd_ = fd;
    size_ = size;
    offset_ = 0;
    return {};
}

Result<std::size_t> RegularFileReader::read(void* buffer, std::size_t size) {
    // No read is issued once offset_ reaches the size seen at open. A file that grows later is
    // read no further once that point is passed, though one call may return bytes past it.
    if (offset_ >= size_) return std::size_t(0);
    DWORD got = 0;
    // One call asks for at most 1 GiB, which fits the DWORD count.
    DWORD want = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    if (!ReadFile(intToHandle(fd_), buffer, want, &got, nullptr)) return systemFailure("read", path_);
    offset_ += got;
    return static_cast<std::size_t>(got);
}

char32_t lowerChar(char32_t c) {
    // ASCII by arithmetic: 'A' + 32 = 'a'. Characters above 0xffff come back unchanged because one
    // wchar_t cannot hold them. The rest go through CharLowerBuffW.
    if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 32 : c;
    if (c > 0xffff) return c;
    wchar_t w = static_cast<wchar_t>(c);
    CharLowerBuffW(&w, 1);
    return w;
}

bool isLetterOrDigit(char32_t c) {
    // c | 32 maps ASCII capitals to lower case, e.g. 'Q' (0x51) | 32 = 'q' (0x71).
    if (c < 0x80) return (c >= '0' && c <= '9') || ((c | 32) >= 'a' && (c | 32) <= 'z');
    if (c > 0xffff) return false;
    WORD type = 0;
    wchar_t w = static_cast<wchar_t>(c);
    // A failed GetStringTypeW call counts as neither letter nor digit.
    return GetStringTypeW(CT_CTYPE1, &w, 1, &type) && (type & (C1_ALPHA | C1_DIGIT));
}

// Windows names a folder the same whatever the case of its letters.
bool samePathText(std::string_view a, std::string_view b) {
    // With TRUE the comparison ignores case by ordinal mapping, not locale rules, so "C:/Dir"
    // equals "c:/dir".
    std::wstring wa = toWide(a), wb = toWide(b);
    return CompareStringOrdinal(wa.data(), static_cast<int>(wa.size()), wb.data(),
                                static_cast<int>(wb.size()), TRUE) == CSTR_EQUAL;
}

} // namespace platform
