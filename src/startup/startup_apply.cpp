/*
 * Carries out the pending change of each startup entry by moving it from the place of its loaded
 * state to the place of its wanted state. Entries are routed by type to handlers for registry
 * values, WIN.INI lines, autostart folder files (shortcuts and .desktop entries) and masks of
 * systemd units, and each handler returns a ChangeResult. The registry and WIN.INI handlers write
 * and check the destination, or record the removal, before deleting the source, and they take that
 * step back when the deletion fails. Folder changes note each file they write in an Undo, and a
 * failure half-way rolls those files back. applyChanges first prunes removal records of tested
 * entries, then applies every pending change in list order, then merges identical duplicates by
 * removing them.
 */
#include "startup/startup_apply.h"

#include "platform/item_action.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "startup/desktop_file.h"
#include "startup/startup_files.h"
#include "startup/startup_list.h"
#include "startup/startup_places.h"
#include "startup/startup_removed.h"

#include <algorithm>
#include <cstdio>
#include <optional>

namespace startup {

namespace fs = std::filesystem;

namespace {

// Substitutes a, b and c, in that order, for the first three "%s" in pattern; any further "%s"
// stays as text. For example, format("key %s value %s", "K", "V") gives "key K value V". Reading
// p[1] is in bounds because p[0] is '%' and not the terminator.
std::string format(const char* pattern, const std::string& a, const std::string& b = {},
                   const std::string& c = {}) {
    std::string out;
    const std::string* args[] = {&a, &b, &c};
    int next = 0;
    for (const char* p = pattern; *p; ++p) {
        if (p[0] == '%' && p[1] == 's' && next < 3) {
            out += *args[next++];
            // Skips the 's' so that the loop's own increment moves past the pair.
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

// The success text for a wanted state; every state other than enabled, disabled and remove gets
// the packed text.
const char* doneText(int state) {
    switch (state) {
    case StateEnabled:
        return "Enabled";
    case StateDisabled:
        return "Disabled";
    case StateRemove:
        return "Removed; it can be restored";
    default:
        return "Packed for removal";
    }
}

// extra is joined with "; " only when it is not empty, for example "Enabled; kept as \"Foo (2)\"
// because \"Foo\" was taken".
ChangeResult done(const StartupEntry& e, std::string extra = {}) {
    return {e.caption, true, doneText(e.state) + (extra.empty() ? std::string() : "; " + extra)};
}

ChangeResult failed(const StartupEntry& e, std::string message) {
    return {e.caption, false, std::move(message)};
}

// Empty when the entry kept its name, so done then adds nothing.
std::string renamedNote(const std::string& wanted, const std::string& got) {
    return got == wanted ? std::string() : "kept as \"" + got + "\" because \"" + wanted + "\" was taken";
}

// ---- registry ----

bool hasValueNamed(const platform::RegistryKey& key, std::string_view name) {
    // Value names are compared ignoring case, because the registry treats names that differ only
    // in case as the same value.
    auto names = key.valueNames();
    return std::any_of(names.begin(), names.end(),
                       [&](const std::string& n) { return equalsIgnoreCase(n, name); });
}

// Checks that the source value still holds the listed command, then records a removal or copies
// the value into the destination key under a free name, and only then deletes the source value.
ChangeResult applyRegistry(StartupEntry& e) {
    platform::RegistryHive hive =
        isMachineHive(e.type) ? platform::RegistryHive::LocalMachine : platform::RegistryHive::CurrentUser;
    std::string fromPath = registryPath(e.type, e.loadedState);
    std::string root = isMachineHive(e.type) ? "HKEY_LOCAL_MACHINE\\" : "HKEY_CURRENT_USER\\";
    auto from = platform::RegistryKey::open(hive, fromPath);
    // A missing key and a value whose text changed since listing both give the "modified while
    // running" failure.
    if (!from || from->readString(e.name) != e.command)
        return failed(
            e, format("The %s key does notcontain a value named %s. The Registry must have been modified "
                      "while Startup Manager was running.",
                      root + fromPath, e.name));
    std::string note, section, copiedName;
    std::optional<platform::RegistryKey> copied;
    if (e.state == StateRemove) {
        auto recorded = recordRemoval(e);
        if (!recorded) return failed(e, recorded.failure().message);
        section = *recorded;
    } else {
        auto to = platform::RegistryKey::create(hive, registryPath(e.type, e.state));
        if (!to) return failed(e, "Cannot create the key " + root + registryPath(e.type, e.state) + ".");
        std::string name = e.name;
        // Finds a free name: if "Foo" is taken, "Foo (2)" is tried, then "Foo (3)", and so on,
        // each compared ignoring case.
        for (int n = 2; hasValueNamed(*to, name); ++n)
            name = e.name + " (" + std::to_string(n) + ")";
        // The write counts only if reading the value back gives the same command.
        if (!to->writeString(name, e.command) || to->readString(name) != e.command)
            return failed(e, "Cannot write the value " + name + " into " + root + to->path() + ".");
        note = renamedNote(e.name, name);
        copied = std::move(to);
        copiedName = name;
    }
    if (!from->deleteValue(e.name)) {
        // Nothing may be left half-done: the copy goes again, or the record.
        if (!section.empty()) forgetRemoval(section);
        if (copied) copied->deleteValue(copiedName);
        return failed(e, "The old value " + e.name + " in " + root + fromPath +
                             " could not be removed, so nothing was changed.");
    }
    // A source key at place index 0 is kept even when empty; a key in any other place is deleted
    // once its last value is gone.
    if (placeIndex(e.loadedState) != 0 && from->valueCount() == 0)
        platform::deleteRegistryKey(hive, fromPath);
    return done(e, note);
}

// ---- WIN.INI ----

std::ptrdiff_t findPart(const std::vector<std::string>& parts, const std::string& command) {
    // An exact match is preferred, then a case-insensitive one; -1 means the command is not in the
    // line.
    auto exact = std::find(parts.begin(), parts.end(), command);
    if (exact != parts.end()) return exact - parts.begin();
    auto folded = std::find_if(parts.begin(), parts.end(),
                               [&](const std::string& p) { return equalsIgnoreCase(p, command); });
    return folded == parts.end() ? -1 : folded - parts.begin();
}

// Does the same for the load= and run= lines of WIN.INI: takes the command out of the source key's
// line and adds it to the destination key's line unless it is already there.
ChangeResult applyIni(StartupEntry& e) {
    std::string fromKey = iniKey(e.type, e.loadedState);
    platform::flushProfile();
    std::string fromLine = platform::readProfileString("windows", fromKey).value_or("");
    // nullopt when the command is no longer in the line, which is treated as an outside change.
    std::optional<std::string> rest = iniLineWithout(fromLine, e.command);
    if (!rest)
        return failed(
            e, format("The WIN.INI %s= entry does not contain the command \"%s\". WIN.INI must have been "
                      "modified while Startup Manager was running.",
                      fromKey, e.command));
    std::string section, toKey, toLine;
    if (e.state == StateRemove) {
        auto recorded = recordRemoval(e);
        if (!recorded) return failed(e, recorded.failure().message);
        section = *recorded;
    } else {
        toKey = iniKey(e.type, e.state);
        toLine = platform::readProfileString("windows", toKey).value_or("");
        // When the command is already present (exactly or ignoring case), nothing is written, and
        // toKey is cleared so that a rollback does not touch that line.
        if (findPart(splitIniLine(toLine), e.command) < 0) {
            platform::flushProfile();
            if (!platform::writeProfileString("windows", toKey, iniLineWith(toLine, e.command)) ||
                findPart(splitIniLine(platform::readProfileString("windows", toKey).value_or("")),
                         e.command) < 0)
                return failed(e, "Cannot write the WIN.INI " + toKey + "= entry.");
        } else {
            toKey.clear(); // already there: nothing to take back
        }
    }
    // The source key is deleted when nothing is left in it and it is not at place index 0;
    // otherwise it is rewritten with the remaining commands, which may be empty.
    bool written = splitIniLine(*rest).empty() && placeIndex(e.loadedState) != 0
                       ? platform::deleteProfileKey("windows", fromKey)
                       : platform::writeProfileString("windows", fromKey, *rest);
    if (!written) {
        if (!section.empty()) forgetRemoval(section);
        // Rollback: a destination line that was empty before goes as a key; otherwise its old text
        // is written back.
        if (!toKey.empty() && toLine.empty())
            platform::deleteProfileKey("windows", toKey);
        else if (!toKey.empty())
            platform::writeProfileString("windows", toKey, toLine);
        return failed(e,
                      "The WIN.INI " + fromKey + "= entry could not be rewritten, so nothing was changed.");
    }
    return done(e);
}

// ---- folders ----

bool isDesktopEntry(const StartupEntry& e) {
    // By its name too: a valid entry without Exec (DBusActivatable) lists without an extension.
    std::string name = lowerAscii(e.name);
    // Case is folded first, so ".DESKTOP" matches; the name must be longer than the extension, so
    // a file named just ".desktop" does not count.
    return e.extension == kDesktopExtension ||
           (name.size() > std::string_view(kDesktopExtension).size() && name.ends_with(kDesktopExtension));
}

// The listed file, checked to be still the one listed; a link is the link itself.
// A system file is never acted on: its changes go through a user copy.
std::optional<platform::VerifiedItem> listedFile(const StartupEntry& e, std::string& message) {
    // Refuses three cases, each with a message: a system entry listed at its system path, an entry
    // whose item was not recorded at listing, and an item that no longer matches its record.
    if (e.systemCopy && e.path == e.systemPath) {
        message = e.path + " is a system file: it is never moved or changed, only overridden by a copy in " +
                  platform::utf8Of(userFolder(StateEnabled)) + ".";
        return std::nullopt;
    }
    if (!e.item) {
        message = e.path + " was not recorded when it was listed, so it is left alone.";
        return std::nullopt;
    }
    // Match::SameFile makes the open fail when the file at the path is no longer the one recorded.
    auto verified = platform::VerifiedItem::open(*e.item, platform::Match::SameFile);
    if (!verified) {
        message = failureText(verified.failure());
        return std::nullopt;
    }
    return std::move(*verified);
}

// Writes text as the file at path: the listed file itself through its record,
// another name in its folder by handle. A link there is replaced by the file,
// never written through.
bool writeEntry(const StartupEntry& e, const fs::path& path, const std::string& text, unsigned mode,
                std::string& message) {
    // The listed path is rewritten through its verified record. Any other path is written by name
    // inside its opened parent folder.
    if (path == platform::pathFromUtf8(e.path)) {
        auto verified = listedFile(e, message);
        if (!verified) return false;
        if (platform::Status replaced = verified->replaceWith(text, mode); !replaced) {
            message = failureText(replaced.failure());
            return false;
        }
    } else {
        auto folder = openPlace(path.parent_path(), true, true);
        if (!folder) {
            message = folder.failure().message;
            return false;
        }
        if (platform::Status written =
                platform::writeFileIn(*folder, platform::utf8Of(path.filename()), text, mode);
            !written) {
            message = "Cannot write " + platform::utf8Of(path) + ": " + written.failure().message;
            return false;
        }
    }
    // Every write is checked by reading it back; an unreadable file also fails, because nullopt
    // never equals the text.
    if (readStartupFile(path) != text) {
        message = "Wrote " + platform::utf8Of(path) + ", but it does not read back the same.";
        return false;
    }
    return true;
}

// Takes a folder away when it is empty; one that holds anything stays.
void removeIfEmpty(const fs::path& folder) {
    // Only a directory is considered. Removing a folder that still holds anything fails, and that
    // failure is ignored.
    auto item = platform::recordNamedItem(platform::utf8Of(folder));
    if (!item || item->kind != platform::FileKind::Directory) return;
    if (auto verified = platform::VerifiedItem::open(*item, platform::Match::SameFile))
        (void)verified->remove();
}

// Moves the listed file into folder under a free name; the name it got goes to newName.
// A folder made for the move goes again when the move fails.
bool moveEntry(const StartupEntry& e, const fs::path& folder, std::string& newName, std::string& message) {
    auto verified = listedFile(e, message);
    if (!verified) return false;
    // Noted before openPlace can create the folder, so that only a folder this call made is
    // removed after a failed move.
    const bool made = !entryExists(folder);
    auto place = openPlace(folder, true, true);
    if (!place) {
        message = place.failure().message;
        return false;
    }
    // The free name is based on the file's own name in the destination folder, so an entry already
    // there is never overwritten.
    newName = freeName(folder, platform::utf8Of(platform::pathFromUtf8(e.path).filename()));
    if (platform::Status moved = verified->moveInto(*place, newName); !moved) {
        message = failureText(moved.failure());
        *place = {}; // Windows removes no folder that is still open
        if (made) removeIfEmpty(folder);
        return false;
    }
    return true;
}

// Removes a companion folder that an entry just left, when nothing else is in it.
void dropEmptyCompanion(const StartupEntry& e, const fs::path& folder) {
    // Only the disabled and packed companion folders of the type are ever removed, never the
    // enabled folder.
    if (folder != entryFolder(e.type, StateDisabled) && folder != entryFolder(e.type, StatePacked)) return;
    removeIfEmpty(folder);
}

// Sends the listed file to the Trash through its verified record, so it can be had back.
bool discard(const StartupEntry& e, std::string& message) {
    auto verified = listedFile(e, message);
    if (!verified) return false;
    platform::Status trashed = verified->trash();
    if (trashed) return true;
    message = "Cannot move " + e.path + " to the Trash: " + trashed.failure().message;
    return false;
}

// Moves the file at path to the Trash: the listed file through its record, any other as it is now.
bool discardFile(const StartupEntry& e, const fs::path& path, std::string& message) {
    if (path == platform::pathFromUtf8(e.path)) return discard(e, message);
    auto item = platform::recordNamedItem(platform::utf8Of(path));
    if (!item) {
        message = item.failure().message;
        return false;
    }
    auto verified = platform::VerifiedItem::open(*item, platform::Match::SameFile);
    // A failed open becomes the status, so both failures share one message.
    platform::Status trashed = verified ? verified->trash() : verified.failure();
    if (trashed) return true;
    message = "Cannot move " + platform::utf8Of(path) + " to the Trash: " + trashed.failure().message;
    return false;
}

// Deletes the file at path for good: the listed file through its record, any
// other (a copy we made) as it is now; a link goes, never its target.
bool removeFile(const StartupEntry& e, const fs::path& path, std::string& message) {
    std::optional<platform::VerifiedItem> verified;
    std::optional<platform::ItemIdentity> copy;
    if (path == platform::pathFromUtf8(e.path)) {
        verified = listedFile(e, message);
    } else {
        auto recorded = platform::recordNamedItem(platform::utf8Of(path));
        if (!recorded) {
            message = recorded.failure().message;
            return false;
        }
        copy = std::move(*recorded);
        auto opened = platform::VerifiedItem::open(*copy, platform::Match::SameFile);
        if (!opened) {
            message = failureText(opened.failure());
            return false;
        }
        verified = std::move(*opened);
    }
    // listedFile has already set the message when it gives nothing.
    if (!verified) return false;
    platform::Status removed = verified->remove();
    if (removed) return true;
    message = failureText(removed.failure());
    return false;
}

// What a change wrote so far, so that a change that fails half-way takes it
// back: files it made are deleted, files it rewrote get their old text back.
struct Undo {
    // A step with no oldText is a file the change made, which rollback deletes; otherwise the text
    // and mode are written back.
    struct Step {
        fs::path path;
        std::optional<std::string> oldText;
        unsigned mode = kPrivateMode;
    };
    std::vector<Step> steps;

    // Must be called before path is written. A file that exists but cannot be read gets no step,
    // so rollback leaves it alone.
    void before(const fs::path& path) {
        Step step{path, std::nullopt, kPrivateMode};
        if (entryExists(path)) {
            step.oldText = readStartupFile(path);
            step.mode = fileMode(path).value_or(kPrivateMode);
            if (!step.oldText) return; // not ours to put back
        }
        steps.push_back(std::move(step));
    }

    // Takes everything back; the message says what could not be.
    void rollback(std::string& message) {
        // Steps are undone newest first.
        for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
            std::string why;
            bool ok = false;
            if (it->oldText) {
                auto folder = openPlace(it->path.parent_path(), false, true);
                platform::Status written =
                    folder ? platform::writeFileIn(*folder, platform::utf8Of(it->path.filename()),
                                                   *it->oldText, it->mode)
                           : platform::Status(folder.failure());
                ok = written.ok();
                if (!ok) why = written.failure().message;
            } else if (auto made = platform::recordNamedItem(platform::utf8Of(it->path))) {
                auto verified = platform::VerifiedItem::open(*made, platform::Match::SameFile);
                platform::Status removed = verified ? verified->remove() : verified.failure();
                ok = removed.ok();
                if (!ok) why = removed.failure().message;
            } else {
                // A file that cannot be recorded counts as taken back only when it no longer
                // exists.
                ok = !entryExists(it->path);
                why = made.failure().message;
            }
            if (!ok)
                message += " (and " + platform::utf8Of(it->path) + " could not be taken back: " + why + ")";
        }
        // Cleared so that a second rollback does nothing.
        steps.clear();
    }
};

// The enabled copy of a .desktop entry, made to start: unhidden in place, or
// gone when it then says nothing the system file does not.
bool unhideUserCopy(const StartupEntry& e, const fs::path& copy, std::string& message) {
    // The copy's text is unhidden when there is a copy or the entry is not a system entry;
    // otherwise the system file's text is the starting point.
    bool exists = entryExists(copy);
    // Without a user copy the system file itself is what keeps it from starting.
    fs::path source = exists || !e.systemCopy ? copy : platform::pathFromUtf8(e.systemPath);
    auto text = readStartupFile(source);
    if (!text) {
        // With nothing to read and no copy there is nothing to unhide, so this counts as success.
        if (!exists) return true;
        message = "Cannot read " + platform::utf8Of(copy);
        return false;
    }
    if (e.systemCopy && exists) {
        DesktopFacts facts = readDesktopFacts(*text);
        // A user file that only hides the system entry says nothing else: enabling takes it away
        // (to the Trash, so it can be had back), and the system file is what starts.
        if (facts.hidden && facts.command.empty()) return discardFile(e, copy, message);
    }
    // The text with our hiding taken out, compared below with what is already on disk.
    std::string shown = unhideDesktopText(*text);
    if (e.systemCopy) {
        auto system = readStartupFile(platform::pathFromUtf8(e.systemPath));
        // If the unhidden copy would equal the system file exactly, the copy is redundant: an
        // existing one is deleted, and none is written.
        if (system && shown == *system) return !exists || removeFile(e, copy, message);
    }
    // The write is skipped when the unhidden text equals the copy as it stands.
    return (exists && shown == *text) ||
           writeEntry(e, copy, shown, fileMode(source).value_or(kPrivateMode), message);
}

// Applies a folder entry's change: checks that the file is still there, handles removal, returns
// early when the place does not change, changes system entries through copies, and otherwise moves
// or rewrites the file.
ChangeResult applyFolder(StartupEntry& e) {
    fs::path from = platform::pathFromUtf8(e.path);
    fs::path autostart = entryFolder(e.type, StateEnabled);
    fs::path userCopy = autostart / platform::pathFromUtf8(e.name);
    if (!entryExists(from))
        return failed(
            e, format("The shortcut %sdoes not exist. It must have been deleted or renamed while Startup "
                      "Manager was running.",
                      platform::utf8Of(from)));
    std::string message, newName;
    bool desktop = isDesktopEntry(e);
    // An entry hidden in place lies in the enabled folder even though it is disabled.
    bool inEnabledPlace = e.loadedState == StateEnabled || e.hiddenInPlace;
    // The system file cannot be moved: a system entry changes through a user copy
    // and a copy in the packed place.
    bool throughCopy = e.systemCopy && desktop && (inEnabledPlace || e.loadedState >= StatePacked);
    // Copies keep the mode of what they copy: an Exec line may hold a secret.
    unsigned mode = fileMode(from).value_or(kPrivateMode);

    // The removal is recorded first; if the file then cannot go to the Trash, the record is
    // dropped again.
    if (e.state == StateRemove) {
        auto recorded = recordRemoval(e);
        if (!recorded) return failed(e, recorded.failure().message);
        const std::string& section = *recorded;
        if (!discard(e, message)) {
            forgetRemoval(section); // it was not removed, so there is nothing to restore
            return failed(e, message);
        }
        dropEmptyCompanion(e, from.parent_path());
        return done(e);
    }
    // When the two states map to the same place and nothing is hidden in place, there is nothing
    // to do.
    if (placeIndex(e.state) == placeIndex(e.loadedState) && !e.hiddenInPlace) return done(e);

    // Steps taken before any write use failed directly; after a write, fail rolls back what undo
    // noted.
    Undo undo;
    auto fail = [&](std::string why) {
        undo.rollback(why);
        return failed(e, std::move(why));
    };
    if (throughCopy) {
        // Copies are read from the listed file when it is in the enabled place, otherwise from the
        // user copy, which may be missing (text is then nullopt).
        fs::path source = inEnabledPlace ? from : userCopy;
        auto text = readStartupFile(source);
        if (!text && inEnabledPlace) return failed(e, "Cannot read " + platform::utf8Of(from));
        if (e.state == StateEnabled) {
            undo.before(userCopy);
            if (!unhideUserCopy(e, userCopy, message)) return fail(message);
        } else if (e.state == StateDisabled || inEnabledPlace) {
            // Packing from the enabled place keeps a copy without our changes in the user's packed
            // folder, under a free name.
            if (inEnabledPlace && e.state >= StatePacked) {
                fs::path packedFolder = userFolder(StatePacked);
                newName = freeName(packedFolder, e.name);
                undo.before(packedFolder / platform::pathFromUtf8(newName));
                if (!writeEntry(e, packedFolder / platform::pathFromUtf8(newName), withoutOurChanges(*text),
                                mode, message))
                    return fail(message);
            }
            // The hidden user copy is based on the text read, or on the system file when no copy
            // could be read; it is written only when that base is not already disabled.
            std::string base =
                text ? *text : readStartupFile(platform::pathFromUtf8(e.systemPath)).value_or("");
            unsigned baseMode =
                fileMode(text ? source : platform::pathFromUtf8(e.systemPath)).value_or(kPrivateMode);
            if (!readDesktopFacts(base).disabled) {
                undo.before(userCopy);
                if (!writeEntry(e, userCopy, hideDesktopText(base), baseMode, message)) return fail(message);
            }
        }
        // Leaving the packed place for a lower state sends the packed copy to the Trash.
        if (e.loadedState >= StatePacked && e.state < StatePacked) {
            if (!discard(e, message)) return fail(message);
            dropEmptyCompanion(e, from.parent_path());
        }
        return done(e, renamedNote(e.name, newName.empty() ? e.name : newName));
    }

    // Outside system entries, enabling moves the file into the autostart folder unless it is
    // hidden there already, then unhides a .desktop file.
    if (e.state == StateEnabled) {
        if (!e.hiddenInPlace) {
            if (!moveEntry(e, autostart, newName, message)) return failed(e, message);
            dropEmptyCompanion(e, from.parent_path());
            // Points at the moved file, so that unhiding acts on it and not on its old path.
            from = autostart / platform::pathFromUtf8(newName);
        }
        if (desktop && !unhideUserCopy(e, from, message)) return failed(e, message);
    } else if (e.state == StateDisabled) {
        // A .desktop file in a companion place is disabled by a hidden copy in the autostart
        // folder under a free name; the original is then deleted.
        if (desktop && e.loadedState != StateEnabled) {
            // A .desktop entry is disabled by its keys in the enabled place.
            auto text = readStartupFile(from);
            if (!text) return failed(e, "Cannot read " + platform::utf8Of(from));
            newName = freeName(autostart, e.name);
            undo.before(autostart / platform::pathFromUtf8(newName));
            if (!writeEntry(e, autostart / platform::pathFromUtf8(newName), hideDesktopText(*text), mode,
                            message))
                return fail(message);
            if (!removeFile(e, from, message)) return fail(message);
            dropEmptyCompanion(e, from.parent_path());
        } else if (desktop) {
            // A link here is replaced by the hidden copy: its target (a menu entry) stays as it is.
            auto text = readStartupFile(from);
            // An empty message means the read failed, because writeEntry always sets one when it
            // fails.
            if (!text || !writeEntry(e, from, hideDesktopText(*text), mode, message))
                return failed(e, message.empty() ? "Cannot read " + platform::utf8Of(from) : message);
        } else {
            // Files other than .desktop entries are disabled by moving them into the disabled
            // companion folder.
            if (!moveEntry(e, entryFolder(e.type, StateDisabled), newName, message))
                return failed(e, message);
            dropEmptyCompanion(e, from.parent_path());
        }
    } else {
        // Every other wanted state moves the file into the packed companion folder.
        if (!moveEntry(e, entryFolder(e.type, StatePacked), newName, message)) return failed(e, message);
        dropEmptyCompanion(e, from.parent_path());
    }
    return done(e, renamedNote(e.name, newName.empty() ? e.name : newName));
}

// ---- units enabled for every user ----

ChangeResult applyUnitMask(StartupEntry& e) {
    // A unit is disabled by a link to /dev/null named after it in the user unit folder, and
    // enabled by removing the recorded mask.
    fs::path folder = userUnitFolder();
    std::string message;
    if (e.state == StateDisabled) {
        // The config folder may be a link the user set up; below it nothing is followed.
        auto config = platform::Directory::open(platform::utf8Of(folder.parent_path().parent_path()), true);
        // The unit folder is "systemd/user" below the config folder two levels up; the chain is
        // opened one folder at a time.
        auto place = config ? platform::openFolderChain(*config, "systemd/user", true) : config.failure();
        if (!place)
            return failed(e, "Cannot open the folder " + platform::utf8Of(folder) + ": " +
                                 place.failure().message);
        if (platform::Status made = place->makeSymlink("/dev/null", e.name); !made)
            return failed(e, "Cannot mask the unit as " +
                                 platform::utf8Of(folder / platform::pathFromUtf8(e.name)) + ": " +
                                 made.failure().message);
        return done(e, "masked by " + platform::utf8Of(folder / platform::pathFromUtf8(e.name)));
    }
    if (e.state == StateEnabled) {
        if (!e.item)
            return failed(e, "The mask " + platform::utf8Of(folder / platform::pathFromUtf8(e.name)) +
                                 " was not recorded when listed.");
        auto verified = platform::VerifiedItem::open(*e.item, platform::Match::SameFile);
        platform::Status removed = verified ? verified->remove() : verified.failure();
        if (!removed) return failed(e, failureText(removed.failure()));
        return done(e);
    }
    // Packing or removal is not offered for units.
    return failed(e, "A unit is only masked or unmasked here.");
}

} // namespace

// Counts the results whose ok is false.
int ApplyReport::failures() const {
    return static_cast<int>(
        std::count_if(results.begin(), results.end(), [](const auto& r) { return !r.ok; }));
}

// Singular wording is used only when r is 1, so 0 reads as plural; lines are broken with "\r\n".
std::string permanentRemovalWarning(int r) {
    bool one = r == 1;
    return "You have marked " + std::to_string(r) + " startup item" + (one ? "" : "s") +
           " for permanent removal.\r\n\r\nThis action is not reversible. If you remove th" +
           (one ? "is item" : "ese items") + ", you will not be able to restore " + (one ? "it" : "them") +
           " using Startup Manager. \r\n\r\nYou should only remove entries corresponding to programs that "
           "you have "
           "uninstalled from your system.\r\n\r\nDo you want to proceed?";
}

// Same singular and plural rule as the removal warning, for p packed entries.
std::string packedInformation(int p) {
    bool one = p == 1;
    return std::to_string(p) + " startup item" + (one ? " has" : "s have") +
           " been \"packed\" for removal.\r\n\r\nAfter you restart Windows and confirm that everything still "
           "works, "
           "you will find th" +
           (one ? "is item" : "ese items") +
           " marked with a red-light and question-mark icon.\r\n\r\nWhen you select such an item, you will "
           "be "
           "permitted to remove the item permanently.";
}

// Newly packed entries are those wanted packed whose loaded state is below packed.
int countNewlyPacked(const std::vector<StartupEntry>& entries) {
    return static_cast<int>(std::count_if(entries.begin(), entries.end(), [](const StartupEntry& e) {
        return e.state == StatePacked && e.loadedState < StatePacked;
    }));
}

int countMarkedForRemoval(const std::vector<StartupEntry>& entries) {
    return static_cast<int>(std::count_if(entries.begin(), entries.end(),
                                          [](const StartupEntry& e) { return e.state == StateRemove; }));
}

// Entries without a pending change succeed with "No change"; unit entries of the user type, and
// any type not listed, fall through to the failure below.
ChangeResult applyEntryChange(StartupEntry& e) {
    if (!e.pending()) return {e.caption, true, "No change"};
    if (!isChangeable(e)) return failed(e, "This entry cannot be changed here.");
    switch (e.type) {
    case EntryType::IniLoad:
    case EntryType::IniRun:
        return applyIni(e);
    case EntryType::MachineServices:
    case EntryType::MachineRun:
    case EntryType::UserRun:
    case EntryType::MachineRunOnce:
    case EntryType::UserRunOnce:
        return applyRegistry(e);
    case EntryType::UserFolder:
    case EntryType::CommonFolder:
        return applyFolder(e);
    case EntryType::SystemUnit:
        return applyUnitMask(e);
    case EntryType::UserUnit:
        break;
    }
    return failed(e, "This entry cannot be changed here.");
}

ApplyReport applyChanges(std::vector<StartupEntry>& entries, StartupSettings& settings,
                         const ApplyProgress& progress, const std::atomic<bool>* cancel) {
    // cancel may be null, which means the run can never be cancelled.
    auto cancelled = [cancel] { return cancel && cancel->load(); };
    ApplyReport report;
    // Counted before any change is applied.
    report.newlyPacked = countNewlyPacked(entries);
    // A tested entry that is no longer packed loses its record.
    bool pruned = false;
    for (const StartupEntry& e : entries) {
        // Pruning applies only to entries loaded as tested that are no longer wanted tested, and
        // only when the stored record still holds the entry's command.
        if (e.loadedState != StateTested || e.state == StateTested) continue;
        if (settings.value(kRemovalsSection, entryKey(e)) == e.command)
            pruned = settings.removeKey(kRemovalsSection, entryKey(e)) || pruned;
    }
    // Settings are saved only when a record was pruned; a failed save is reported as its own
    // result under the settings file's name.
    if (platform::Status saved = pruned ? settings.save() : platform::Status(); !saved)
        report.results.push_back({"ORV10.ini", false, saved.failure().message});

    for (StartupEntry& e : entries) {
        if (!e.pending()) continue;
        if (progress) progress(e);
        // Checked after progress, so a cancel set during the callback already stops this entry.
        if (cancelled())
            report.results.push_back({e.caption, false, "Not changed: Apply was cancelled"});
        else
            report.results.push_back(applyEntryChange(e));
    }
    // After a cancel, no duplicates are merged.
    if (cancelled()) return report;

    // Identical copies of an entry that stays are merged into it, after a backup.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        StartupEntry& copy = entries[i];
        // Candidates are flagged duplicates that have no pending change, can be changed and are
        // below the packed place.
        if (!copy.duplicate || copy.pending() || !isChangeable(copy) || copy.loadedState >= StatePacked)
            continue;
        // The kept entry must come earlier in the list, be no duplicate, and have the same type
        // and command. Captions are compared ignoring case only when the copy has no path.
        bool sameAsKept = std::any_of(
            entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(i), [&](const StartupEntry& kept) {
                // File names that differ in letter case are two entries, never merged.
                bool sameName = copy.path.empty() ? equalsIgnoreCase(kept.caption, copy.caption)
                                                  : kept.caption == copy.caption;
                return !kept.duplicate && kept.type == copy.type && sameName && kept.command == copy.command;
            });
        // A system file at its system path is never removed.
        if (!sameAsKept || (copy.systemCopy && copy.path == copy.systemPath)) continue;
        // Merging is a removal, so the removal record keeps the copy restorable.
        copy.state = StateRemove;
        ChangeResult r = applyEntryChange(copy);
        if (r.ok) r.message = "A second copy with the same command was merged; it can be restored";
        report.results.push_back(std::move(r));
    }
    return report;
}

} // namespace startup
