#pragma once
// The INI text format shared by the settings storage and the emulated WIN.INI.
// Parsing never fails: lines it does not understand are kept as they are, and
// comments, blank lines and unknown keys survive a load and save unchanged.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class IniDocument {
public:
    // Parses text (UTF-8; a leading BOM and CR LF line ends are accepted).
    static IniDocument parse(std::string_view text);
    // The text again, with "\n" line ends (or "\r\n" when the parsed text used them) and its BOM, if it had
    // one.
    std::string serialize() const;

    // Section and key names compare ignoring ASCII case, as Windows profile calls do.
    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    void setValue(std::string_view section, std::string_view key, std::string_view value);
    bool removeKey(std::string_view section, std::string_view key);
    bool removeSection(std::string_view section);
    std::vector<std::string> sections() const;
    std::vector<std::string> keys(std::string_view section) const;
    bool hasSection(std::string_view section) const;

private:
    struct Line {
        std::string raw; // the line as read (for comments, blanks and unknown lines)
        std::string key; // set for key=value lines
        std::string value;
        bool isKey = false;
    };
    struct Section {
        std::string name;      // empty for lines before the first header
        std::string headerRaw; // the header line as read
        std::vector<Line> lines;
    };
    Section* findSection(std::string_view name);
    const Section* findSection(std::string_view name) const;

    std::vector<Section> sections_;
    bool crlf_ = false;
    bool bom_ = false; // kept, so a file saved again reads the same in other programs
};

} // namespace platform
