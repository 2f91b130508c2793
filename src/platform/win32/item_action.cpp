#include "platform/item_action.h"

#include "platform/item_action_backend.h"
#include "platform/win32/nt_calls.h"
#include "platform/win32/tree_ops.h"

namespace platform {

namespace backend {

// A volume mounted inside another is a reparse point, never entered: the volume is the mount.
Mount mountOf(const Directory& folder) {
    auto id = folder.identity();
    if (!id) return {};
    return {id->device, true, false};
}

// A mount point is a reparse point: it was listed as a link, and a link is never entered.
Mount mountOfEntry(const Directory&, const std::string&) {
    return {};
}

std::string realFolderPath(const std::string& folder, Failure& error) {
    return win32::finalPathOf(folder, error);
}

Status trashEntry(const Directory& folder, const std::string& name, const std::string& shown) {
    return win32::trashIn(folder, name, shown);
}

Status removeTreeEntry(const Directory& folder, const std::string& name, const std::string& shown) {
    return win32::removeTreeIn(folder, name, shown);
}

unsigned permissionsFor(const Directory&, const std::string&, const FileDetails* old) {
    return old && (old->attributes & attr::ReadOnly) ? 0444 : 0666;
}

// Hard links and block clones come to this backend later; until then both say so
// plainly and nothing is touched.
Status linkEntry(const File&, const Directory&, const std::string&, const Directory&, const std::string&) {
    return Failure{std::make_error_code(std::errc::operation_not_supported),
                   "not supported here: replacing with hard links is not available on Windows yet"};
}

Status cloneEntry(const File&, const File&, const Directory&, const std::string&) {
    return Failure{std::make_error_code(std::errc::operation_not_supported),
                   "not supported here: copy-on-write clones are not available on Windows yet"};
}

// Windows has no atomic exchange of two names: b steps aside, a takes its name,
// and b takes a's. A failure on the way puts b back.
Status exchangeEntries(const Directory& folder, const std::string& a, const std::string& b) {
    const std::string aside = a + "-aside";
    if (Status moved = folder.rename(b, folder, aside, false); !moved) return moved;
    if (Status moved = folder.rename(a, folder, b, false); !moved) {
        (void)folder.rename(aside, folder, b, false);
        return moved;
    }
    return folder.rename(aside, folder, a, false);
}

} // namespace backend

bool canCloneIn(const Directory& folder) {
    (void)folder;
    return false;
}

Result<std::uint64_t> freeSpaceIn(const Directory& folder) {
    wchar_t finalPath[MAX_PATH * 4];
    DWORD n = GetFinalPathNameByHandleW(reinterpret_cast<HANDLE>(folder.nativeHandle()), finalPath,
                                        MAX_PATH * 4, FILE_NAME_NORMALIZED);
    ULARGE_INTEGER available;
    if (n == 0 || n >= MAX_PATH * 4 ||
        !GetDiskFreeSpaceExW(std::wstring(finalPath, n).c_str(), &available, nullptr, nullptr))
        return Failure{std::error_code(static_cast<int>(GetLastError()), std::system_category()),
                       "Cannot read the free space of " + folder.path(), folder.path()};
    return static_cast<std::uint64_t>(available.QuadPart);
}

} // namespace platform
