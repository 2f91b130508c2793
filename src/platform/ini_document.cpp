#include "platform/ini_document.h"

#include <algorithm>

namespace platform {

namespace {

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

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

// Names may not hold "=", "[" at the start, or line breaks.
std::string safeKey(std::string_view key) {
    std::string out = oneLine(trim(key));
    std::replace(out.begin(), out.end(), '=', '_');
    if (!out.empty() && (out.front() == '[' || out.front() == ';' || out.front() == '#')) out.front() = '_';
    return out;
}

std::string safeSection(std::string_view section) {
    std::string out = oneLine(trim(section));
    std::replace(out.begin(), out.end(), ']', '_');
    return out;
}

} // namespace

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
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        std::string_view t = trim(raw);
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
        if (!t.empty() && t.front() != ';' && t.front() != '#' && eq != std::string_view::npos &&
            !trim(t.substr(0, eq)).empty()) {
            line.isKey = true;
            line.key = std::string(trim(t.substr(0, eq)));
            line.value = std::string(trim(t.substr(eq + 1)));
        }
        doc.sections_.back().lines.push_back(std::move(line));
    }
    return doc;
}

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

IniDocument::Section* IniDocument::findSection(std::string_view name) {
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
    for (const Line& l : s->lines)
        if (l.isKey && equalsIgnoreCase(l.key, key)) return l.value;
    return std::nullopt;
}

void IniDocument::setValue(std::string_view section, std::string_view key, std::string_view value) {
    std::string k = safeKey(key);
    std::string v = oneLine(value);
    // Look the section up by the name it is stored under, so a name with "]" is not added again each time.
    Section* s = findSection(safeSection(section));
    if (!s) {
        if (sections_.empty()) sections_.push_back({});
        Section fresh;
        fresh.name = safeSection(section);
        sections_.push_back(std::move(fresh));
        s = &sections_.back();
    }
    for (Line& l : s->lines) {
        if (l.isKey && equalsIgnoreCase(l.key, k)) {
            l.value = v;
            l.raw = l.key + "=" + v;
            return;
        }
    }
    Line line;
    line.isKey = true;
    line.key = k;
    line.value = v;
    line.raw = k + "=" + v;
    // New keys go after the section's last key, before trailing blank lines.
    auto pos = s->lines.end();
    while (pos != s->lines.begin() && trim((pos - 1)->raw).empty())
        --pos;
    s->lines.insert(pos, std::move(line));
}

bool IniDocument::removeKey(std::string_view section, std::string_view key) {
    Section* s = findSection(section);
    if (!s) return false;
    auto it = std::find_if(s->lines.begin(), s->lines.end(),
                           [&](const Line& l) { return l.isKey && equalsIgnoreCase(l.key, key); });
    if (it == s->lines.end()) return false;
    s->lines.erase(it);
    return true;
}

bool IniDocument::removeSection(std::string_view section) {
    // A document built empty has not even the lead section to skip.
    if (sections_.empty()) return false;
    for (auto it = sections_.begin() + 1; it < sections_.end(); ++it) {
        if (equalsIgnoreCase(it->name, section)) {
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
            if (l.isKey) out.push_back(l.key);
    return out;
}

bool IniDocument::hasSection(std::string_view section) const {
    return findSection(section) != nullptr;
}

} // namespace platform
