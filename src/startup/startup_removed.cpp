/*
 * Records removed startup entries in a separate settings file so they can be put back later.
 * recordRemoval reads a folder entry's file, keeps a private copy in the "Startup Removed" data
 * folder and writes a numbered "removed " section holding the entry's fields; removedRecords
 * parses those sections back. restoreRemoved and restoreRemovedRecord choose a record, and putBack
 * writes it into the WIN.INI key, registry key or folder for its type and state, erasing the
 * record only when that succeeds. forgetRemoval drops a record and its copy without restoring
 * anything. Copies are reached through a handle on their folder by file name.
 */
#include "startup/startup_removed.h"

#include "platform/file.h"
#include "platform/item_action.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "shell/data_folders.h"
#include "startup/startup_files.h"
#include "startup/startup_list.h"
#include "startup/startup_places.h"
#include "startup/startup_settings.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace startup {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSectionPrefix = "removed ";

fs::path backupFolder() {
    fs::path system = shell::dataFolder(shell::DataFolder::System);
    return system.empty() ? system : system / "Startup Removed";
}

// The copies' folder, opened by handle; a link in its place is refused.
platform::Result<platform::Directory> openBackupFolder(bool create) {
    // A missing data folder is reported as no such file, with a readable message.
    fs::path folder = backupFolder();
    if (folder.empty())
        return platform::Failure::of(std::errc::no_such_file_or_directory,
                                     "There is no data folder to keep copies in.");
    return openPlace(folder, create, false);
}

bool isPlainName(const std::string& name) {
    // A name with a separator, or "." or "..", could reach outside the copies' folder.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos;
}

// The copy's name inside the copies' folder, from a record's Backup= value;
// empty when the value names anything else (another folder, "..").
std::string backupName(const std::string& backup) {
    fs::path path = platform::pathFromUtf8(backup);
    std::string name = platform::utf8Of(path.filename());
    if (!isPlainName(name)) return {};
    // A bare file name is taken as it is; a path is taken only when its folder is exactly the
    // copies' folder, so "../x" is refused.
    if (path.has_parent_path() && path.parent_path() != backupFolder()) return {};
    return name;
}

// Reads the copy kept in folder as name: a regular file only, never through a link.
std::optional<std::string> readCopy(const platform::Directory& folder, const std::string& name,
                                    std::string& message) {
    auto file = folder.openFile(name, platform::OpenMode::Read);
    // Each step carries the earlier failure forward, so a single message is formed at the end for
    // an open, size or read failure.
    platform::Result<std::uint64_t> size = file ? file->size() : file.failure();
    // An oversized copy is refused before any buffer is allocated.
    if (size && *size > kLargestStartupFile)
        size = platform::Failure({}, "it is too large for a startup entry");
    std::string text(size ? static_cast<std::size_t>(*size) : 0, '\0');
    platform::Status read = size ? file->readExactAt(0, text.data(), text.size()) : size.failure();
    if (!read) {
        message = "The copy " + folder.pathOf(name) + " cannot be read: " + read.failure().message;
        return std::nullopt;
    }
    return text;
}

std::string modeText(unsigned mode) {
    char buffer[8];
    // Only the permission bits are kept, as three octal digits; for example a mode of 0100644
    // gives "644".
    std::snprintf(buffer, sizeof buffer, "%03o", mode & 0777);
    return buffer;
}

std::string nowText() {
    // The calendar of the C++ library: the same on every system, and safe on any thread.
    using namespace std::chrono;
    // UTC to the second, written as year-month-dayThh:mm:ssZ.
    auto now = floor<seconds>(system_clock::now());
    auto day = floor<days>(now);
    year_month_day date(day);
    hh_mm_ss time(now - day);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return buffer;
}

