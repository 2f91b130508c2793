/*
 * Answers file questions on Windows. It maps a file kind and a POSIX-style mode onto Windows
 * attribute bits, reads one path's details through a handle, and lists a folder with details for
 * each entry. Listing first reads every name through FolderReader, then asks the same reader for
 * each entry's details.
 */
#include "platform/file_info.h"
#include "platform/folder_reader.h"
#include "platform/paths.h"
#include "platform/win32/nt_calls.h"

namespace platform {

using namespace win32;

// The 0200 owner-write bit decides ReadOnly, which is never set for a link. A regular file over
// 4096 bytes is SparseFile when its 512-byte blocks cover less than its size, e.g. 8192 bytes with
// 8 blocks (4096 allocated). Normal is used only when no other bit applies. The name does not
// affect the result.
std::uint32_t attributesFor(FileKind kind, unsigned mode, std::uint64_t size, std::uint64_t blocks512,
                            std::string_view) {
    std::uint32_t a = 0;
    if (kind == FileKind::Directory) a |= attr::Directory;
    if (kind == FileKind::Symlink) a |= attr::ReparsePoint;
    if (kind == FileKind::CharDevice || kind == FileKind::BlockDevice) a |= attr::Device;
    if (kind != FileKind::Symlink && !(mode & 0200)) a |= attr::ReadOnly;
    if (kind == FileKind::Regular && size > 4096 && blocks512 * 512 < size) a |= attr::SparseFile;
    if (a == 0) a = attr::Normal;
    return a;
}

// Hidden is a real attribute here, not a matter of the name.
std::uint32_t listedAttributes(FileKind kind, std::string_view name) {
    // Mode 0200 and zero sizes mean ReadOnly and SparseFile never arise. The bits in
    // kAttributesFromDetails are then removed.
    return attributesFor(kind, 0200, 0, 0, name) & ~kAttributesFromDetails;
}

std::uint32_t currentUserId() {
    // Files carry no numeric owner here; every detail reports 0, which this matches.
    return 0;
}

Result<FileDetails> fileDetails(const std::filesystem::path& path, bool followLinks) {
    // Attribute-only access with full sharing, so files that others hold open can still be read.
    // Backup semantics let folders open, and without followLinks the link itself is opened.
    HANDLE h =
        CreateFileW(path.wstring().c_str(), FILE_READ_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr);
    if (h == INVALID_HANDLE_VALUE) return systemFailure("read the details of", utf8Of(path));
    DWORD err = 0;
    auto d = detailsOf(h, err);
    // The handle is closed before the result is checked, so it is released on both paths.
    CloseHandle(h);
    if (!d) return systemFailure("read the details of", utf8Of(path), err);
    return *d;
}

Result<std::vector<DirEntry>> listDirectory(const std::filesystem::path& folder) {
    FolderReader reader;
    std::vector<FolderItem> items;
    if (Status opened = reader.open(utf8Of(folder)); !opened) return opened.failure();
    if (Status read = reader.readAll(items); !read) return read.failure();
    std::vector<DirEntry> out;
    for (const FolderItem& item : items)
        if (auto d = reader.details(item.name)) out.push_back({item.name, *d});
    return out;
}

} // namespace platform
