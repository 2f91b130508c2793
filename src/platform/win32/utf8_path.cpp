/*
 * Converts between UTF-8 text and native wide-character paths, in both directions.
 */
#include "platform/paths.h"
#include "platform/win32/nt_calls.h"

namespace platform {

std::filesystem::path pathFromUtf8(std::string_view utf8) {
    return std::filesystem::path(win32::toWide(utf8));
}

std::string utf8Of(const std::filesystem::path& path) {
    return win32::fromWide(path.native());
}

} // namespace platform