bool putBackInRegistry(const RemovedRecord& r, std::string& message) {
    platform::RegistryHive hive =
        isMachineHive(r.type) ? platform::RegistryHive::LocalMachine : platform::RegistryHive::CurrentUser;
    // The key of the record's state is created if needed, so a removed disabled entry goes back to
    // the disabled key.
    auto key = platform::RegistryKey::create(hive, registryPath(r.type, r.state));
    if (!key) {
        message = "Cannot create the key " + registryPath(r.type, r.state) + ".";
        return false;
    }
    std::string name = r.name;
    auto names = key->valueNames();
    // Value names are compared ignoring case; a taken name gets " (2)", then " (3)" and so on, so
    // an existing value is never overwritten.
    for (int n = 2; std::any_of(names.begin(), names.end(),
                                [&](const std::string& v) { return equalsIgnoreCase(v, name); });
         ++n)
        name = r.name + " (" + std::to_string(n) + ")";
    // Reading the value back confirms the write before it counts as restored.
    if (!key->writeString(name, r.command) || key->readString(name) != r.command) {
        message = "Cannot write the value " + name + ".";
        return false;
    }
    message = "Restored into " + locationText(r.type, r.state);
    return true;
}

bool putBackInIni(const RemovedRecord& r, std::string& message) {
    std::string key = iniKey(r.type, r.state);
    std::vector<std::string> parts = splitIniLine(platform::readProfileString("windows", key).value_or(""));
    // A command already among the line's parts (exact bytes) is not added twice and still counts
    // as restored.
    if (std::find(parts.begin(), parts.end(), r.command) == parts.end()) {
        // The raw line is read again because splitIniLine trims parts, while iniLineWith needs the
        // line's own separators.
        std::string line = platform::readProfileString("windows", key).value_or("");
        if (!platform::writeProfileString("windows", key, iniLineWith(line, r.command))) {
            message = "Cannot write the WIN.INI " + key + "= entry.";
            return false;
        }
    }
    message = "Restored into the WIN.INI " + key + "= entry";
    return true;
}

bool putBackFile(const RemovedRecord& r, std::string& message) {
    // Without a copy the put-back fails and the record stays.
    if (r.backup.empty()) {
        message = "No copy of " + r.original + " was kept; it is in the Trash.";
        return false;
    }
    // Only a copy inside our own copies' folder is read and deleted, whatever the record says.
    std::string copyName = backupName(r.backup);
    if (copyName.empty()) {
        message = "The record names the copy " + r.backup + ", which is not in " +
                  platform::utf8Of(backupFolder()) + "; it is left alone.";
        return false;
    }
    auto openedCopies = openBackupFolder(false);
    if (!openedCopies) {
        message = openedCopies.failure().message;
        return false;
    }
    platform::Directory& copies = *openedCopies;
    auto text = readCopy(copies, copyName, message);
    if (!text) return false;
    // Only the file name of the original path is kept; the file goes into the folder for its type
    // and state, whatever folder the record names.
    std::string original = platform::utf8Of(platform::pathFromUtf8(r.original).filename());
    if (!isPlainName(original)) {
        message = "The record's file name \"" + r.original + "\" is not a plain file name.";
        return false;
    }
    fs::path folder = entryFolder(r.type, r.state);
    auto place = openPlace(folder, true, true);
    if (!place) {
        message = place.failure().message;
        return false;
    }
    std::string name = freeName(folder, original);
    const std::string restored = platform::utf8Of(folder / platform::pathFromUtf8(name));
    // The copy is written with the mode recorded at removal, not the copy's private mode.
    if (platform::Status written = platform::writeFileIn(*place, name, *text, r.mode); !written) {
        message = "Cannot write " + restored + ": " + written.failure().message;
        return false;
    }
    message = "Restored as " + restored;
    // The copy is deleted only after the write succeeded; a failed delete still counts as
    // restored.
    if (platform::Status removed = copies.removeFile(copyName); !removed)
        message += " (the copy " + copies.pathOf(copyName) +
                   " could not be deleted: " + removed.failure().message + ")";
    return true;
}

} // namespace

fs::path removedRecordsPath() {
    fs::path system = shell::dataFolder(shell::DataFolder::System);
    return system.empty() ? system : system / "Startup Removed.ini";
}

