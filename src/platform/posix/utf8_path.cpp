#include "platform/paths.h"

namespace platform {

// A name's bytes are the path's bytes here, whether or not they are valid UTF-8.
std::filesystem::path pathFromUtf8(std::string_view utf8) {
    return std::filesystem::path(std::string(utf8));
}

std::string utf8Of(const std::filesystem::path& path) {
    return path.native();
}

} // namespace platform
