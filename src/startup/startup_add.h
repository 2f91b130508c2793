#pragma once
// New autostart entries and edits of existing ones. A new entry is a valid
// .desktop file in the user's autostart folder under a name no entry (user or
// system) has; an edit changes Name, Exec and Comment and remembers what they
// were, so that it can be taken back. A system entry is edited through a user
// file of the same name, which taking the edit back removes again.
#include "platform/failure.h"
#include "startup/startup_entry.h"

#include <string>
#include <vector>

namespace startup {

// A program of the applications menu, as a new entry would start it.
struct MenuProgram {
    std::string name;    // localised Name
    std::string exec;    // the Exec value as written
    std::string comment; // localised Comment
    std::string icon;
    std::string file; // the menu entry it came from
};

// Programs of the menu ($XDG_DATA_HOME and $XDG_DATA_DIRS "applications"),
// sorted by name; entries hidden from the menu (NoDisplay, Hidden) are left out.
std::vector<MenuProgram> menuPrograms();

struct NewEntry {
    std::string name;
    std::string exec; // an Exec value: escapeDesktopExec of a typed command line, or a menu program's
    std::string comment;
    std::string icon;
};

// Writes the new entry and gives its file. Fails with the reason (bad input or a
// write that failed), and then nothing was written.
platform::Result<std::string> addEntry(const NewEntry& entry);

// True when the entry can be edited here (an autostart .desktop entry).
bool isEditable(const StartupEntry& entry);
// Sets Name, Exec (as written) and Comment of the entry.
platform::Status editEntry(const StartupEntry& entry, const std::string& name, const std::string& exec,
                           const std::string& comment);
// True when the entry carries an edit of ours that revertEdit can take back.
bool isEdited(const StartupEntry& entry);
// Puts back what the edits replaced; a user file that then says nothing the
// system file does not goes to the Trash.
platform::Status revertEdit(const StartupEntry& entry);

} // namespace startup
