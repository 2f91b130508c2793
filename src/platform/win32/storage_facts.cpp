#include "platform/storage_facts.h"
#include "platform/win32/nt_calls.h"

#include <winioctl.h>

#include <algorithm>

namespace platform {

using namespace win32;

namespace {

// Whether the disk under a volume has a seek penalty (spins); nullopt when it cannot tell.
std::optional<bool> seekPenalty(const std::wstring& volumeRoot) {
    // "C:\" to "\\.\C:"; a volume GUID path loses its final backslash.
    std::wstring device = volumeRoot;
    if (!device.empty() && device.back() == L'\\') device.pop_back();
    if (device.size() == 2 && device[1] == L':') device = L"\\\\.\\" + device;
    HANDLE h = CreateFileW(device.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::nullopt;
    STORAGE_PROPERTY_QUERY query{};
    query.PropertyId = StorageDeviceSeekPenaltyProperty;
    query.QueryType = PropertyStandardQuery;
    DEVICE_SEEK_PENALTY_DESCRIPTOR answer{};
    DWORD bytes = 0;
    BOOL ok = DeviceIoControl(h, IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof query, &answer, sizeof answer,
                              &bytes, nullptr);
    CloseHandle(h);
    if (!ok || bytes < sizeof answer) return std::nullopt;
    return answer.IncursSeekPenalty != FALSE;
}

} // namespace

Result<StorageFacts> storageFacts(const std::filesystem::path& path) {
    wchar_t root[MAX_PATH + 1];
    if (!GetVolumePathNameW(path.c_str(), root, MAX_PATH + 1))
        return systemFailure("examine", fromWide(path.wstring()));
    StorageFacts facts;
    facts.mountPoint = fromWide(root);
    wchar_t fileSystem[MAX_PATH + 1] = {};
    if (GetVolumeInformationW(root, nullptr, 0, nullptr, nullptr, nullptr, fileSystem, MAX_PATH + 1))
        facts.fileSystem = fromWide(fileSystem);
    wchar_t volume[MAX_PATH + 1];
    bool remote = GetDriveTypeW(root) == DRIVE_REMOTE;
    if (!remote && GetVolumeNameForVolumeMountPointW(root, volume, MAX_PATH + 1))
        facts.source = fromWide(volume);
    if (!remote) facts.rotational = seekPenalty(root);
    std::string type = facts.fileSystem;
    std::transform(type.begin(), type.end(), type.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    facts.caveats = caveatsFor(type, facts.rotational);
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
    for (const wchar_t* p = buffer; n && n < 1024 && *p; p += wcslen(p) + 1) {
        UINT type = GetDriveTypeW(p);
        if (type == DRIVE_FIXED || type == DRIVE_REMOVABLE || type == DRIVE_REMOTE)
            out.push_back(fromWide(p));
    }
    return out;
}

} // namespace platform
