#pragma once
// Reading and editing freedesktop autostart files as text. Edits change only
// the keys they name inside [Desktop Entry] and keep every other line as it
// was; each key we change is remembered in an X-Verlane- key so that enabling
// again gives back exactly what was there.
#include <optional>
#include <string>
#include <string_view>

namespace startup {

struct DesktopFacts {
    std::string command;      // the Exec line as written (URL= for a link), empty when there is none
    bool disabled = false;    // Hidden=true or X-GNOME-Autostart-enabled=false
    bool hidden = false;      // Hidden=true: the entry counts as deleted, whatever else it says
    bool systemdSkip = false; // X-systemd-skip=true: the session's service manager makes nothing of it
    bool changedByUs = false; // carries X-Verlane- keys
    std::string conditions;   // OnlyShowIn, NotShowIn, TryExec, as "Key=value" lines joined by "; "
    std::string onlyShowIn, notShowIn, tryExec; // as written
    // Name and Comment in the reader's language (escapes decoded), and the keys they came from.
    std::string name, nameKey, comment, commentKey;
    std::string icon;
    bool edited = false; // Name/Exec/Comment changed by us, the old values remembered
};

// locale: as in LC_MESSAGES ("de_AT.UTF-8@euro"); empty takes the environment's.
DesktopFacts readDesktopFacts(std::string_view text, std::string_view locale = {});

// The language the session shows names in: LC_ALL, LC_MESSAGES, then LANG.
std::string messagesLocale();

// A string value escaped for a .desktop file (\\, \n, \t, \r, a leading \s).
std::string escapeDesktopString(std::string_view value);
// An Exec value for a command line typed by a person as a shell would read it
// (blanks separate words, '...' and "..." quote, a backslash takes the next
// character): each word that needs it double-quoted, "%" written "%%", and the
// backslashes of the quoting escaped once more for the file. nullopt when a
// quote is not closed.
std::optional<std::string> escapeDesktopExec(std::string_view command);

// A new application entry. name and command must be non-empty and free of line breaks.
std::string newDesktopText(std::string_view name, std::string_view exec, std::string_view comment,
                           std::string_view icon = {});
// The text with Name/Exec/Comment set (the keys the reader saw, so a localised name changes),
// every other line kept. exec is written as given (already an Exec value). The
// first values are remembered in X-Verlane-Edited- keys, for revertEditText.
std::string editDesktopText(std::string_view text, std::string_view name, std::string_view exec,
                            std::string_view comment, std::string_view locale = {});

// The text with Hidden=true, the old value remembered.
std::string hideDesktopText(std::string_view text);
// The text with our changes taken back; when it is still disabled by keys of
// its own, they are overridden (and remembered) so that it starts.
std::string unhideDesktopText(std::string_view text);
// The text without any X-Verlane- key and with what they remembered put back,
// for telling whether a user copy says anything the system file does not.
std::string withoutOurChanges(std::string_view text);
// The text with the values our edits replaced put back.
std::string revertEditText(std::string_view text);

} // namespace startup
