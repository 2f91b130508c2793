#include "platform/item_action.h"

#include "platform/item_action_backend.h"
#include "platform/win32/nt_calls.h"
#include "platform/win32/tree_ops.h"

#include <winternl.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace platform {

namespace {

// Not in MinGW's headers yet: block cloning as the Windows SDK declares it.
constexpr DWORD kSupportsBlockRefcounting = 0x08000000; // FILE_SUPPORTS_BLOCK_REFCOUNTING
constexpr DWORD kDuplicateExtentsToFile = 0x00098344;   // FSCTL_DUPLICATE_EXTENTS_TO_FILE
struct DuplicateExtentsData {
    HANDLE FileHandle;
    LARGE_INTEGER SourceFileOffset;
    LARGE_INTEGER TargetFileOffset;
    LARGE_INTEGER ByteCount;
};

HANDLE handleOf(std::intptr_t h) {
    return reinterpret_cast<HANDLE>(h);
}

// Whether the volume of an open handle says it shares blocks between files (ReFS).
bool volumeClones(HANDLE h) {
    DWORD flags = 0;
    return GetVolumeInformationByHandleW(h, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0) &&
           (flags & kSupportsBlockRefcounting);
}

// The volume's cluster size: block clones are made in whole clusters.
std::uint64_t clusterSizeOf(HANDLE h) {
    FILE_FS_SIZE_INFORMATION info{};
    IO_STATUS_BLOCK io{};
    if (NtQueryVolumeInformationFile(h, &io, &info, sizeof info, FileFsSizeInformation) < 0) return 0;
    return static_cast<std::uint64_t>(info.SectorsPerAllocationUnit) * info.BytesPerSector;
}

Failure noClones() {
    return Failure{std::make_error_code(std::errc::operation_not_supported),
                   "not supported here: this volume makes no block clones"};
}

} // namespace

namespace backend {

// By handle, as the kept file was compared: the same as CreateHardLinkW, without a path to follow.
Status linkEntry(const File& kept, const Directory&, const std::string&, const Directory& folder,
                 const std::string& temp) {
    std::wstring name = win32::toWide(temp);
    std::vector<unsigned char> buffer(sizeof(FILE_LINK_INFORMATION) + name.size() * sizeof(wchar_t));
    auto* info = reinterpret_cast<FILE_LINK_INFORMATION*>(buffer.data());
    info->ReplaceIfExists = FALSE;
    info->RootDirectory = handleOf(folder.nativeHandle());
    info->FileNameLength = static_cast<ULONG>(name.size() * sizeof(wchar_t));
    std::memcpy(info->FileName, name.data(), info->FileNameLength);
    IO_STATUS_BLOCK io{};
    LONG status = NtSetInformationFile(handleOf(kept.nativeHandle()), &io, info,
                                       static_cast<ULONG>(buffer.size()), FileLinkInformation);
    if (status >= 0) return {};
    DWORD err = win32::fromStatus(status);
    return Failure{win32::errorCode(err), win32::reasonOf(err)};
}

Status cloneEntry(const File& kept, const File& mine, const Directory& folder, const std::string& temp) {
    HANDLE source = handleOf(kept.nativeHandle());
    std::uint64_t cluster = clusterSizeOf(source);
    if (!volumeClones(source) || cluster == 0) return noClones();
    auto was = mine.status();
    auto size = kept.size();
    if (!was) return was.failure();
    if (!size) return size.failure();
    auto made = folder.openFile(temp, OpenMode::CreateNew, 0600);
    if (!made) return made.failure();
    File clone = std::move(*made);
    auto fail = [&](const Failure& why) -> Status {
        (void)clone.close();
        (void)folder.removeFile(temp);
        return why;
    };
    if (Status sized = clone.truncate(*size); !sized) return fail(sized.failure());
    // Whole clusters, the last one past the end of the file as the call allows; at most 1 GiB a call.
    const std::uint64_t whole = (*size + cluster - 1) / cluster * cluster;
    const std::uint64_t step = std::max<std::uint64_t>(cluster, (1ull << 30) / cluster * cluster);
    for (std::uint64_t at = 0; at < whole; at += step) {
        DuplicateExtentsData range{};
        range.FileHandle = source;
        range.SourceFileOffset.QuadPart = range.TargetFileOffset.QuadPart = static_cast<LONGLONG>(at);
        range.ByteCount.QuadPart = static_cast<LONGLONG>(std::min(step, whole - at));
        DWORD bytes = 0;
        if (!DeviceIoControl(handleOf(clone.nativeHandle()), kDuplicateExtentsToFile, &range, sizeof range,
                             nullptr, 0, &bytes, nullptr)) {
            DWORD err = GetLastError();
            if (err == ERROR_NOT_SUPPORTED || err == ERROR_INVALID_FUNCTION) return fail(noClones());
            return fail(Failure{win32::errorCode(err), win32::reasonOf(err)});
        }
    }
    // The item's permissions and times (the owner stays the writer's).
    Status done = clone.setLastWrite(was->lastWrite);
    if (done) done = clone.setPermissions(was->permissions);
    if (done) done = clone.flush();
    if (done) done = clone.close();
    if (!done) return fail(done.failure());
    return {};
}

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
    return volumeClones(handleOf(folder.nativeHandle()));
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
