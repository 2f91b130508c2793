#pragma once
// Internal to the platform layer: the REGEDIT4 text behind platform/registry.h.
// Parsing never fails; what it does not understand stays as raw lines.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::regfile {

struct Entry {
    std::optional<std::string> name; // set for a value line ("" = the default value "@")
    std::optional<std::string> text; // set for a string value
    std::string raw;                 // the line(s) as read, for anything but string values
};

struct Key {
    std::string name; // full name as written: "HKEY_CURRENT_USER\Software\..."
    std::vector<Entry> entries;
};

struct Document {
    std::vector<std::string> preamble; // unknown lines before the first key
    std::vector<Key> keys;

    static Document parse(std::string_view text);
    std::string serialize() const;

    // Keys by full name, ignoring case.
    Key* find(std::string_view fullName);
    // True when the key or one of its subkeys is listed.
    bool exists(std::string_view fullName) const;
    bool hasSubkeys(std::string_view fullName) const;
};

bool equalsIgnoreCase(std::string_view a, std::string_view b);

// "Software\\Run\\" -> "Software\Run": a key path without empty parts.
std::string cleanKeyPath(std::string_view path);

} // namespace platform::regfile
