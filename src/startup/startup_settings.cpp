/*
 * Holds ORV10.ini as an in-memory IniDocument and writes it back whole. load reads the file once
 * and remembers whether it existed but could not be read; save then refuses to replace it, so a
 * failed read cannot wipe the stored settings. The accessors turn away the empty section name,
 * which sectionNames also leaves out, and setValue trims each value before storing it.
 */
#include "startup/startup_settings.h"
#include "startup/startup_entry.h"

#include "platform/atomic_file.h"
#include "platform/item_action.h"
#include "platform/paths.h"
#include "shell/data_folders.h"
#include "startup/startup_files.h"

#include <algorithm>

namespace startup {

namespace {

// Strips blanks and tabs at both ends and a carriage return at the end, so a value read with a
// CRLF ending is stored without the '\r'.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

} // namespace

std::filesystem::path StartupSettings::defaultPath() {
    std::filesystem::path folder = shell::dataFolder(shell::DataFolder::System);
    // With no data folder the result is an empty path, not a bare file name in the working
    // directory.
    return folder.empty() ? folder : folder / "ORV10.ini";
}

StartupSettings StartupSettings::load(const std::filesystem::path& path, std::string* error) {
    StartupSettings settings;
    settings.path_ = path;
    // Set on the empty document too, so a missing file still keeps "Foo" and "foo" apart; parse
    // builds a new document, so it is set again after parsing.
    settings.doc_.keepKeysApartByCase(true);
    auto read = platform::readWholeFile(path);
    if (!read) {
        std::error_code existsError;
        // A missing file is simply empty settings; a file that exists, or whose existence cannot
        // even be checked, is marked unreadable so that save will not overwrite it.
        if (std::filesystem::exists(path, existsError) || existsError) {
            settings.unreadable_ = true;
            if (error)
                *error = "Cannot read " + platform::utf8Of(path) + ": " + read.failure().code.message();
        }
        return settings;
    }
    settings.doc_ = platform::IniDocument::parse(*read);
    settings.doc_.keepKeysApartByCase(true);
    return settings;
}

platform::Status StartupSettings::save() const {
    if (unreadable_)
        return platform::Failure::of(std::errc::io_error, "The settings file " + platform::utf8Of(path_) +
                                                              " could not be read, so it is not replaced.");
    // Profiles and records of removed entries (with their commands) are the user's own: 0600.
    std::error_code ec;
    // The error from create_directories is the code this function reports when opening the folder
    // fails; the message comes from openPlace.
    std::filesystem::create_directories(path_.parent_path(), ec);
    auto folder = openPlace(path_.parent_path(), true, true);
    if (!folder) return platform::Failure(ec, folder.failure().message);
    // Written by file name inside the opened folder with kPrivateMode permissions; its failure
    // code is kept and the path is added to the message.
    if (platform::Status written = platform::writeFileIn(*folder, platform::utf8Of(path_.filename()),
                                                         doc_.serialize(), kPrivateMode);
        !written)
        return platform::Failure(written.failure().code, "Cannot write " + platform::utf8Of(path_) + ": " +
                                                             written.failure().message);
    return {};
}

std::vector<std::string> StartupSettings::sectionNames() const {
    std::vector<std::string> names;
    // sections() yields a vector by value, so its names can be moved out rather than copied.
    for (std::string& name : doc_.sections())
        if (!name.empty()) names.push_back(std::move(name));
    return names;
}

bool StartupSettings::hasSection(std::string_view section) const {
    return !section.empty() && doc_.hasSection(section);
}

std::vector<std::pair<std::string, std::string>> StartupSettings::entries(std::string_view section) const {
    if (section.empty()) return {};
    return doc_.entries(section);
}

std::optional<std::string> StartupSettings::value(std::string_view section, std::string_view key) const {
    if (section.empty()) return std::nullopt;
    return doc_.value(section, key);
}

void StartupSettings::setValue(std::string_view section, std::string_view key, std::string_view value) {
    doc_.setValue(section, key, trim(value));
}

bool StartupSettings::removeKey(std::string_view section, std::string_view key) {
    return !section.empty() && doc_.removeKey(section, key);
}

void StartupSettings::eraseSection(std::string_view section) {
    // removeSection is called until it reports false, so every section of that name goes, not just
    // the first.
    while (doc_.removeSection(section)) {
    }
}

} // namespace startup