platform::Result<std::string> recordRemoval(const StartupEntry& e) {
    std::string error;
    // An unreadable records file stops the removal before any copy is made.
    StartupSettings records = StartupSettings::load(removedRecordsPath(), &error);
    if (!error.empty()) return platform::Failure({}, error, platform::utf8Of(removedRecordsPath()));
    // The first unused number is taken; with "removed 1" and "removed 3" present the new section
    // is "removed 2".
    int n = 1;
    while (records.hasSection(kSectionPrefix + std::to_string(n)))
        ++n;
    std::string section = kSectionPrefix + std::to_string(n);
    std::string backup;
    unsigned mode = kPrivateMode;
    // Only entries with a file get a copy; registry and WIN.INI entries keep just their command.
    if (!e.path.empty()) {
        const fs::path path = platform::pathFromUtf8(e.path);
        auto text = readStartupFile(path);
        auto permissions = fileMode(path);
        // If the file or its mode cannot be read, the removal is refused so nothing is lost.
        if (!text || !permissions)
            return platform::Failure({}, "Cannot read " + e.path + " to keep a copy, so it was not removed.",
                                     e.path);
        mode = *permissions & 0777;
        auto copies = openBackupFolder(true);
        if (!copies) return platform::Failure({}, copies.failure().message, platform::utf8Of(backupFolder()));
        fs::path folder = backupFolder();
        // The copy's name starts with the record number; record 4 of app.desktop is kept as "4
        // app.desktop", then passed through freeName.
        std::string name = freeName(folder, std::to_string(n) + " " + platform::utf8Of(path.filename()));
        backup = platform::utf8Of(folder / platform::pathFromUtf8(name));
        // The copy is ours and private; the entry's own mode is recorded for the restore.
        if (platform::Status written = platform::writeFileIn(*copies, name, *text, kPrivateMode); !written)
            return platform::Failure(written.failure().code,
                                     "Cannot keep a copy in " + backup + ": " + written.failure().message,
                                     backup);
    }
    // A tested entry is recorded in the packed state, which shares the removals place.
    int state = e.loadedState == StateTested ? StatePacked : e.loadedState;
    // Names and commands are kept as their exact bytes (a line break in a file name
    // would otherwise split or flatten the record).
    auto put = [&](const char* key, const std::string& value) {
        records.setValue(section, key, platform::IniDocument::escapeKey(value));
    };
    // Escaped=1 tells removedRecords to unescape the fields written by put.
    records.setValue(section, "Escaped", "1");
    records.setValue(section, "Type", std::to_string(typeDigit(e.type)));
    records.setValue(section, "State", std::to_string(state));
    put("Caption", e.caption);
    put("Name", e.name);
    put("Command", e.command);
    put("Extension", e.extension);
    records.setValue(section, "Date", nowText());
    put("Original", e.path);
    put("Backup", backup);
    records.setValue(section, "System", e.systemCopy ? "1" : "0");
    // Mode is written only when a copy was kept.
    if (!backup.empty()) records.setValue(section, "Mode", modeText(mode));
    if (platform::Status saved = records.save(); !saved) {
        // On a failed save the copy just written is deleted, since no record would point to it.
        if (!backup.empty()) {
            if (auto copies = openBackupFolder(false))
                (void)copies->removeFile(platform::utf8Of(platform::pathFromUtf8(backup).filename()));
        }
        return saved.failure();
    }
    // The section name is what forgetRemoval and restoreRemovedRecord take.
    return section;
}

void forgetRemoval(const std::string& section) {
    std::string error;
    StartupSettings records = StartupSettings::load(removedRecordsPath(), &error);
    // An unreadable records file leaves both the records and the copies as they are.
    if (!error.empty()) return;
    for (const RemovedRecord& r : removedRecords()) {
        if (r.section != section) continue;
        // The copy is deleted only when backupName accepts the record's Backup value.
        std::string copyName = backupName(r.backup);
        if (!copyName.empty())
            if (auto copies = openBackupFolder(false)) (void)copies->removeFile(copyName);
    }
    records.eraseSection(section);
    if (platform::Status saved = records.save(); !saved)
        platform::debugLog("Startup Manager removals", saved.failure());
}

