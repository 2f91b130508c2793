// Autostart files are outside text: reading and editing them takes any bytes,
// and disabling then enabling again leaves what the file says unchanged.
#include "startup/desktop_file.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    startup::DesktopFacts before = startup::readDesktopFacts(text);
    std::string hidden = startup::hideDesktopText(text);
    if (!startup::readDesktopFacts(hidden).disabled) std::abort();
    startup::DesktopFacts shown = startup::readDesktopFacts(startup::unhideDesktopText(hidden));
    if (shown.disabled || shown.command != before.command) std::abort();
    if (!before.changedByUs) {
        startup::DesktopFacts back = startup::readDesktopFacts(startup::withoutOurChanges(hidden));
        if (back.disabled != before.disabled || back.command != before.command || back.changedByUs)
            std::abort();
    }
    return 0;
}
