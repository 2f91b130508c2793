/*
 * Parses and writes the REGEDIT4 text of the emulated registry. parse splits the text into lines
 * and sorts them into a preamble and keys. It turns each value line into an Entry that keeps its
 * raw text and, for string values, the decoded name and text. serialize writes string entries anew
 * from name and text, and everything else from raw. find, hasSubkeys and exists look keys up by
 * full name ignoring ASCII case.
 */
#include "platform/registry_file.h"

#include <algorithm>

namespace platform::regfile {

namespace {

char lower(char c) {
    // ASCII only: other bytes, such as those of UTF-8 names, compare exactly.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool startsWithIgnoreCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && equalsIgnoreCase(s.substr(0, prefix.size()), prefix);
}

std::string_view trimRight(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Reads a quoted string starting at s[pos] == '"'; pos ends after the closing quote.
std::optional<std::string> readQuoted(std::string_view s, std::size_t& pos) {
    std::string out;
    for (++pos; pos < s.size(); ++pos) {
        char c = s[pos];
        if (c == '"') {
            ++pos;
            return out;
        }
        // Unknown escapes keep their backslash, so "\x" stays "\x". A backslash as the last byte
        // is kept plainly, and then no closing quote is found.
        if (c == '\\' && pos + 1 < s.size()) {
            char next = s[++pos];
            if (next == 'n')
                out += '\n';
            else if (next == 'r')
                out += '\r';
            else if (next == '\\' || next == '"')
                out += next;
            else
                out.append({'\\', next});
        } else {
            out += c;
        }
    }
    // No closing quote: nullopt.
    return std::nullopt;
}

// Line breaks are escaped too: written raw they would split the value.
std::string quoted(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '\\' || c == '"')
            out += '\\', out += c;
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out + "\"";
}

// A value line: "name"="text", @="text", or "name"=<other type> (kept raw).
Entry parseValueLine(std::string_view line) {
    Entry entry;
    entry.raw = std::string(line);
    std::size_t pos = 0;
    std::optional<std::string> name;
    if (line.front() == '@')
        name = std::string(), pos = 1;
    else if (line.front() == '"')
        name = readQuoted(line, pos);
    // The line must begin with @= or "name"=; anything else keeps only raw.
    if (!name || pos >= line.size() || line[pos] != '=') return entry;
    entry.name = name;
    ++pos;
    if (pos < line.size() && line[pos] == '"') {
        std::optional<std::string> text = readQuoted(line, pos);
        // Text is set only when the quoted string reaches the end of the line. "a"="b" gives text
        // b, while "a"=dword:1 and "a"="b"x give name a and no text.
        if (text && pos == line.size()) entry.text = std::move(text);
    }
    return entry;
}

} // namespace

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

Document Document::parse(std::string_view text) {
    Document doc;
    Key* current = nullptr;
    bool continued = false; // the previous raw value ended with "\": this line belongs to it
    bool first = true;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        // Trailing spaces, tabs and CR are dropped, so CRLF files read like LF ones.
        std::string_view line = trimRight(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // The three-byte prefix is stripped, and the REGEDIT4 header skipped, only on the first
        // line.
        if (first && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
        bool header = first && line == "REGEDIT4";
        first = false;
        if (header) continue;
        // A raw value ending in a backslash takes the following lines into its raw text, joined by
        // "\n", until a line no longer ends in one.
        if (continued && current && !current->entries.empty()) {
            current->entries.back().raw += "\n" + std::string(line);
            continued = !line.empty() && line.back() == '\\';
            continue;
        }
        continued = false;
        // Blank lines are dropped; serialize puts its own blank line after each key.
        if (line.empty()) continue;
        if (line.front() == '[' && line.back() == ']') {
            std::string name(line.substr(1, line.size() - 2));
            // A repeated header continues the existing key, so its values join the first section.
            current = doc.find(name);
            if (!current) {
                doc.keys.push_back({name, {}});
                current = &doc.keys.back();
            }
            continue;
        }
        if (!current) {
            doc.preamble.emplace_back(line);
            continue;
        }
        Entry entry = parseValueLine(line);
        // String values never continue onto the next line.
        continued = !entry.text && line.back() == '\\';
        current->entries.push_back(std::move(entry));
    }
    return doc;
}

std::string Document::serialize() const {
    // The header is always written, whatever the file began with.
    std::string out = "REGEDIT4\n\n";
    for (const std::string& line : preamble)
        out += line + "\n";
    if (!preamble.empty()) out += "\n";
    for (const Key& key : keys) {
        out += "[" + key.name + "]\n";
        for (const Entry& e : key.entries) {
            if (e.text)
                out += (e.name->empty() ? std::string("@") : quoted(*e.name)) + "=" + quoted(*e.text) + "\n";
            else
                out += e.raw + "\n";
        }
        out += "\n";
    }
    return out;
}

Key* Document::find(std::string_view fullName) {
    for (Key& key : keys)
        if (equalsIgnoreCase(key.name, fullName)) return &key;
    return nullptr;
}

bool Document::hasSubkeys(std::string_view fullName) const {
    // The separator in the prefix keeps "HKEY_CURRENT_USER\Soft" from matching
    // "HKEY_CURRENT_USER\Software".
    std::string prefix = std::string(fullName) + "\\";
    for (const Key& key : keys)
        if (startsWithIgnoreCase(key.name, prefix)) return true;
    return false;
}

bool Document::exists(std::string_view fullName) const {
    return const_cast<Document*>(this)->find(fullName) || hasSubkeys(fullName);
}

std::string cleanKeyPath(std::string_view path) {
    std::string out;
    std::size_t start = 0;
    // Running up to start == size handles the last part, and start ends past the size. Example:
    // "\A\\B\" yields "A\B", and an empty path yields "".
    while (start <= path.size()) {
        std::size_t end = std::min(path.find('\\', start), path.size());
        if (end > start) out += (out.empty() ? "" : "\\") + std::string(path.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

} // namespace platform::regfile