std::vector<RemovedRecord> removedRecords() {
    StartupSettings records = StartupSettings::load(removedRecordsPath());
    std::vector<RemovedRecord> out;
    for (const std::string& section : records.sectionNames()) {
        // Only sections starting with "removed " are records.
        if (section.rfind(kSectionPrefix, 0) != 0) continue;
        RemovedRecord r;
        r.section = section;
        int type = std::atoi(records.value(section, "Type").value_or("-1").c_str());
        // A missing or out-of-range Type skips the whole record.
        if (type < 0 || type >= kEntryTypeCount) continue;
        r.type = static_cast<EntryType>(type);
        // A missing State reads as 3, and any number is forced into 1 to 3.
        r.state = std::clamp(std::atoi(records.value(section, "State").value_or("3").c_str()), 1, 3);
        // Records from before the exact bytes were kept read as they were written.
        bool escaped = records.value(section, "Escaped").value_or("0") == "1";
        auto get = [&](const char* key) {
            std::string v = records.value(section, key).value_or("");
            return escaped ? platform::IniDocument::unescapeKey(v) : v;
        };
        r.caption = get("Caption");
        r.name = get("Name");
        r.command = get("Command");
        r.extension = get("Extension");
        r.date = records.value(section, "Date").value_or("");
        r.backup = get("Backup");
        r.original = get("Original");
        r.systemCopy = records.value(section, "System").value_or("0") == "1";
        // Records from before modes were kept restore private.
        r.mode = std::strtoul(records.value(section, "Mode").value_or("600").c_str(), nullptr, 8) & 0777;
        if (r.mode == 0) r.mode = kPrivateMode;
        out.push_back(std::move(r));
    }
    return out;
}

namespace {

platform::Status putBack(const RemovedRecord& found) {
    std::string message;
    bool ok = false;
    // For units ok stays false, so the call fails with that message and the record stays.
    switch (found.type) {
    case EntryType::IniLoad:
    case EntryType::IniRun:
        ok = putBackInIni(found, message);
        break;
    case EntryType::MachineServices:
    case EntryType::MachineRun:
    case EntryType::UserRun:
    case EntryType::MachineRunOnce:
    case EntryType::UserRunOnce:
        ok = putBackInRegistry(found, message);
        break;
    case EntryType::UserFolder:
    case EntryType::CommonFolder:
        ok = putBackFile(found, message);
        break;
    case EntryType::UserUnit:
    case EntryType::SystemUnit:
        message = "Units are never removed here.";
        break;
    }
    if (!ok) return platform::Failure({}, message);
    std::string error;
    StartupSettings records = StartupSettings::load(removedRecordsPath(), &error);
    // The record is erased only after the entry has been put back.
    records.eraseSection(found.section);
    // The entry is back; a record left behind only offers it again.
    if (platform::Status saved = records.save(); !saved)
        platform::debugLog("Startup Manager removals: the record could not be cleared", saved.failure());
    return {};
}

} // namespace

platform::Status restoreRemoved(std::string_view caption, int type) {
    std::vector<RemovedRecord> all = removedRecords();
    const RemovedRecord* found = nullptr;
    for (const RemovedRecord& r : all) {
        // A negative type matches records of any type.
        if (type >= 0 && typeDigit(r.type) != type) continue;
        // An exact caption match wins over one that matches only ignoring case; among exact
        // matches the last one is taken, among the others the first.
        if (r.caption == caption || (!found && equalsIgnoreCase(r.caption, caption))) found = &r;
    }
    if (!found) return platform::Failure({}, "No removed entry is called \"" + std::string(caption) + "\".");
    return putBack(*found);
}

platform::Status restoreRemovedRecord(const std::string& section) {
    for (const RemovedRecord& r : removedRecords())
        if (r.section == section) return putBack(r);
    return platform::Failure({}, "The removed entry's record is gone (restored or cleared meanwhile).");
}

} // namespace startup
