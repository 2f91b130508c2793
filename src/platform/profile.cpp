/*
 * Emulated WIN.INI access: each call reads and parses the whole file through IniDocument. For
 * changes, it serializes the document and writes it back through store.
 */
#include "platform/profile.h"

#include "platform/ini_document.h"
#include "platform/known_folders.h"
#include "platform/store_file.h"

namespace platform {

namespace {

bool load(IniDocument& doc) {
    std::string text;
    if (!store::read(winIniPath(), text)) return false;
    doc = IniDocument::parse(text);
    return true;
}

bool save(const IniDocument& doc) {
    return store::write(winIniPath(), doc.serialize());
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
    // An unchanged value writes nothing and still counts as success.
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
    // Nothing removed means the key was already absent: true without a write.
    return !removed || save(doc);
}

void flushProfile() {}

} // namespace platform
