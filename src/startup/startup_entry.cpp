/*
 * Implements the rules for one startup entry: each type's fixed texts, the state and caption a row
 * shows, the escaping of bytes for display, which entries may change, and the change commands.
 * Every change command checks isChangeable first, which combines readOnly with the systray.exe
 * rule for machine Run entries. The commands only set the wanted state, so pending() reports the
 * difference from loadedState. entryKey and findEntries identify entries by type digit and
 * caption.
 */
#include "startup/startup_entry.h"

#include "platform/paths.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace startup {

// Only A–Z are folded; bytes from 0x80 up pass unchanged, so non-ASCII letters keep their case.
std::string lowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    // ASCII folding keeps lengths, so checking sizes first changes no result and saves building
    // two copies.
    return a.size() == b.size() && lowerAscii(a) == lowerAscii(b);
}

const TypeInfo& typeInfo(EntryType type) {
    // The enum value is the index, so the rows must stay in EntryType order: IniLoad at 0 through
    // UserRunOnce at 10.
    static const std::array<TypeInfo, kEntryTypeCount> table = {{
        {"2", "All users", "Any user logs on", "Win.ini (Load=)"},
        {"3", "All users", "Any user logs on", "Win.ini (Run=)"},
        {"1", "All users", "Windows startup", "Registry (Machine Service)"},
        {"4", "All users", "Any user logs on", "Registry (Machine Run)"},
        {"5", "Current user only", "Current user logs on", "Registry (Per-User Run)"},
        {"7", "Current user only", "Current user logs on", "Startup Group"},
        {"6", "All users", "Any user logs on", "Common Startup Group"},
        {"8", "Current user only", "Current user logs on", "User service (systemd)"},
        {"8", "All users", "Any user logs on", "Service for all users (systemd)"},
        {"4", "All users", "Next time any user logs on", "Registry (Machine RunOnce)"},
        {"5", "Current user only", "Next time the current user logs on", "Registry (Per-User RunOnce)"},
    }};
    return table[static_cast<std::size_t>(type)];
}

int shownState(const StartupEntry& e) {
    // For example, state 1 with loadedState 1 and a masked-unit reason shows 2. A pending enable
    // (state 1, loadedState 2) shows 1.
    return e.state == StateEnabled && e.loadedState == StateEnabled && !e.notStarted.empty() ? StateDisabled
                                                                                             : e.state;
}

std::string shownCaption(const StartupEntry& e) {
    return e.displayName.empty() ? e.caption : e.displayName;
}

std::string shownBytes(std::string_view bytes, bool invalidUtf8) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size();) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        // The sequence length comes from the lead byte: 0xC3 >> 5 is 6, so n is 2. Continuation
        // bytes (10xxxxxx) and bytes from 0xF8 up give 0.
        std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        bool control = c < 0x20 || c == 0x7f;
        // When invalidUtf8 is false, every non-control byte passes. Otherwise a multi-byte
        // sequence must fit in the remaining bytes and be valid UTF-8.
        bool whole = n == 1 || !invalidUtf8 ||
                     (n > 0 && i + n <= bytes.size() && platform::isValidUtf8(bytes.substr(i, n)));
        if (!control && whole) {
            // A stray byte (n 0) copies one byte, and min clips a sequence cut short at the end.
            std::size_t take = n == 0 ? 1 : std::min(n, bytes.size() - i);
            out.append(bytes.substr(i, take));
            i += take;
            continue;
        }
        // Eight bytes hold "\xnn" plus the terminator.
        char escaped[8];
        if (c == '\n' || c == '\r' || c == '\t')
            std::snprintf(escaped, sizeof escaped, "\\%c", c == '\n' ? 'n' : c == '\r' ? 'r' : 't');
        else
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
        out += escaped;
        // Only the lead byte is escaped; the bytes after it are judged one at a time. "\xC3A"
        // becomes "\xc3" followed by "A".
        ++i;
    }
    return out;
}

bool isUnit(EntryType type) {
    return type == EntryType::UserUnit || type == EntryType::SystemUnit;
}

int typeDigit(EntryType type) {
    // This is the enum value, not the priority text in typeInfo.
    return static_cast<int>(type);
}

bool isProtected(const StartupEntry& entry) {
    if (entry.type != EntryType::MachineRun) return false;
    // The command's file name, ignoring arguments after the program and any quotes.
    std::string program = entry.command;
    // A quoted program is the text between the first two quotes, or the rest of the command if
    // there is no closing quote: "\"C:\Win\systray.exe\" /x" gives C:\Win\systray.exe.
    if (!program.empty() && program.front() == '"') {
        auto end = program.find('"', 1);
        program = program.substr(1, end == std::string::npos ? std::string::npos : end - 1);
    }
    std::string name = platform::fileNamePart(program);
    // Cutting after the last backslash or colon also strips Windows-style folders.
    auto slash = name.find_last_of("\\:");
    if (slash != std::string::npos) name = name.substr(slash + 1);
    // An unquoted "systray.exe /s" is cut at the blank to "systray.exe".
    if (auto blank = name.find(' '); blank != std::string::npos && !equalsIgnoreCase(name, "systray.exe"))
        name = name.substr(0, blank);
    return equalsIgnoreCase(name, "systray.exe");
}

bool isChangeable(const StartupEntry& entry) {
    return !entry.readOnly && !isProtected(entry);
}

std::string entryKey(const StartupEntry& entry) {
    // There is no separator between the parts: UserRun (4) with caption "Foo" gives "4Foo".
    return std::to_string(typeDigit(entry.type)) + entry.caption;
}

bool packEntry(StartupEntry& entry) {
    // A unit is masked or not; it is never moved or removed here.
    if (!isChangeable(entry) || isUnit(entry.type)) return false;
    // An entry already tested through a restart stays Tested rather than going back to Packed.
    entry.state = entry.loadedState == StateTested ? StateTested : StatePacked;
    return true;
}

bool disableEntry(StartupEntry& entry) {
    if (!isChangeable(entry)) return false;
    entry.state = StateDisabled;
    return true;
}

bool enableEntry(StartupEntry& entry) {
    if (!isChangeable(entry)) return false;
    entry.state = StateEnabled;
    return true;
}

bool markForRemoval(StartupEntry& entry) {
    // Both states must be 4, so an entry with a pending change cannot be marked.
    if (!isChangeable(entry) || entry.state != StateTested || entry.loadedState != StateTested) return false;
    entry.state = StateRemove;
    return true;
}

std::vector<std::size_t> findEntries(const std::vector<StartupEntry>& entries, std::string_view caption,
                                     int type) {
    std::vector<std::size_t> exact, folded;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Any negative type skips the type filter.
        if (type >= 0 && typeDigit(entries[i].type) != type) continue;
        if (entries[i].caption == caption)
            exact.push_back(i);
        else if (equalsIgnoreCase(entries[i].caption, caption))
            folded.push_back(i);
    }
    // Folded matches are returned only when no exact match exists; indices are in ascending order.
    return exact.empty() ? folded : exact;
}

} // namespace startup
