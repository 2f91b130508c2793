#pragma once
// One program that starts with the session, as the Startup Manager lists it:
// where it lives, what it runs and in which state it is. An entry's state is
// where it lives (enabled place, disabled place, packed place); the manager
// keeps no database of its own beyond the tested and removed records.
#include "platform/item_action.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace startup {

// The kinds of places entries are read from; the value is the type digit.
enum class EntryType {
    IniLoad = 0,         // WIN.INI [windows] Load= (emulated store)
    IniRun = 1,          // WIN.INI [windows] Run= (emulated store)
    MachineServices = 2, // HKLM ...\RunServices (emulated store)
    MachineRun = 3,      // HKLM ...\Run (emulated store)
    UserRun = 4,         // HKCU ...\Run (emulated store)
    UserFolder = 5,      // the user's autostart folder
    CommonFolder = 6,    // the system's autostart folders (shadowed by user copies)
    UserUnit = 7,        // the user's systemd units that start at login (read-only)
    SystemUnit = 8,      // units enabled for every user (read-only)
    MachineRunOnce = 9,  // HKLM ...\RunOnce (emulated store)
    UserRunOnce = 10,    // HKCU ...\RunOnce (emulated store)
};
inline constexpr int kEntryTypeCount = 11;

// States as the list shows them (the row's state image).
enum EntryState {
    StateNone = 0,
    StateEnabled = 1,
    StateDisabled = 2,
    StatePacked = 3, // packed for removal, not yet through a restart
    StateTested = 4, // packed and through a restart: ready for removal
    StateRemove = 5, // marked for permanent removal (never a loaded state)
};

struct StartupEntry {
    EntryType type = EntryType::UserRun;
    std::string caption;   // shown name; a leading "*" means it is the exact file or value name
    std::string name;      // identity in its place: value name, file name, or the WIN.INI part
    std::string command;   // what runs
    std::string extension; // folder entries: the extension left off the caption (".desktop", ".lnk", ".url")
    int state = StateEnabled;       // wanted state; differs from loadedState while a change is pending
    int loadedState = StateEnabled; // state as read
    bool duplicate = false;         // an earlier entry of the same group has the same caption
    bool readOnly = false;          // the user may not change it here (system place, unit, unwritable store)
    bool systemCopy =
        false;            // a folder entry whose system file exists (type 6): changes go through a user copy
    std::string location; // readable place it was read from (file, key or WIN.INI line)
    std::string path;     // folder entries: the file it was read from
    std::string systemPath;     // type 6: the system file the entry comes from
    bool hiddenInPlace = false; // a .desktop entry disabled by its keys, not by its folder
    std::string conditions;     // OnlyShowIn / NotShowIn / TryExec and similar, for the details
    // Why this session will not start an entry whose place and keys leave it enabled
    // (another desktop, TryExec missing, masked unit); empty when it starts.
    std::string notStarted;
    std::string displayName; // .desktop Name in the reader's language; empty when there is none
    std::string comment;     // .desktop Comment in the reader's language
    std::string icon;        // .desktop Icon (a theme name or a path)
    bool edited = false;     // .desktop: carries an edit of ours that can be taken back
    // Folder entries: the file at path as listed; changes act on this very file only.
    std::shared_ptr<const platform::ItemIdentity> item;

    bool pending() const { return state != loadedState; }
};

// The state as the list shows it: an entry left enabled that this session will
// not start shows as disabled (its reason is in notStarted).
int shownState(const StartupEntry& entry);
// The shown caption: the localised Name when the entry has one, else the caption.
std::string shownCaption(const StartupEntry& entry);
bool isUnit(EntryType type);

// Bytes for showing, as the zip manager shows names: line breaks and tabs as
// \n \r \t, other control bytes as \xnn, and with invalidUtf8 every byte that
// is no part of UTF-8 as \xnn too (else such bytes pass as they are).
std::string shownBytes(std::string_view bytes, bool invalidUtf8 = true);

// The fixed texts of each type.
struct TypeInfo {
    const char* priority;
    const char* user;
    const char* when;
    const char* kind; // "Load from:" text of the details
};
const TypeInfo& typeInfo(EntryType type);
int typeDigit(EntryType type);

// The "systray.exe" rule: an entry nobody may change.
bool isProtected(const StartupEntry& entry);
// True when a change command may touch the entry.
bool isChangeable(const StartupEntry& entry);

// Key of an entry in the profile and Removals sections: type digit + caption.
std::string entryKey(const StartupEntry& entry);

// The change commands of the list, on one entry. Each returns false and
// changes nothing when the entry may not be changed.
bool packEntry(StartupEntry& entry);
bool disableEntry(StartupEntry& entry);
bool enableEntry(StartupEntry& entry);
// Only an entry packed and tested (state and loaded state 4) may be marked.
bool markForRemoval(StartupEntry& entry);

// ASCII case folding, as the system compares value names, captions and keys.
bool equalsIgnoreCase(std::string_view a, std::string_view b);
std::string lowerAscii(std::string_view text);

// Finds entries by caption (exact first, then ignoring case); type -1 takes any type.
std::vector<std::size_t> findEntries(const std::vector<StartupEntry>& entries, std::string_view caption,
                                     int type = -1);

} // namespace startup
