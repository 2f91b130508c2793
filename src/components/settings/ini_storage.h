#pragma once
// The suite's INI settings storage: typed reads with defaults over an
// IniDocument, and an atomic save. Loading never writes, so a damaged or
// foreign file stays as it is until the user's settings are saved again.
#include "platform/failure.h"
#include "platform/ini_document.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace settings {

class IniStorage {
public:
    enum class LoadStatus {
        Loaded,     // the file was read
        Missing,    // no file yet: every read gives its default
        Unreadable, // the file exists but could not be read: every read gives its default
    };

    IniStorage() = default;
    explicit IniStorage(std::filesystem::path file) : file_(std::move(file)) {}

    void setFileName(std::filesystem::path file) { file_ = std::move(file); }
    const std::filesystem::path& fileName() const { return file_; }

    LoadStatus load();
    // Writes the document to the file atomically, creating its folder.
    platform::Status save();

    std::string readString(const std::string& section, const std::string& key, const std::string& def) const;
    // "TRUE", "YES", "Y" (and "1") are true; "FALSE", "NO", "N" (and "0") are false; anything else gives def.
    bool readBool(const std::string& section, const std::string& key, bool def) const;
    // A value that is not a whole number in range gives def.
    long long readInt(const std::string& section, const std::string& key, long long def) const;
    // A list stored as "key.Count" and "key.Item0" ... ; missing gives def.
    std::vector<std::string> readList(const std::string& section, const std::string& key,
                                      const std::vector<std::string>& def = {}) const;

    void writeString(const std::string& section, const std::string& key, const std::string& value);
    void writeBool(const std::string& section, const std::string& key, bool value);
    void writeInt(const std::string& section, const std::string& key, long long value);
    void writeList(const std::string& section, const std::string& key, const std::vector<std::string>& items);

    bool hasKey(const std::string& section, const std::string& key) const;
    platform::IniDocument& document() { return doc_; }

private:
    std::filesystem::path file_;
    platform::IniDocument doc_;
};

} // namespace settings
