#include "platform/folder_reader.h"
#include "platform/win32/nt_calls.h"

#include <algorithm>
#include <vector>

namespace platform {

using namespace win32;

namespace {

constexpr ACCESS_MASK kFolderAccess =
    FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE;

bool isRegularHandle(HANDLE h, unsigned long long& size, DWORD& error) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h, &info)) {
        error = GetLastError();
        return false;
    }
    error = ERROR_SUCCESS;
    size = (static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    return !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) &&
           GetFileType(h) == FILE_TYPE_DISK;
}

} // namespace

FolderReader::~FolderReader() {
    close();
}

FolderReader::FolderReader(FolderReader&& other) noexcept : fd_(other.fd_), device_(other.device_) {
    other.fd_ = -1;
}

FolderReader& FolderReader::operator=(FolderReader&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = other.fd_;
        device_ = other.device_;
        other.fd_ = -1;
    }
    return *this;
}

// A mount point inside a volume is a reparse point, never entered; the volume tells the rest.
std::uint64_t FolderReader::mountId() const {
    return fd_ < 0 ? 0 : device_;
}

void FolderReader::close() {
    if (fd_ >= 0) CloseHandle(intToHandle(fd_));
    fd_ = -1;
}

bool FolderReader::open(const std::string& path, std::error_code& error) {
    return open(path, error, true);
}

bool FolderReader::open(const std::string& path, std::error_code& error, bool followLink) {
    close();
    HANDLE h = CreateFileW(
        toWide(path).c_str(), kFolderAccess, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | (followLink ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        error = errorCode(GetLastError());
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h, &info)) {
        error = errorCode(GetLastError());
        CloseHandle(h);
        return false;
    }
    if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
        (!followLink && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))) {
        error = std::make_error_code((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
                                         ? std::errc::too_many_symbolic_link_levels
                                         : std::errc::not_a_directory);
        CloseHandle(h);
        return false;
    }
    fd_ = handleToInt(h);
    device_ = info.dwVolumeSerialNumber;
    return true;
}

bool FolderReader::openChild(const FolderReader& parent, const std::string& name, const std::string&,
                             std::error_code& error, bool) {
    close();
    OpenRequest request;
    request.access = kFolderAccess;
    request.options = 0x1; // FILE_DIRECTORY_FILE
    DWORD err = 0;
    HANDLE h = openAt(intToHandle(parent.fd_), name, request, err);
    if (h == INVALID_HANDLE_VALUE) {
        if (err != ERROR_FILE_NOT_FOUND && err != ERROR_PATH_NOT_FOUND && err != ERROR_DIRECTORY)
            error = errorCode(err);
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        CloseHandle(h); // became a link (or a mount point) since the listing: left alone
        return false;
    }
    fd_ = handleToInt(h);
    device_ = info.dwVolumeSerialNumber;
    return true;
}

bool FolderReader::readAll(std::vector<FolderItem>& out, std::error_code& error) {
    // Large fetches of the basic listing, restarted from the first entry.
    std::vector<unsigned char> buffer(64 * 1024);
    FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
    for (;;) {
        if (!GetFileInformationByHandleEx(intToHandle(fd_), kind, buffer.data(),
                                          static_cast<DWORD>(buffer.size()))) {
            DWORD err = GetLastError();
            if (err == ERROR_NO_MORE_FILES) return true;
            error = errorCode(err);
            return false;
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

std::optional<FileDetails> FolderReader::details(const std::string& name, std::error_code& error,
                                                 bool) const {
    OpenRequest request;
    DWORD err = 0;
    HANDLE h = openAt(intToHandle(fd_), name, request, err);
    if (h == INVALID_HANDLE_VALUE) {
        error = errorCode(err);
        return std::nullopt;
    }
    auto d = detailsOf(h, err);
    CloseHandle(h);
    if (!d) error = errorCode(err);
    return d;
}

RegularFileReader::~RegularFileReader() {
    if (fd_ >= 0) CloseHandle(intToHandle(fd_));
}

bool RegularFileReader::open(const std::string& path, std::error_code& error) {
    if (fd_ >= 0) CloseHandle(intToHandle(fd_));
    fd_ = -1;
    HANDLE h = CreateFileW(toWide(path).c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        error = errorCode(GetLastError());
        return false;
    }
    return take(handleToInt(h), error);
}

bool RegularFileReader::openIn(const FolderReader& folder, const std::string& name, std::error_code& error) {
    if (fd_ >= 0) CloseHandle(intToHandle(fd_));
    fd_ = -1;
    OpenRequest request;
    request.access = GENERIC_READ;
    request.options = 0x40; // FILE_NON_DIRECTORY_FILE
    request.followLink = true;
    DWORD err = 0;
    HANDLE h = openAt(intToHandle(folder.fd_), name, request, err);
    if (h == INVALID_HANDLE_VALUE) {
        error = errorCode(err);
        return false;
    }
    return take(handleToInt(h), error);
}

bool RegularFileReader::take(int fd, std::error_code& error) {
    DWORD err = 0;
    unsigned long long size = 0;
    if (!isRegularHandle(intToHandle(fd), size, err)) {
        error = err ? errorCode(err) : std::make_error_code(std::errc::invalid_argument);
        CloseHandle(intToHandle(fd));
        return false;
    }
    fd_ = fd;
    size_ = size;
    offset_ = 0;
    return true;
}

long long RegularFileReader::read(void* buffer, std::size_t size, std::error_code& error) {
    if (offset_ >= size_) return 0;
    DWORD got = 0;
    DWORD want = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    if (!ReadFile(intToHandle(fd_), buffer, want, &got, nullptr)) {
        error = errorCode(GetLastError());
        return -1;
    }
    offset_ += got;
    return got;
}

char32_t lowerChar(char32_t c) {
    if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 32 : c;
    if (c > 0xffff) return c;
    wchar_t w = static_cast<wchar_t>(c);
    CharLowerBuffW(&w, 1);
    return w;
}

bool isLetterOrDigit(char32_t c) {
    if (c < 0x80) return (c >= '0' && c <= '9') || ((c | 32) >= 'a' && (c | 32) <= 'z');
    if (c > 0xffff) return false;
    WORD type = 0;
    wchar_t w = static_cast<wchar_t>(c);
    return GetStringTypeW(CT_CTYPE1, &w, 1, &type) && (type & (C1_ALPHA | C1_DIGIT));
}

// Windows names a folder the same whatever the case of its letters.
bool samePathText(std::string_view a, std::string_view b) {
    std::wstring wa = toWide(a), wb = toWide(b);
    return CompareStringOrdinal(wa.data(), static_cast<int>(wa.size()), wb.data(),
                                static_cast<int>(wb.size()), TRUE) == CSTR_EQUAL;
}

} // namespace platform
