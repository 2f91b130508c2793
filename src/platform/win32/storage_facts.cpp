/*
 * Describes the volume holding a path: its mount point, file system name, volume GUID path,
 * whether its disk spins, and the caveats that follow from these. It also lists the mounted drive
 * roots. storageFacts finds the volume root first and feeds it to each later query. The spin test
 * opens the raw volume device and asks for storage properties through queryProperty. Remote drives
 * skip the device queries and always carry the Network caveat.
 */
#include "platform/storage_facts.h"
#include "platform/paths.h"
#include "platform/win32/nt_calls.h"

#include <winioctl.h>

#include <algorithm>

namespace platform {

using namespace win32;

namespace {

// One storage property of an open volume; false when the device does not answer it.
template <typename Descriptor> bool queryProperty(HANDLE volume, STORAGE_PROPERTY_ID id, Descriptor& answer) {
    STORAGE_PROPERTY_QUERY query{};
    query.PropertyId = id;
    query.QueryType = PropertyStandardQuery;
    DWORD bytes = 0;
    // The reply must fill the whole descriptor; a shorter one counts as no answer.
    return DeviceIoControl(volume, IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof query, &answer, sizeof answer,
                           &bytes, nullptr) &&
           bytes >= sizeof answer;
}

// Whether the disk under a volume spins: its seek penalty, else a disk taking
// TRIM is flash; nullopt when it cannot tell (Wine answers neither).
std::optional<bool> seekPenalty(const std::wstring& volumeRoot) {
    // "C:\" to "\\.\C:"; a volume GUID path loses its final backslash.
    std::wstring device = volumeRoot;
    if (!device.empty() && device.back() == L'\\') device.pop_back();
    if (device.size() == 2 && device[1] == L':') device = L"\\\\.\\" + device;
    // Desired access 0 asks for no data access; the handle serves only the property queries.
    HANDLE h = CreateFileW(device.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::nullopt;
    std::optional<bool> spins;
    DEVICE_SEEK_PENALTY_DESCRIPTOR penalty{};
    DEVICE_TRIM_DESCRIPTOR trim{};
    // The seek penalty answer wins. TRIM is asked only when that answer is missing, and a disk
    // without TRIM enabled stays unknown rather than being counted as spinning.
    if (queryProperty(h, StorageDeviceSeekPenaltyProperty, penalty))
        spins = penalty.IncursSeekPenalty != FALSE;
    else if (queryProperty(h, StorageDeviceTrimProperty, trim) && trim.TrimEnabled)
        spins = false;
    CloseHandle(h);
    return spins;
}

} // namespace

Result<StorageFacts> storageFacts(const std::filesystem::path& path) {
    wchar_t root[MAX_PATH + 1];
    if (!GetVolumePathNameW(path.c_str(), root, MAX_PATH + 1)) return systemFailure("examine", utf8Of(path));
    StorageFacts facts;
    facts.mountPoint = fromWide(root);
    wchar_t fileSystem[MAX_PATH + 1] = {};
    // A failed query leaves fileSystem empty, so caveatsFor is then given an empty type.
    if (GetVolumeInformationW(root, nullptr, 0, nullptr, nullptr, nullptr, fileSystem, MAX_PATH + 1))
        facts.fileSystem = fromWide(fileSystem);
    wchar_t volume[MAX_PATH + 1];
    bool remote = GetDriveTypeW(root) == DRIVE_REMOTE;
    if (!remote && GetVolumeNameForVolumeMountPointW(root, volume, MAX_PATH + 1))
        facts.source = fromWide(volume);
    if (!remote) facts.rotational = seekPenalty(root);
    // The name is lowered, for example NTFS to ntfs, before caveatsFor matches it.
    std::string type = facts.fileSystem;
    std::transform(type.begin(), type.end(), type.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    facts.caveats = caveatsFor(type, facts.rotational);
    // Network is added only when caveatsFor has not already given it, and the list is sorted again
    // to keep its order.
    if (remote && std::find(facts.caveats.begin(), facts.caveats.end(), StorageCaveat::Network) ==
                      facts.caveats.end()) {
        facts.caveats.push_back(StorageCaveat::Network);
        std::sort(facts.caveats.begin(), facts.caveats.end());
    }
    return facts;
}

std::vector<std::string> mountedVolumes() {
    std::vector<std::string> out;
    wchar_t buffer[1024];
    DWORD n = GetLogicalDriveStringsW(1024, buffer);
    // The drive string is a run of null-terminated roots ended by an empty one. A return of 0, or
    // of 1024 or more (the size that would be needed), means there is no usable list, and the loop
    // never starts.
    for (const wchar_t* p = buffer; n && n < 1024 && *p; p += wcslen(p) + 1) {
        UINT type = GetDriveTypeW(p);
        if (type == DRIVE_FIXED || type == DRIVE_REMOVABLE || type == DRIVE_REMOTE)
            out.push_back(fromWide(p));
    }
    return out;
}

} // namespace platform
