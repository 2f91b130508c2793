#include "startup/desktop_file.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace startup {

namespace {

constexpr std::string_view kGroup = "[Desktop Entry]";
constexpr std::string_view kPrefix = "X-Verlane-";
constexpr std::string_view kAbsent = "(none)";
const char* const kDisablingKeys[] = {"Hidden", "X-GNOME-Autostart-enabled"};

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

bool isTrue(std::string_view v) {
    std::string lower(trim(v));
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return lower == "true" || lower == "1";
}

// The lines of a .desktop text and where its main group is.
struct DesktopLines {
    std::vector<std::string> lines;
    bool finalNewline = true;
    std::size_t groupStart = 0; // index of the header line, or lines.size() when missing
    std::size_t groupEnd = 0;   // one past the group's last line

    explicit DesktopLines(std::string_view text) {
        finalNewline = text.empty() || text.back() == '\n';
        std::size_t at = 0;
        while (at < text.size()) {
            auto end = text.find('\n', at);
            if (end == std::string_view::npos) end = text.size();
            lines.emplace_back(text.substr(at, end - at));
            at = end + 1;
        }
        locate();
    }

    void locate() {
        groupStart = lines.size();
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (trim(lines[i]) == kGroup) {
                groupStart = i;
                break;
            }
        if (groupStart == lines.size()) {
            groupEnd = groupStart;
            return;
        }
        groupEnd = groupStart + 1;
        while (groupEnd < lines.size() && !trim(lines[groupEnd]).starts_with("["))
            ++groupEnd;
    }

    std::optional<std::size_t> find(std::string_view key) const {
        for (std::size_t i = groupStart + 1; i < groupEnd; ++i) {
            std::string_view t = trim(lines[i]);
            auto eq = t.find('=');
            if (eq != std::string_view::npos && trim(t.substr(0, eq)) == key) return i;
        }
        return std::nullopt;
    }

    std::optional<std::string> value(std::string_view key) const {
        auto i = find(key);
        if (!i) return std::nullopt;
        std::string_view t = trim(lines[*i]);
        return std::string(trim(t.substr(t.find('=') + 1)));
    }

    void set(std::string_view key, std::string_view value) {
        // A file with CR LF line ends keeps them on the lines we write.
        bool crlf =
            std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return l.ends_with('\r'); });
        std::string line = std::string(key) + "=" + std::string(value) + (crlf ? "\r" : "");
        if (auto i = find(key)) {
            lines[*i] = line;
            return;
        }
        if (groupStart == lines.size()) {
            // At the end, so lines that belonged to no group stay outside it.
            if (!finalNewline && !lines.empty()) finalNewline = true;
            lines.emplace_back(kGroup);
            locate();
        }
        // After the group's last key, so blank lines before the next group stay where they were.
        std::size_t at = groupEnd;
        while (at > groupStart + 1 && trim(lines[at - 1]).empty())
            --at;
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), line);
        ++groupEnd;
    }

    void remove(std::string_view key) {
        if (auto i = find(key)) {
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(*i));
            --groupEnd;
        }
    }

    bool disabled() const {
        return isTrue(value("Hidden").value_or("false")) ||
               (value("X-GNOME-Autostart-enabled") && !isTrue(*value("X-GNOME-Autostart-enabled")));
    }

    // Sets key, remembering its first value unless a remembered one is already there.
    void setRemembering(std::string_view key, std::string_view value) {
        std::string marker = std::string(kPrefix) + std::string(key);
        if (!find(marker)) set(marker, this->value(key).value_or(std::string(kAbsent)));
        set(key, value);
    }

    // Puts back every remembered key and drops the markers.
    void restoreRemembered() {
        for (const char* key : kDisablingKeys) {
            std::string marker = std::string(kPrefix) + key;
            auto old = value(marker);
            if (!old) continue;
            if (*old == kAbsent)
                remove(key);
            else
                set(key, *old);
            remove(marker);
        }
    }

    std::string text() const {
        std::string out;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            out += lines[i];
            if (i + 1 < lines.size() || finalNewline) out += '\n';
        }
        return out;
    }
};

} // namespace

DesktopFacts readDesktopFacts(std::string_view text) {
    DesktopLines d(text);
    DesktopFacts facts;
    bool link = d.value("Type").value_or("Application") == "Link";
    facts.command = d.value(link ? "URL" : "Exec").value_or("");
    facts.disabled = d.disabled();
    for (const char* key : kDisablingKeys)
        if (d.find(std::string(kPrefix) + key)) facts.changedByUs = true;
    for (const char* key : {"OnlyShowIn", "NotShowIn", "TryExec"}) {
        if (auto v = d.value(key)) {
            if (!facts.conditions.empty()) facts.conditions += "; ";
            facts.conditions += std::string(key) + "=" + *v;
        }
    }
    return facts;
}

std::string hideDesktopText(std::string_view text) {
    DesktopLines d(text);
    d.setRemembering("Hidden", "true");
    return d.text();
}

std::string unhideDesktopText(std::string_view text) {
    DesktopLines d(text);
    d.restoreRemembered();
    if (d.disabled()) {
        if (isTrue(d.value("Hidden").value_or("false"))) d.setRemembering("Hidden", "false");
        if (d.value("X-GNOME-Autostart-enabled") && !isTrue(*d.value("X-GNOME-Autostart-enabled")))
            d.setRemembering("X-GNOME-Autostart-enabled", "true");
    }
    return d.text();
}

std::string withoutOurChanges(std::string_view text) {
    DesktopLines d(text);
    d.restoreRemembered();
    return d.text();
}

} // namespace startup
