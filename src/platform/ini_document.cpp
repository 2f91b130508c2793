/*
 * Parses INI text into sections of lines that keep their raw text, so serialize writes comments,
 * blank lines and unknown lines back byte for byte and rebuilds only the lines setValue touches.
 * Index 0 of sections_ is a lead section without a header, holding the lines before the first
 * header. Parse always adds it, sections() and removeSection skip it, and findSection reaches it
 * only by an empty name. Every lookup and every insert passes section names through safeSection.
 */
#include "platform/ini_document.h"

#include <algorithm>

namespace platform {

namespace {

// Folds only ASCII A-Z; every other byte, UTF-8 included, must match exactly.
bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

// A CR is stripped only at the end, where a CR LF line leaves it.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Values are kept on one line: line breaks inside a value would make new keys.
std::string oneLine(std::string_view value) {
    std::string out(value);
    for (char& c : out)
        if (c == '\n' || c == '\r') c = ' ';
    return out;
}

// Parse ends a header name at its first "]", so "a]b" is stored as "a_b", which a later parse
// reads back unchanged.
std::string safeSection(std::string_view section) {
    std::string out = oneLine(trim(section));
    std::replace(out.begin(), out.end(), ']', '_');
    return out;
}

// These are the bytes escapeKey may write as %XX; unescapeKey decodes no others, so a stored "%41"
// stays as it is.
bool isEscapedByte(unsigned char c) {
    return c == '%' || c == '=' || c < 0x20 || c == 0x7f || c == ' ' || c == '[' || c == ';' || c == '#';
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

} // namespace

// Blanks are escaped only before the first and after the last other byte, so " a b " becomes "%20a
// b%20". A key of blanks only has no such byte (first is npos), so every blank in it is escaped.
// "[", ";" and "#" are escaped only at the start, where parse would read a header or a comment.
std::string IniDocument::escapeKey(std::string_view key) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    const std::size_t first = key.find_first_not_of(" \t");
    const std::size_t last = key.find_last_not_of(" \t");
    for (std::size_t i = 0; i < key.size(); ++i) {
        auto c = static_cast<unsigned char>(key[i]);
        bool outer = first == std::string_view::npos || i < first || i > last;
        bool leading = i == 0 && (c == '[' || c == ';' || c == '#');
        if (c == '%' || c == '=' || c < 0x20 || c == 0x7f || (outer && c == ' ') || leading) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string IniDocument::unescapeKey(std::string_view stored) {
    std::string out;
    for (std::size_t i = 0; i < stored.size(); ++i) {
        // A "%" too near the end, followed by a non-hex digit, or naming a byte escapeKey never
        // escapes is copied as it is.
        if (stored[i] == '%' && i + 2 < stored.size()) {
            int hi = hexValue(stored[i + 1]), lo = hexValue(stored[i + 2]);
            if (hi >= 0 && lo >= 0 && isEscapedByte(static_cast<unsigned char>(hi * 16 + lo))) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += stored[i];
    }
    return out;
}

// The line for key: by its name (exactly, then ignoring case unless exactOnly),
// else (files from before keys were escaped) by the key as stored.
template <class Lines> auto IniDocument::findKeyLine(Lines& lines, std::string_view key, bool exactOnly) {
    // Each pass returns its first hit in file order. With exactOnly only this exact pass runs, so
    // "Foo" does not find "foo".
    auto it =
        std::find_if(lines.begin(), lines.end(), [&](const auto& l) { return l.isKey && l.name == key; });
    if (it == lines.end() && !exactOnly)
        it = std::find_if(lines.begin(), lines.end(),
                          [&](const auto& l) { return l.isKey && equalsIgnoreCase(l.name, key); });
    if (it == lines.end() && !exactOnly)
        it = std::find_if(lines.begin(), lines.end(), [&](const auto& l) {
            // Only lines where unescaping changed the key come here: "a%3Db" is found both as
            // "a=b" and as "a%3Db".
            return l.isKey && l.key != l.name && equalsIgnoreCase(l.key, key);
        });
    return it;
}

// crlf_ is set when any CR LF appears, and serialize then ends every line with one. The lead
// section is pushed first so that lines before a header have a place.
IniDocument IniDocument::parse(std::string_view text) {
    IniDocument doc;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        text.remove_prefix(3);
        doc.bom_ = true;
    }
    doc.crlf_ = text.find("\r\n") != std::string_view::npos;
    doc.sections_.push_back({});
    while (!text.empty()) {
        auto end = text.find('\n');
        std::string_view raw = text.substr(0, end);
        // Text ending in "\n" yields no extra empty line; serialize ends every line, so a last
        // line without a line end gains one.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        std::string_view t = trim(raw);
        // The name is the trimmed text up to the first "]", so "[ a ] ; x" is section "a";
        // headerRaw keeps the whole line for serialize.
        if (t.size() >= 2 && t.front() == '[' && t.find(']') != std::string_view::npos) {
            Section s;
            s.name = std::string(trim(t.substr(1, t.find(']') - 1)));
            s.headerRaw = std::string(raw);
            doc.sections_.push_back(std::move(s));
            continue;
        }
        Line line;
        line.raw = std::string(raw);
        auto eq = t.find('=');
        // The key ends at the first "=", so "a=b=c" gives key "a" and value "b=c"; other lines
        // keep only raw.
        if (!t.empty() && t.front() != ';' && t.front() != '#' && eq != std::string_view::npos &&
            !trim(t.substr(0, eq)).empty()) {
            line.isKey = true;
            line.key = std::string(trim(t.substr(0, eq)));
            line.name = unescapeKey(line.key);
            line.value = std::string(trim(t.substr(eq + 1)));
        }
        doc.sections_.back().lines.push_back(std::move(line));
    }
    return doc;
}

// The lead section has neither a name nor header text and is written without a header; a section
// added by setValue is written as "[name]".
std::string IniDocument::serialize() const {
    const char* eol = crlf_ ? "\r\n" : "\n";
    std::string out = bom_ ? "\xEF\xBB\xBF" : "";
    for (const Section& s : sections_) {
        if (!s.headerRaw.empty() || !s.name.empty()) {
            out += s.headerRaw.empty() ? "[" + s.name + "]" : s.headerRaw;
            out += eol;
        }
        for (const Line& l : s.lines) {
            out += l.raw;
            out += eol;
        }
    }
    return out;
}

// A name is looked up as setValue stores it, so a name with "]" is found again.
IniDocument::Section* IniDocument::findSection(std::string_view wanted) {
    const std::string name = safeSection(wanted);
    for (Section& s : sections_)
        if (equalsIgnoreCase(s.name, name) && (!name.empty() || &s == &sections_.front())) return &s;
    return nullptr;
}

const IniDocument::Section* IniDocument::findSection(std::string_view name) const {
    return const_cast<IniDocument*>(this)->findSection(name);
}

std::optional<std::string> IniDocument::value(std::string_view section, std::string_view key) const {
    const Section* s = findSection(section);
    if (!s) return std::nullopt;
    auto it = findKeyLine(s->lines, key, false);
    if (it == s->lines.end()) return std::nullopt;
    return it->value;
}

// An existing line keeps its stored key spelling, so setting "FOO" over "foo=1" writes "foo=...".
// Its raw text is rebuilt, which drops any spacing it had around "=".
void IniDocument::setValue(std::string_view section, std::string_view key, std::string_view value) {
    std::string k = escapeKey(key);
    std::string v = oneLine(value);
    // Look the section up by the name it is stored under, so a name with "]" is not added again each time.
    Section* s = findSection(section);
    if (!s) {
        // Only a document that was never parsed lacks the lead section; adding it first keeps the
        // new section from being taken for it.
        if (sections_.empty()) sections_.push_back({});
        Section fresh;
        fresh.name = safeSection(section);
        sections_.push_back(std::move(fresh));
        s = &sections_.back();
    }
    if (auto it = findKeyLine(s->lines, key, keysApartByCase_); it != s->lines.end()) {
        it->value = v;
        it->raw = it->key + "=" + v;
        return;
    }
    Line line;
    line.isKey = true;
    line.key = k;
    line.name = std::string(key);
    line.value = v;
    line.raw = k + "=" + v;
    // New keys go after the section's last key, before trailing blank lines.
    auto pos = s->lines.end();
    // For lines "a=1", "", "" the new key goes in at index 1; a trailing comment is not blank, so
    // the key goes after it.
    while (pos != s->lines.begin() && trim((pos - 1)->raw).empty())
        --pos;
    s->lines.insert(pos, std::move(line));
}

// The lookup ignores case even when keys are kept apart by case, and only the first matching line
// is removed; a key written twice keeps its second line.
bool IniDocument::removeKey(std::string_view section, std::string_view key) {
    Section* s = findSection(section);
    if (!s) return false;
    auto it = findKeyLine(s->lines, key, false);
    if (it == s->lines.end()) return false;
    s->lines.erase(it);
    return true;
}

bool IniDocument::removeSection(std::string_view section) {
    // A document built empty has not even the lead section to skip.
    if (sections_.empty()) return false;
    const std::string name = safeSection(section);
    // The search starts at index 1, so the lead section is never removed; only the first section
    // with the name is erased.
    for (auto it = sections_.begin() + 1; it < sections_.end(); ++it) {
        if (equalsIgnoreCase(it->name, name)) {
            sections_.erase(it);
            return true;
        }
    }
    return false;
}

std::vector<std::string> IniDocument::sections() const {
    std::vector<std::string> out;
    for (std::size_t i = 1; i < sections_.size(); ++i)
        out.push_back(sections_[i].name);
    return out;
}

std::vector<std::string> IniDocument::keys(std::string_view section) const {
    std::vector<std::string> out;
    if (const Section* s = findSection(section))
        for (const Line& l : s->lines)
            if (l.isKey) out.push_back(l.name);
    return out;
}

bool IniDocument::hasSection(std::string_view section) const {
    return findSection(section) != nullptr;
}

std::vector<std::pair<std::string, std::string>> IniDocument::entries(std::string_view section) const {
    std::vector<std::pair<std::string, std::string>> out;
    if (const Section* s = findSection(section))
        for (const Line& l : s->lines)
            if (l.isKey) out.emplace_back(l.name, l.value);
    return out;
}

} // namespace platform
