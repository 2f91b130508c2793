#include "startup/startup_list.h"

#include "platform/file_info.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/session.h"
#include "platform/shortcuts.h"
#include "startup/desktop_file.h"
#include "startup/startup_files.h"
#include "startup/startup_places.h"
#include "startup/startup_session.h"

#include <algorithm>
#include <map>
#include <set>

namespace startup {

namespace fs = std::filesystem;

namespace {

bool endsWithIgnoreCase(const std::string& text, std::string_view suffix) {
    return text.size() >= suffix.size() && lowerAscii(text.substr(text.size() - suffix.size())) == suffix;
}

std::vector<platform::DirEntry> sortedEntries(const fs::path& folder, std::vector<std::string>* warnings) {
    if (folder.empty() || !entryExists(folder)) return {};
    auto listed = platform::listDirectory(folder);
    if (!listed && warnings)
        warnings->push_back("Cannot read " + platform::utf8Of(folder) + ": " +
                            listed.failure().code.message());
    std::vector<platform::DirEntry> entries = listed ? std::move(*listed) : std::vector<platform::DirEntry>();
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return entries;
}

// One file of a startup folder by the folder-entry rules, with .desktop files
// read by their keys. The state is the folder's; a .desktop file hidden by its
// keys reads as disabled.
StartupEntry readFolderEntry(const fs::path& folder, const std::string& fileName, EntryType type, int state) {
    StartupEntry e;
    e.type = type;
    e.name = fileName;
    e.state = e.loadedState = state;
    e.path = platform::utf8Of(folder / platform::pathFromUtf8(fileName));
    e.location = platform::utf8Of(folder);
    if (auto item = platform::recordNamedItem(e.path))
        e.item = std::make_shared<const platform::ItemIdentity>(std::move(*item));
    std::string exact = "*" + fileName;
    if (endsWithIgnoreCase(fileName, kDesktopExtension)) {
        auto text = readStartupFile(platform::pathFromUtf8(e.path));
        DesktopFacts facts = text ? readDesktopFacts(*text) : DesktopFacts{};
        // Hidden=true makes any .desktop file a deleted entry, with or without Exec: a user
        // file that only says so is how a system entry is switched off.
        if (text && (!facts.command.empty() || facts.hidden)) {
            e.caption = fileName.substr(0, fileName.size() - 8);
            e.extension = fileName.substr(fileName.size() - 8);
            e.command = facts.command;
            e.conditions = facts.conditions;
            e.displayName = facts.name;
            e.comment = facts.comment;
            e.icon = facts.icon;
            e.edited = facts.edited;
            if (facts.disabled && state == StateEnabled) {
                e.state = e.loadedState = StateDisabled;
                e.hiddenInPlace = true;
            }
            if (!facts.disabled) e.notStarted = notStartedReason(facts);
            return e;
        }
        // The session's autostart reader skips an entry without a command (D-Bus activation included).
        if (text && !facts.disabled) e.notStarted = "Not started: the file has no Exec line.";
    } else if (endsWithIgnoreCase(fileName, ".url") || endsWithIgnoreCase(fileName, ".lnk")) {
        platform::ShortcutInfo info = platform::readShortcut(e.path);
        bool url = endsWithIgnoreCase(fileName, ".url");
        bool loaded = info.status == platform::ShortcutInfo::Status::Loaded ||
                      (!url && info.status == platform::ShortcutInfo::Status::Broken);
        if (loaded && (!url || !info.target.empty())) {
            e.caption = fileName.substr(0, fileName.size() - 4);
            e.extension = url ? ".url" : ".lnk";
            e.command = info.target;
            return e;
        }
    }
    e.caption = exact;
    e.command = e.path;
    return e;
}

void readRegistryGroup(EntryType type, std::vector<StartupEntry>& out, std::vector<std::string>* warnings) {
    platform::RegistryHive hive =
        isMachineHive(type) ? platform::RegistryHive::LocalMachine : platform::RegistryHive::CurrentUser;
    for (int state : {StateEnabled, StateDisabled, StatePacked}) {
        auto key = platform::RegistryKey::open(hive, registryPath(type, state));
        if (!key) continue;
        for (const std::string& value : key->valueNames()) {
            auto data = key->readString(value);
            if (!data) {
                // Numbers and binary data are no commands; say so rather than end the listing.
                if (warnings)
                    warnings->push_back("Skipped the value \"" + value + "\" of " +
                                        locationText(type, state) + ": it is not text.");
                continue;
            }
            StartupEntry e;
            e.type = type;
            e.name = value;
            e.caption = data->empty() ? "*" + value : value;
            e.command = *data;
            e.state = e.loadedState = state;
            e.location = locationText(type, state);
            out.push_back(std::move(e));
        }
    }
}

void readIniGroup(EntryType type, std::vector<StartupEntry>& out) {
    for (int state : {StateEnabled, StateDisabled, StatePacked}) {
        auto line = platform::readProfileString("windows", iniKey(type, state));
        if (!line) continue;
        for (const std::string& part : splitIniLine(*line)) {
            StartupEntry e;
            e.type = type;
            e.name = part;
            e.caption = iniCaption(part);
            if (e.caption.empty()) e.caption = "*" + part;
            e.command = part;
            e.state = e.loadedState = state;
            e.location = locationText(type, state);
            out.push_back(std::move(e));
        }
    }
}

// A Startup folder and its two siblings as they are, enabled place, disabled place, packed place.
void readFolderGroup(EntryType type, std::vector<StartupEntry>& out, std::vector<std::string>* warnings) {
    for (int state : {StateEnabled, StateDisabled, StatePacked}) {
        fs::path folder = entryFolder(type, state);
        for (const auto& item : sortedEntries(folder, warnings))
            out.push_back(readFolderEntry(folder, item.name, type, state));
    }
}

// The autostart folders: system files first (shadowed by a user file of the
// same name, which then gives the entry its command and state), then the
// user's own files, each group read enabled place, disabled place, packed place.
// Windows shadows nothing: the all-users Startup folder and the user's are two
// groups, each with its own siblings.
void readFolderGroups(std::vector<StartupEntry>& common, std::vector<StartupEntry>& user,
                      std::vector<std::string>* warnings) {
    if (platform::separator() == '\\') {
        readFolderGroup(EntryType::CommonFolder, common, warnings);
        readFolderGroup(EntryType::UserFolder, user, warnings);
        return;
    }
    std::map<std::string, fs::path> systemFiles; // file name -> the file that wins
    std::vector<std::string> systemOrder;
    for (const fs::path& folder : commonFolders()) {
        for (const auto& item : sortedEntries(folder, warnings)) {
            if (systemFiles.count(item.name)) continue;
            systemFiles[item.name] = folder / platform::pathFromUtf8(item.name);
            systemOrder.push_back(item.name);
        }
    }
    std::sort(systemOrder.begin(), systemOrder.end());
    std::set<std::string> packedNames;
    for (const auto& item : sortedEntries(userFolder(StatePacked), warnings))
        packedNames.insert(item.name);

    fs::path autostart = userFolder(StateEnabled);
    for (const std::string& name : systemOrder) {
        fs::path system = systemFiles[name];
        bool userCopy = entryExists(autostart / platform::pathFromUtf8(name));
        StartupEntry e = readFolderEntry(userCopy ? autostart : system.parent_path(), name,
                                         EntryType::CommonFolder, StateEnabled);
        e.systemCopy = true;
        e.systemPath = platform::utf8Of(system);
        if (userCopy && e.command.empty() && e.hiddenInPlace) {
            // An override that only hides: what it switches off is the system file's entry.
            StartupEntry shadowed =
                readFolderEntry(system.parent_path(), name, EntryType::CommonFolder, StateEnabled);
            e.command = shadowed.command;
            if (e.displayName.empty()) e.displayName = shadowed.displayName;
            if (e.comment.empty()) e.comment = shadowed.comment;
            if (e.icon.empty()) e.icon = shadowed.icon;
        }
        if (!userCopy && !endsWithIgnoreCase(name, kDesktopExtension)) e.readOnly = true;
        // A hidden copy beside a packed copy is the packed entry's way of not starting.
        if (packedNames.count(name) && e.state == StateDisabled) continue;
        common.push_back(std::move(e));
    }
    for (int state : {StateEnabled, StateDisabled, StatePacked}) {
        fs::path folder = userFolder(state);
        for (const auto& item : sortedEntries(folder, warnings)) {
            bool system = systemFiles.count(item.name) > 0;
            if (system && state == StateEnabled) continue; // shown above as the system entry
            StartupEntry e = readFolderEntry(folder, item.name,
                                             system ? EntryType::CommonFolder : EntryType::UserFolder, state);
            if (system) {
                e.systemCopy = true;
                e.systemPath = platform::utf8Of(systemFiles[item.name]);
            }
            (system ? common : user).push_back(std::move(e));
        }
    }
}

std::string unitExec(const fs::path& unit) {
    auto text = readStartupFile(unit);
    if (!text) return {};
    std::size_t at = 0;
    while (at < text->size()) {
        auto end = text->find('\n', at);
        if (end == std::string::npos) end = text->size();
        std::string line = text->substr(at, end - at);
        if (line.rfind("ExecStart=", 0) == 0) return line.substr(10);
        at = end + 1;
    }
    return {};
}

bool unitInstallable(const fs::path& unit) {
    auto text = readStartupFile(unit);
    return text && (text->find("\nWantedBy=") != std::string::npos ||
                    text->find("\nRequiredBy=") != std::string::npos);
}

// The unit file the manager uses for name: the first of the folders that has one.
fs::path effectiveUnit(const std::vector<fs::path>& folders, const std::string& name) {
    for (const fs::path& folder : folders) {
        const fs::path path = folder / platform::pathFromUtf8(name);
        if (entryExists(path)) return path;
    }
    return {};
}

const char* const kMaskedReason =
    "Not started: the unit is masked (linked to /dev/null), as systemctl --user mask leaves it.";

// The user's units and the units enabled for every user, read as the user's
// service manager reads them: the user's folder overrides /etc/systemd/user,
// which overrides /usr/lib/systemd/user; a unit linked to /dev/null is masked.
void readUnits(std::vector<StartupEntry>& out, std::vector<std::string>* warnings) {
    fs::path folder = userUnitFolder();
    std::vector<fs::path> systemFolders = systemUnitFolders();
    std::vector<fs::path> searchPath{folder};
    searchPath.insert(searchPath.end(), systemFolders.begin(), systemFolders.end());
    std::set<std::string> enabled;
    auto addWanted = [&](const fs::path& place, EntryType type) {
        for (const auto& item : sortedEntries(place, warnings)) {
            if (item.details.kind != platform::FileKind::Directory ||
                !endsWithIgnoreCase(item.name, ".wants"))
                continue;
            const fs::path wants = place / platform::pathFromUtf8(item.name);
            for (const auto& unit : sortedEntries(wants, warnings)) {
                if (!enabled.insert(unit.name).second) continue;
                StartupEntry e;
                e.type = type;
                e.name = e.caption = unit.name;
                e.path = platform::utf8Of(wants / platform::pathFromUtf8(unit.name));
                fs::path file = effectiveUnit(searchPath, unit.name);
                bool masked =
                    isMaskedUnit(platform::pathFromUtf8(e.path)) || (!file.empty() && isMaskedUnit(file));
                e.command = unitExec(masked || file.empty() ? platform::pathFromUtf8(e.path) : file);
                if (e.command.empty() && !masked) e.caption = "*" + unit.name;
                if (masked) e.notStarted = kMaskedReason;
                e.location = platform::utf8Of(wants);
                e.readOnly = true;
                e.systemCopy = type == EntryType::SystemUnit;
                if (e.systemCopy) {
                    // Such a unit is switched off for this user by masking it, as systemctl --user
                    // mask does; a mask of the user's own is what switching it on again removes.
                    fs::path mask = folder / platform::pathFromUtf8(unit.name);
                    bool userMask = isMaskedUnit(mask);
                    e.readOnly = !userMask && entryExists(mask); // the user's own unit file overrides it
                    if (userMask) {
                        e.state = e.loadedState = StateDisabled;
                        if (auto item = platform::recordNamedItem(platform::utf8Of(mask)))
                            e.item = std::make_shared<const platform::ItemIdentity>(std::move(*item));
                    }
                }
                out.push_back(std::move(e));
            }
        }
    };
    addWanted(folder, EntryType::UserUnit);
    for (const auto& item : sortedEntries(folder, warnings)) {
        if (item.details.kind != platform::FileKind::Regular || enabled.count(item.name) ||
            !unitInstallable(folder / platform::pathFromUtf8(item.name)))
            continue;
        StartupEntry e;
        e.type = EntryType::UserUnit;
        e.name = e.caption = item.name;
        e.path = platform::utf8Of(folder / platform::pathFromUtf8(item.name));
        e.command = unitExec(platform::pathFromUtf8(e.path));
        e.state = e.loadedState = StateDisabled;
        e.location = platform::utf8Of(folder);
        e.readOnly = true;
        out.push_back(std::move(e));
    }
    for (const fs::path& system : systemFolders)
        addWanted(system, EntryType::SystemUnit);
}

// Later entries of a group whose caption was met before are flagged. File
// names differ by letter case here: Foo.desktop and foo.desktop are two
// entries to the session, so folder and unit captions compare exactly.
void flagDuplicates(std::vector<StartupEntry>& group) {
    std::set<std::string> seen;
    for (StartupEntry& e : group) {
        bool exact = !e.path.empty();
        if (!seen.insert(exact ? e.caption : lowerAscii(e.caption)).second) e.duplicate = true;
    }
}

} // namespace

std::vector<std::string> splitIniLine(std::string_view line) {
    std::vector<std::string> parts;
    std::size_t at = 0;
    while (at <= line.size()) {
        auto end = line.find(';', at);
        if (end == std::string_view::npos) end = line.size();
        std::string_view part = line.substr(at, end - at);
        while (!part.empty() && (part.front() == ' ' || part.front() == '\t'))
            part.remove_prefix(1);
        while (!part.empty() && (part.back() == ' ' || part.back() == '\t' || part.back() == '\r'))
            part.remove_suffix(1);
        if (!part.empty()) parts.emplace_back(part);
        at = end + 1;
    }
    return parts;
}

// The line without the part that is command (exact bytes first, then ignoring
// case), every other byte as it was: "a; b; c" without b is "a; c".
std::optional<std::string> iniLineWithout(const std::string& line, const std::string& command) {
    struct Span {
        std::size_t begin, end; // raw piece between separators
        std::string part;       // trimmed
    };
    std::vector<Span> spans;
    std::size_t at = 0;
    while (at <= line.size()) {
        auto end = line.find(';', at);
        if (end == std::string::npos) end = line.size();
        auto trimmed = splitIniLine(line.substr(at, end - at));
        spans.push_back({at, end, trimmed.empty() ? std::string() : trimmed.front()});
        at = end + 1;
    }
    auto match = [&](bool exact) -> std::ptrdiff_t {
        for (std::size_t i = 0; i < spans.size(); ++i)
            if (!spans[i].part.empty() &&
                (exact ? spans[i].part == command : equalsIgnoreCase(spans[i].part, command)))
                return static_cast<std::ptrdiff_t>(i);
        return -1;
    };
    std::ptrdiff_t i = match(true);
    if (i < 0) i = match(false);
    if (i < 0) return std::nullopt;
    const Span& s = spans[static_cast<std::size_t>(i)];
    // The piece goes with the separator after it; the last one with the separator before it.
    if (static_cast<std::size_t>(i) + 1 < spans.size()) {
        std::string out = line.substr(0, s.begin) + line.substr(spans[i + 1].begin);
        // The next piece moves to the front: it keeps no blank the line did not start with.
        if (i == 0) {
            std::size_t lead = 0;
            while (lead < out.size() && (out[lead] == ' ' || out[lead] == '\t'))
                ++lead;
            std::size_t oldLead = 0;
            while (oldLead < line.size() && (line[oldLead] == ' ' || line[oldLead] == '\t'))
                ++oldLead;
            out.erase(0, lead > oldLead ? lead - oldLead : 0);
        }
        return out;
    }
    return i == 0 ? std::string() : line.substr(0, s.begin - 1);
}

// The line with command added at its end, separated as the line separates its parts.
std::string iniLineWith(const std::string& line, const std::string& command) {
    std::string trimmed = line;
    while (!trimmed.empty() && (trimmed.back() == ' ' || trimmed.back() == '\t'))
        trimmed.pop_back();
    if (trimmed.empty()) return command;
    if (trimmed.back() == ';') return trimmed + command;
    return trimmed + (line.find("; ") != std::string::npos ? "; " : ";") + command;
}

std::string iniCaption(std::string_view command) {
    auto at = command.find_last_of("\\:/");
    return std::string(at == std::string_view::npos ? command : command.substr(at + 1));
}

std::vector<StartupEntry> listStartupItems(StartupSettings& settings, const ListOptions& options,
                                           std::vector<std::string>* warnings) {
    std::vector<StartupEntry> all;
    auto addGroup = [&](std::vector<StartupEntry> group) {
        flagDuplicates(group);
        for (StartupEntry& e : group)
            all.push_back(std::move(e));
    };
    auto registryGroup = [&](EntryType type) {
        std::vector<StartupEntry> group;
        readRegistryGroup(type, group, warnings);
        addGroup(std::move(group));
    };
    auto iniGroup = [&](EntryType type) {
        std::vector<StartupEntry> group;
        readIniGroup(type, group);
        addGroup(std::move(group));
    };
    registryGroup(EntryType::MachineServices);
    iniGroup(EntryType::IniLoad);
    iniGroup(EntryType::IniRun);
    registryGroup(EntryType::MachineRun);
    registryGroup(EntryType::MachineRunOnce);
    registryGroup(EntryType::UserRun);
    registryGroup(EntryType::UserRunOnce);
    std::vector<StartupEntry> common, user;
    readFolderGroups(common, user, warnings);
    addGroup(std::move(common));
    addGroup(std::move(user));
    if (options.includeUnits) {
        std::vector<StartupEntry> units;
        readUnits(units, warnings);
        std::vector<StartupEntry> userUnits, systemUnits;
        for (StartupEntry& e : units)
            (e.type == EntryType::SystemUnit ? systemUnits : userUnits).push_back(std::move(e));
        addGroup(std::move(userUnits));
        addGroup(std::move(systemUnits));
    }
    if (options.markTested) markTestedRemovals(all, settings, warnings);
    return all;
}

void markTestedRemovals(std::vector<StartupEntry>& entries, StartupSettings& settings,
                        std::vector<std::string>* warnings) {
    bool changed = false;
    if (platform::bootMarkerExists(kBootMarkerName)) {
        for (StartupEntry& e : entries) {
            if (e.loadedState < StatePacked) continue;
            auto recorded = settings.value(kRemovalsSection, entryKey(e));
            if (recorded && *recorded == e.command) e.state = e.loadedState = StateTested;
        }
        return;
    }
    // The first listing since the system started: whatever is still packed went through a restart.
    if (!platform::setBootMarker(kBootMarkerName) && warnings)
        warnings->push_back(
            "Cannot set the marker of this session; packed items count as tested at every listing.");
    settings.eraseSection(kRemovalsSection);
    changed = true;
    for (StartupEntry& e : entries) {
        if (e.loadedState != StatePacked) continue;
        settings.setValue(kRemovalsSection, entryKey(e), e.command);
        e.state = e.loadedState = StateTested;
    }
    if (platform::Status saved = changed ? settings.save() : platform::Status(); !saved && warnings)
        warnings->push_back(saved.failure().message);
}

} // namespace startup
