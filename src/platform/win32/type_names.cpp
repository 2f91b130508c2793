#include "platform/type_names.h"
#include "platform/win32/nt_calls.h"

#include <shellapi.h>

namespace platform {

// The shell's type name by extension alone (the file need not exist).
std::string shellTypeName(const std::string& path) {
    SHFILEINFOW info{};
    if (!SHGetFileInfoW(win32::toWide(path).c_str(), FILE_ATTRIBUTE_NORMAL, &info, sizeof info,
                        SHGFI_TYPENAME | SHGFI_USEFILEATTRIBUTES))
        return {};
    return win32::fromWide(info.szTypeName);
}

} // namespace platform
