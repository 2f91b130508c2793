// The shell-link reader takes any bytes: it must answer, never read out of bounds.
#include "platform/shortcuts.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto info = platform::parseShellLink(std::string_view(reinterpret_cast<const char*>(data), size));
    using Status = platform::ShortcutInfo::Status;
    if (info.status != Status::Loaded && info.status != Status::Unreadable) std::abort();
    if (info.status == Status::Unreadable && !info.target.empty()) std::abort();
    return 0;
}
