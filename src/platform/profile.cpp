#include "platform/profile.h"

#include "platform/atomic_file.h"
#include "platform/ini_document.h"
#include "platform/known_folders.h"

namespace platform {

namespace {

// Loads the file; a missing file is an empty document, an unreadable one an error.
bool load(IniDocument& doc) {
    std::string text;
    std::error_code ec;
    if (!readWholeFile(winIniPath(), text, ec)) {
        if (ec != std::errc::no_such_file_or_directory) return false;
        text.clear();
    }
    doc = IniDocument::parse(text);
    return true;
}

bool save(const IniDocument& doc) {
    std::error_code ec;
    return ensureFolder(winIniPath().parent_path()) && writeFileAtomically(winIniPath(), doc.serialize(), ec);
}

} // namespace

std::filesystem::path winIniPath() {
    return knownFolder(KnownFolder::RegistryStore) / "win.ini";
}

std::optional<std::string> readProfileString(std::string_view section, std::string_view key) {
    IniDocument doc;
    if (!load(doc)) return std::nullopt;
    return doc.value(section, key);
}

bool writeProfileString(std::string_view section, std::string_view key, std::string_view value) {
    IniDocument doc;
    if (!load(doc)) return false;
    if (doc.value(section, key) == std::optional<std::string>(value)) return true;
    doc.setValue(section, key, value);
    return save(doc);
}

bool deleteProfileKey(std::string_view section, std::string_view key) {
    IniDocument doc;
    if (!load(doc)) return false;
    // A hand-edited file may repeat a key; every copy goes, or the next would show through.
    bool removed = false;
    while (doc.removeKey(section, key))
        removed = true;
    return !removed || save(doc);
}

void flushProfile() {}

} // namespace platform
