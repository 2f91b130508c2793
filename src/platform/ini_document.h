#pragma once
// The INI text format shared by the settings storage and the emulated WIN.INI.
// Parsing never fails: lines it does not understand are kept as they are, and
// comments, blank lines and unknown keys survive a load and save unchanged.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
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
    // Keys hold any bytes: they are stored escaped (escapeKey) and given back as they were set.
    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    void setValue(std::string_view section, std::string_view key, std::string_view value);
    bool removeKey(std::string_view section, std::string_view key);
    bool removeSection(std::string_view section);
    std::vector<std::string> sections() const;
    std::vector<std::string> keys(std::string_view section) const;
    bool hasSection(std::string_view section) const;
    // The section's keys and values in file order (a key written twice comes twice).
    std::vector<std::pair<std::string, std::string>> entries(std::string_view section) const;

    // Keys that differ only in case are different keys for setValue (captions, where
    // "Foo" and "foo" are two entries); reading still prefers the exact key and
    // then takes one that differs only in case, as written by another program.
    void keepKeysApartByCase(bool on) { keysApartByCase_ = on; }

    // A key's stored form: "%XX" for each byte that would end it or change the
    // line's meaning ("=", control bytes, outer blanks, a leading "[", ";" or "#",
    // and "%" itself). Other keys are stored as they are. Also usable for values
    // that must keep their exact bytes.
    static std::string escapeKey(std::string_view key);
    // Undoes only the escapes escapeKey writes; any other "%" is an older key's own.
    static std::string unescapeKey(std::string_view stored);

private:
    struct Line {
        std::string raw;  // the line as read (for comments, blanks and unknown lines)
        std::string key;  // set for key=value lines: as stored
        std::string name; // the key unescaped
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

    template <class Lines> static auto findKeyLine(Lines& lines, std::string_view key, bool exactOnly);

    std::vector<Section> sections_;
    bool keysApartByCase_ = false;
    bool crlf_ = false;
    bool bom_ = false; // kept, so a file saved again reads the same in other programs
};

} // namespace platform
