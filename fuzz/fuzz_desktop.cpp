// The .desktop and .url readers take any bytes; a loaded launcher always names a program.
#include "platform/shortcuts.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto desktop = platform::parseDesktopEntry(text);
    using Status = platform::ShortcutInfo::Status;
    if ((desktop.status == Status::Loaded) == desktop.target.empty()) std::abort();
    auto url = platform::parseInternetShortcut(text);
    if ((url.status == Status::Loaded) == url.target.empty()) std::abort();
    return 0;
}
