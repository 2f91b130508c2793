#pragma once
// Reading and editing freedesktop autostart files as text. Edits change only
// the keys they name inside [Desktop Entry] and keep every other line as it
// was; each key we change is remembered in an X-Verlane- key so that enabling
// again gives back exactly what was there.
#include <string>
#include <string_view>

namespace startup {

struct DesktopFacts {
    std::string command;      // the Exec line as written (URL= for a link), empty when there is none
    bool disabled = false;    // Hidden=true or X-GNOME-Autostart-enabled=false
    bool changedByUs = false; // carries X-Verlane- keys
    std::string conditions;   // OnlyShowIn, NotShowIn, TryExec, as "Key=value" lines joined by "; "
};

DesktopFacts readDesktopFacts(std::string_view text);

// The text with Hidden=true, the old value remembered.
std::string hideDesktopText(std::string_view text);
// The text with our changes taken back; when it is still disabled by keys of
// its own, they are overridden (and remembered) so that it starts.
std::string unhideDesktopText(std::string_view text);
// The text without any X-Verlane- key and with what they remembered put back,
// for telling whether a user copy says anything the system file does not.
std::string withoutOurChanges(std::string_view text);

} // namespace startup
