#pragma once
// The Startup Manager's own settings file (ORV10.ini): window placement,
// profiles, tested removals. Keys keep whatever a caption holds ("=", blanks,
// letter case: "Foo" and "foo" are two keys); a key written by another program
// still reads, ignoring case. Saving is atomic, and a file that could not be read
// is never replaced.
#include "platform/failure.h"
#include "platform/ini_document.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace startup {

class StartupSettings {
public:
    // The file: ORV10/System/ORV10.ini below the data root.
    static std::filesystem::path defaultPath();

    // Reads the file; a missing file is an empty one. error is set when it exists but cannot be read.
    static StartupSettings load(const std::filesystem::path& path, std::string* error = nullptr);
    // Writes it back atomically. A failure when it could not be written or was not readable.
    platform::Status save() const;

    const std::filesystem::path& path() const { return path_; }
    std::vector<std::string> sectionNames() const;
    bool hasSection(std::string_view section) const;
    // The section's keys and values in file order, keys unescaped.
    std::vector<std::pair<std::string, std::string>> entries(std::string_view section) const;
    // A key: the exact key first, then one that differs only in case.
    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    void setValue(std::string_view section, std::string_view key, std::string_view value);
    bool removeKey(std::string_view section, std::string_view key);
    void eraseSection(std::string_view section);

private:
    std::filesystem::path path_;
    platform::IniDocument doc_;
    bool unreadable_ = false;
};

} // namespace startup
