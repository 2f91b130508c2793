/*
 * Loads an executable or library only as a resource image, finds its first icon group, and
 * rebuilds that group as the bytes of a standalone .ico file. The group directory lists each image
 * by resource id. Each image is fetched separately. The output is a six-byte header, then one file
 * entry per image that was found, then those images back to back. Each entry's offset comes from a
 * running total. The Module guard frees the library on every return, and the images are appended
 * into the returned string before that happens.
 */
#include "platform/file_icon.h"
#include "platform/win32/nt_calls.h"

#include <cstring>
#include <vector>

namespace platform {

namespace {

#pragma pack(push, 2)
// The icon group resource and the .ico file header, as Windows lays them out.
struct GroupEntry {
    // Fourteen bytes under 2-byte packing. The last field is the RT_ICON resource id of the image.
    BYTE width, height, colours, reserved;
    WORD planes, bitCount;
    DWORD bytes;
    WORD id;
};
// Sixteen bytes: the same leading fields as GroupEntry, but ending in a 4-byte byte offset into
// the .ico file.
struct FileEntry {
    BYTE width, height, colours, reserved;
    WORD planes, bitCount;
    DWORD bytes;
    DWORD offset;
};
#pragma pack(pop)

// Owns the loaded library, so every early return in smallFileIcon frees it.
struct Module {
    HMODULE handle = nullptr;
    ~Module() {
        if (handle) FreeLibrary(handle);
    }
};

// Stores the first name it is given into the wstring passed as found, then returns FALSE to stop
// the enumeration. An integer id becomes '#' plus its decimal number, e.g. id 101 becomes L"#101".
BOOL CALLBACK firstName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR found) {
    auto* out = reinterpret_cast<std::wstring*>(found);
    if (IS_INTRESOURCE(name))
        *out = L"#" + std::to_wstring(reinterpret_cast<std::uintptr_t>(name));
    else
        *out = name;
    return FALSE;
}

// Empty when find, load or lock fails. Otherwise the view points into the loaded module and is
// valid only while the module stays loaded.
std::string_view resourceBytes(HMODULE module, LPCWSTR name, LPCWSTR type) {
    HRSRC found = FindResourceW(module, name, type);
    HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    const void* data = loaded ? LockResource(loaded) : nullptr;
    return data ? std::string_view(static_cast<const char*>(data), SizeofResource(module, found))
                : std::string_view();
}

} // namespace

// The program's first icon group, written out as a complete .ico file.
std::optional<std::string> smallFileIcon(const std::filesystem::path& file) {
    Module module;
    module.handle =
        LoadLibraryExW(file.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!module.handle) return std::nullopt;
    std::wstring group;
    EnumResourceNamesW(module.handle, MAKEINTRESOURCEW(14) /* RT_GROUP_ICON */, firstName,
                       reinterpret_cast<LONG_PTR>(&group));
    // Still empty when the module has no icon group, since the callback never ran.
    if (group.empty()) return std::nullopt;
    // L"#101" is turned back into integer id 101. A text name is passed as the string itself,
    // which group keeps alive.
    LPCWSTR groupName = group[0] == L'#' ? MAKEINTRESOURCEW(std::stoi(group.substr(1))) : group.c_str();
    std::string_view dir = resourceBytes(module.handle, groupName, MAKEINTRESOURCEW(14));
    // The directory starts with three words (reserved, type, count), so the count sits at byte 4.
    if (dir.size() < 6) return std::nullopt;
    WORD count = 0;
    std::memcpy(&count, dir.data() + 4, 2);
    // Entries are 14 bytes each, so a count of 3 needs at least 6 + 42 = 48 bytes.
    if (dir.size() < 6 + count * sizeof(GroupEntry)) return std::nullopt;
    std::vector<FileEntry> entries;
    std::vector<std::string_view> images;
    for (WORD i = 0; i < count; ++i) {
        GroupEntry g;
        std::memcpy(&g, dir.data() + 6 + i * sizeof g, sizeof g);
        std::string_view image =
            resourceBytes(module.handle, MAKEINTRESOURCEW(g.id), MAKEINTRESOURCEW(3) /* RT_ICON */);
        // A missing image is dropped, so the header's count follows entries, not the group's
        // count.
        if (image.empty()) continue;
        entries.push_back(
            {g.width, g.height, g.colours, 0, g.planes, g.bitCount, static_cast<DWORD>(image.size()), 0});
        images.push_back(image);
    }
    if (entries.empty()) return std::nullopt;
    std::string out(6, '\0');
    // Reserved 0, type 1 (icon), and the number of images kept.
    WORD header[3] = {0, 1, static_cast<WORD>(entries.size())};
    std::memcpy(out.data(), header, 6);
    // Images follow the header and all entries. With two images, the first starts at 6 + 2*16 =
    // 38, and the second starts at 38 plus the first image's size.
    DWORD offset = static_cast<DWORD>(6 + entries.size() * sizeof(FileEntry));
    for (auto& e : entries) {
        e.offset = offset;
        offset += e.bytes;
        out.append(reinterpret_cast<const char*>(&e), sizeof e);
    }
    // Appended in the same order as entries, so each stored offset matches its image.
    for (auto image : images)
        out.append(image);
    return out;
}

} // namespace platform
