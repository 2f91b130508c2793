/*
 * Emulated registry keys and string values, kept on one REGEDIT4 file. Each call loads and parses
 * the whole file under one process-wide mutex and works on the parsed Document in a lambda. For
 * changes, it serializes the document and writes it back before the lock is released, so two
 * threads changing values cannot lose each other's update. The mutex orders only threads of this
 * process. RegistryKey holds just a hive and a cleaned path, and each method looks the key up
 * afresh by its full name.
 */
#include "platform/registry.h"

#include "platform/known_folders.h"
#include "platform/registry_file.h"
#include "platform/store_file.h"

#include <algorithm>
#include <functional>
#include <mutex>

namespace platform {

namespace {

using regfile::Document;
using regfile::equalsIgnoreCase;

std::mutex& storeMutex() {
    static std::mutex mutex;
    return mutex;
}

std::string cleanPath(std::string_view path) {
    return regfile::cleanKeyPath(path);
}

// Every hive other than LocalMachine maps to HKEY_CURRENT_USER; an empty path names the hive
// itself.
std::string fullName(RegistryHive hive, std::string_view path) {
    std::string name = hive == RegistryHive::LocalMachine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
    return path.empty() ? name : name + "\\" + std::string(path);
}

bool load(Document& doc) {
    std::string text;
    if (!store::read(registryStorePath(), text)) return false;
    doc = Document::parse(text);
    return true;
}

// Runs a read under the lock; false when the store cannot be read.
bool withStore(const std::function<void(Document&)>& read) {
    std::lock_guard lock(storeMutex());
    Document doc;
    // An unreadable store means the read callback never runs, so callers see their defaults: no
    // key, no names, nullopt.
    if (!load(doc)) return false;
    read(doc);
    return true;
}

// Runs a change under the lock and saves when it reports one.
bool changeStore(const std::function<bool(Document&, bool& changed)>& change) {
    std::lock_guard lock(storeMutex());
    Document doc;
    if (!load(doc)) return false;
    bool changed = false;
    // A change that fails is not written, even if it set changed.
    if (!change(doc, changed)) return false;
    // An unchanged document is not written.
    return !changed || store::write(registryStorePath(), doc.serialize());
}

bool sameName(const regfile::Entry& e, std::string_view name) {
    return e.name && equalsIgnoreCase(*e.name, name);
}

} // namespace

std::filesystem::path registryStorePath() {
    return knownFolder(KnownFolder::RegistryStore) / "registry.reg";
}

std::optional<RegistryKey> RegistryKey::open(RegistryHive hive, std::string_view path) {
    std::string clean = cleanPath(path);
    bool found = false;
    // The hive root (empty path) always counts as found, though an unreadable store still leaves
    // found false and open returns nullopt.
    withStore([&](Document& doc) { found = clean.empty() || doc.exists(fullName(hive, clean)); });
    return found ? std::optional<RegistryKey>(RegistryKey(hive, clean)) : std::nullopt;
}

std::optional<RegistryKey> RegistryKey::create(RegistryHive hive, std::string_view path) {
    std::string clean = cleanPath(path);
    bool ok = changeStore([&](Document& doc, bool& changed) {
        std::string name = fullName(hive, clean);
        // Parents are not added; a key present only through its subkeys gets its own section here.
        if (!doc.find(name)) {
            doc.keys.push_back({name, {}});
            changed = true;
        }
        return true;
    });
    return ok ? std::optional<RegistryKey>(RegistryKey(hive, clean)) : std::nullopt;
}

std::vector<std::string> RegistryKey::valueNames() const {
    std::vector<std::string> names;
    withStore([&](Document& doc) {
        if (regfile::Key* key = doc.find(fullName(hive_, path_)))
            for (const regfile::Entry& e : key->entries)
                if (e.name && std::none_of(names.begin(), names.end(), [&](const std::string& n) {
                        return equalsIgnoreCase(n, *e.name);
                    }))
                    names.push_back(*e.name);
    });
    return names;
}

std::size_t RegistryKey::valueCount() const {
    return valueNames().size();
}

std::optional<std::string> RegistryKey::readString(std::string_view name) const {
    std::optional<std::string> result;
    withStore([&](Document& doc) {
        if (regfile::Key* key = doc.find(fullName(hive_, path_))) {
            auto it = std::find_if(key->entries.begin(), key->entries.end(),
                                   [&](const regfile::Entry& e) { return sameName(e, name); });
            // Only the first entry of that name counts; when it is not a string value, its text is
            // nullopt.
            if (it != key->entries.end()) result = it->text;
        }
    });
    return result;
}

bool RegistryKey::writeString(std::string_view name, std::string_view value) {
    return changeStore([&](Document& doc, bool& changed) {
        std::string full = fullName(hive_, path_);
        regfile::Key* key = doc.find(full);
        // A key present only through its subkeys still takes values; it gets its own section
        // below.
        if (!key && !doc.exists(full)) return false;
        if (!key) {
            doc.keys.push_back({full, {}});
            key = &doc.keys.back();
        }
        auto& entries = key->entries;
        auto first = std::find_if(entries.begin(), entries.end(),
                                  [&](const regfile::Entry& e) { return sameName(e, name); });
        // The name is compared with exact case here, so a value stored as "foo" is rewritten when
        // written as "Foo", taking the new spelling.
        if (first != entries.end() && first->text == value && first->name == name) return true;
        // raw stays empty: serialize writes string entries from name and text.
        regfile::Entry fresh{std::string(name), std::string(value), {}};
        if (first == entries.end()) {
            entries.push_back(std::move(fresh));
        } else {
            *first = std::move(fresh);
            // Later copies of the same name would only confuse a reader.
            entries.erase(std::remove_if(first + 1, entries.end(),
                                         [&](const regfile::Entry& e) { return sameName(e, name); }),
                          entries.end());
        }
        changed = true;
        return true;
    });
}

bool RegistryKey::deleteValue(std::string_view name) {
    return changeStore([&](Document& doc, bool& changed) {
        regfile::Key* key = doc.find(fullName(hive_, path_));
        if (!key) return false;
        auto& entries = key->entries;
        auto end = std::remove_if(entries.begin(), entries.end(),
                                  [&](const regfile::Entry& e) { return sameName(e, name); });
        // Nothing removed makes the change return false, so nothing is written and the caller gets
        // false.
        changed = end != entries.end();
        entries.erase(end, entries.end());
        return changed;
    });
}

bool deleteRegistryKey(RegistryHive hive, std::string_view path) {
    std::string clean = cleanPath(path);
    if (clean.empty()) return false; // a hive itself cannot be deleted
    return changeStore([&](Document& doc, bool& changed) {
        std::string full = fullName(hive, clean);
        // A key with subkeys is refused.
        if (doc.hasSubkeys(full)) return false;
        auto it = std::find_if(doc.keys.begin(), doc.keys.end(),
                               [&](const regfile::Key& k) { return equalsIgnoreCase(k.name, full); });
        if (it == doc.keys.end()) return false;
        // Parsing merges repeated headers into one Key, so removing the first match removes the
        // whole key.
        doc.keys.erase(it);
        changed = true;
        return true;
    });
}

} // namespace platform
