/*
 * Splits a .desktop text into lines, finds the [Desktop Entry] group, and reads or changes keys
 * inside it while every other line stays as written; text() joins the lines back. Each public
 * function builds a DesktopLines from the text, works on it, and returns text() or a DesktopFacts.
 * Hiding and editing store the earlier value of each changed key in a marker key (kPrefix or
 * kEditPrefix plus the key name, kAbsent when the key was missing). The restore functions read
 * those markers, put the values back and drop the markers. Name and Comment lookups pick localised
 * variants from the messages locale.
 */
#include "startup/desktop_file.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

namespace startup {

namespace {

// The only group searched or edited; keys in any other group are never read.
constexpr std::string_view kGroup = "[Desktop Entry]";
constexpr std::string_view kPrefix = "X-Verlane-";
// Stored as a marker's value when the key did not exist, so restoring removes the key instead of
// setting it.
constexpr std::string_view kAbsent = "(none)";
constexpr std::string_view kEditPrefix = "X-Verlane-Edited-";
// restoreRemembered and the changedByUs check go through these two keys only; kPrefix markers for
// any other key are not restored.
const char* const kDisablingKeys[] = {"Hidden", "X-GNOME-Autostart-enabled"};

// Stripping '\r' as well lets lines of a CR LF file compare the same as LF lines.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Case-insensitive after trimming: "TRUE", " true " and "1" count; anything else, empty included,
// is false.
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
        // Splitting happens at '\n' only, so CR LF lines keep their '\r'. A final '\n' yields no
        // empty last line, and finalNewline puts it back in text(): "a\nb\n" gives {a, b} with
        // finalNewline true, and "a\n\n" gives {a, ""}.
        std::size_t at = 0;
        while (at < text.size()) {
            auto end = text.find('\n', at);
            if (end == std::string_view::npos) end = text.size();
            lines.emplace_back(text.substr(at, end - at));
            at = end + 1;
        }
        locate();
    }

    // The group runs from the first line that trims to the header up to the next line that,
    // trimmed, starts with '['. With no header both bounds are lines.size(), so find scans
    // nothing.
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

    // Lines without '=' (blanks, comments) are skipped; a key written twice matches only its first
    // line.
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
        // Everything after the first '=', trimmed; escapes stay as written.
        return std::string(trim(t.substr(t.find('=') + 1)));
    }

    // Overwrites the first line of key in place, or inserts a new line, appending a header at the
    // end first when the group is missing. The value is written as given, with no escaping.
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
            // Recomputes the bounds so the appended header becomes the group, with groupEnd one
            // past it.
            locate();
        }
        // After the group's last key, so blank lines before the next group stay where they were.
        std::size_t at = groupEnd;
        // Steps back over blank lines at the group's end, never above the header. E.g. {[Desktop
        // Entry], A=1, "", [Other]} has groupEnd 3; at falls to 2 and the key goes between A=1 and
        // the blank line.
        while (at > groupStart + 1 && trim(lines[at - 1]).empty())
            --at;
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), line);
        // The insert lies after the header, so only the end moves.
        ++groupEnd;
    }

    // Only the first line of the key goes; a second copy would remain and be found by later calls.
    void remove(std::string_view key) {
        if (auto i = find(key)) {
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(*i));
            --groupEnd;
        }
    }

    // A missing X-GNOME-Autostart-enabled never disables; a present one disables unless it is
    // true.
    bool disabled() const {
        return isTrue(value("Hidden").value_or("false")) ||
               (value("X-GNOME-Autostart-enabled") && !isTrue(*value("X-GNOME-Autostart-enabled")));
    }

    // Sets key, remembering its first value unless a remembered one is already there.
    void setRemembering(std::string_view key, std::string_view value, std::string_view prefix = kPrefix) {
        if (prefix == kEditPrefix && this->value(key) == std::string(value)) return; // nothing edited
        std::string marker = std::string(prefix) + std::string(key);
        // The first change stores the old value or kAbsent; later changes find the marker and
        // update only the key, so the marker keeps the value from before any change. E.g. hiding a
        // file without Hidden leaves the marker at kAbsent and Hidden=true.
        if (!find(marker)) set(marker, this->value(key).value_or(std::string(kAbsent)));
        set(key, value);
    }

    // Puts back every remembered key and drops the markers.
    void restoreRemembered() {
        // A key with no marker was never changed by hiding and stays untouched; otherwise kAbsent
        // removes it, any other value is written back, and the marker goes either way.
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

    // Joins with '\n' and adds one after the last line only when finalNewline, so a text no edit
    // touched comes back byte for byte.
    std::string text() const {
        std::string out;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            out += lines[i];
            if (i + 1 < lines.size() || finalNewline) out += '\n';
        }
        return out;
    }
};

// The variants of a locale to try, most precise first: lang_COUNTRY@MODIFIER,
// lang_COUNTRY, lang@MODIFIER, lang (the encoding never matters).
std::vector<std::string> localeVariants(std::string_view locale) {
    std::string l(locale);
    std::string modifier;
    if (auto at = l.find('@'); at != std::string::npos) {
        modifier = l.substr(at);
        l.erase(at);
    }
    if (auto dot = l.find('.'); dot != std::string::npos) l.erase(dot);
    // E.g. "de_AT.UTF-8@euro" gives de_AT@euro, de_AT, de@euro, de; the '@' and '_' stay on their
    // pieces so they join straight back. "C", "POSIX" and empty give no variants, so only the
    // plain key is tried.
    if (l.empty() || l == "C" || l == "POSIX") return {};
    std::string lang = l, country;
    if (auto us = l.find('_'); us != std::string::npos) {
        lang = l.substr(0, us);
        country = l.substr(us);
    }
    std::vector<std::string> out;
    if (!country.empty() && !modifier.empty()) out.push_back(lang + country + modifier);
    if (!country.empty()) out.push_back(lang + country);
    if (!modifier.empty()) out.push_back(lang + modifier);
    out.push_back(lang);
    return out;
}

// The key of the best localised value of key, or empty when the group has none.
std::string localisedKey(const DesktopLines& d, std::string_view key, std::string_view locale) {
    // Tries key[variant] in the order above, then the plain key; empty only when neither is in the
    // group.
    for (const std::string& variant : localeVariants(locale)) {
        std::string localised = std::string(key) + "[" + variant + "]";
        if (d.find(localised)) return localised;
    }
    return d.find(key) ? std::string(key) : std::string();
}

// Decodes \s, \n, \t and \r; any other escaped character, backslash included, stands for itself,
// and a lone trailing backslash is kept.
std::string unescapeString(std::string_view v) {
    std::string out;
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (v[i] != '\\' || i + 1 == v.size()) {
            out += v[i];
            continue;
        }
        char c = v[++i];
        out += c == 's' ? ' ' : c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
    }
    return out;
}

} // namespace

// Each backslash doubles and each line break becomes an escape, so the value stays on one line;
// only a blank at index 0 becomes \s.
std::string escapeDesktopString(std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        char c = value[i];
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\r')
            out += "\\r";
        else if (c == ' ' && i == 0)
            out += "\\s"; // a leading blank would be trimmed away
        else
            out += c;
    }
    return out;
}

std::optional<std::string> escapeDesktopExec(std::string_view command) {
    // The words as the shell would pass them.
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    // Outside quotes a blank ends a word; quoted runs and escaped characters join the current
    // word, so a'b'c is the one word abc, and '' alone makes an empty word because inWord is set
    // first.
    for (std::size_t i = 0; i < command.size(); ++i) {
        char c = command[i];
        if (c == ' ' || c == '\t') {
            if (inWord) words.push_back(std::move(word));
            word.clear();
            inWord = false;
            continue;
        }
        inWord = true;
        if (c == '\\') {
            // A backslash with nothing after it fails the whole command.
            if (++i == command.size()) return std::nullopt;
            word += command[i];
        } else if (c == '\'') {
            auto end = command.find('\'', i + 1);
            if (end == std::string_view::npos) return std::nullopt;
            word += command.substr(i + 1, end - i - 1);
            i = end;
        } else if (c == '"') {
            // Inside double quotes the backslash is dropped only before ", \, $ or `; before any
            // other character both are kept, as a shell does.
            for (++i; i < command.size() && command[i] != '"'; ++i) {
                if (command[i] == '\\' && i + 1 < command.size() &&
                    std::string_view("\"\\$`").find(command[i + 1]) != std::string_view::npos)
                    ++i;
                word += command[i];
            }
            // Reaching the end means the closing quote never came.
            if (i == command.size()) return std::nullopt;
        } else {
            word += c;
        }
    }
    if (inWord) words.push_back(std::move(word));

    constexpr std::string_view reserved = " \t\n\"'\\><~|&;$*?#()`";
    std::string exec;
    for (const std::string& w : words) {
        std::string arg;
        bool quote = w.empty() || w.find_first_of(reserved) != std::string::npos;
        for (char c : w) {
            if (c == '%')
                arg += "%%";
            else if (quote && (c == '"' || c == '`' || c == '$' || c == '\\'))
                arg += std::string("\\") + c;
            else
                arg += c;
        }
        if (!exec.empty()) exec += ' ';
        // E.g. typed echo 'a b' 'c\d' gives the words echo, a b and c\d, so exec is echo "a b"
        // "c\\d" and the text written is echo "a b" "c\\\\d".
        exec += quote ? "\"" + arg + "\"" : arg;
    }
    // The file's own string escapes come on top: every backslash is written twice.
    std::string out;
    for (char c : exec)
        out += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return out;
}

// exec is written as given, without the string escaping that name, comment and icon get; Comment
// and Icon lines appear only when non-empty.
std::string newDesktopText(std::string_view name, std::string_view exec, std::string_view comment,
                           std::string_view icon) {
    std::string text = "[Desktop Entry]\nType=Application\nName=" + escapeDesktopString(name) + "\n";
    if (!comment.empty()) text += "Comment=" + escapeDesktopString(comment) + "\n";
    text += "Exec=" + std::string(exec) + "\n";
    if (!icon.empty()) text += "Icon=" + escapeDesktopString(icon) + "\n";
    return text;
}

std::string editDesktopText(std::string_view text, std::string_view name, std::string_view exec,
                            std::string_view comment, std::string_view locale) {
    DesktopLines d(text);
    // An empty locale falls back to the environment as readDesktopFacts does, so the edit changes
    // the keys the reader displayed, e.g. Name[de] rather than a new plain Name.
    std::string lang = locale.empty() ? messagesLocale() : std::string(locale);
    std::string nameKey = localisedKey(d, "Name", lang);
    std::string commentKey = localisedKey(d, "Comment", lang);
    d.setRemembering(nameKey.empty() ? "Name" : nameKey, escapeDesktopString(name), kEditPrefix);
    d.setRemembering("Exec", exec, kEditPrefix);
    std::string commentValue = escapeDesktopString(comment);
    // A comment line is written only when there is text or an existing key to carry the marker; an
    // empty comment with no key adds nothing.
    if (!comment.empty() || !commentKey.empty())
        d.setRemembering(commentKey.empty() ? "Comment" : commentKey, commentValue, kEditPrefix);
    // The old comment was remembered just above, so removing the key here can still be taken back
    // by revertEditText.
    if (comment.empty() && !commentKey.empty()) d.remove(commentKey);
    return d.text();
}

std::string revertEditText(std::string_view text) {
    DesktopLines d(text);
    // Markers are collected first, because setting keys and removing markers shift the line
    // indices the scan walks.
    std::vector<std::pair<std::string, std::string>> remembered;
    for (std::size_t i = d.groupStart + 1; i < d.groupEnd && d.groupStart < d.lines.size(); ++i) {
        std::string_view t = trim(d.lines[i]);
        auto eq = t.find('=');
        if (eq == std::string_view::npos) continue;
        std::string_view key = trim(t.substr(0, eq));
        if (key.starts_with(kEditPrefix))
            remembered.emplace_back(std::string(key), std::string(trim(t.substr(eq + 1))));
    }
    for (const auto& [marker, old] : remembered) {
        std::string key = marker.substr(kEditPrefix.size());
        // kAbsent means the key did not exist before the first edit, so it is removed rather than
        // set.
        if (old == kAbsent)
            d.remove(key);
        else
            d.set(key, old);
        d.remove(marker);
    }
    return d.text();
}

// The first variable set and non-empty wins; none gives empty, which leaves only the plain keys to
// be read.
std::string messagesLocale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* v = std::getenv(name); v && *v) return v;
    return {};
}

DesktopFacts readDesktopFacts(std::string_view text, std::string_view locale) {
    DesktopLines d(text);
    DesktopFacts facts;
    // A missing Type counts as Application; only Type=Link takes the command from URL.
    bool link = d.value("Type").value_or("Application") == "Link";
    facts.command = d.value(link ? "URL" : "Exec").value_or("");
    facts.disabled = d.disabled();
    facts.hidden = isTrue(d.value("Hidden").value_or("false"));
    facts.systemdSkip = isTrue(d.value("X-systemd-skip").value_or("false"));
    facts.onlyShowIn = d.value("OnlyShowIn").value_or("");
    facts.notShowIn = d.value("NotShowIn").value_or("");
    facts.tryExec = d.value("TryExec").value_or("");
    facts.icon = d.value("Icon").value_or("");
    std::string lang = locale.empty() ? messagesLocale() : std::string(locale);
    facts.nameKey = localisedKey(d, "Name", lang);
    // The dereference holds because localisedKey returns only a key that find located.
    if (!facts.nameKey.empty()) facts.name = unescapeString(*d.value(facts.nameKey));
    facts.commentKey = localisedKey(d, "Comment", lang);
    if (!facts.commentKey.empty()) facts.comment = unescapeString(*d.value(facts.commentKey));
    // changedByUs looks only at the disabling-key markers, edited at any edit marker, so one entry
    // can carry both.
    for (const char* key : kDisablingKeys)
        if (d.find(std::string(kPrefix) + key)) facts.changedByUs = true;
    for (std::size_t i = d.groupStart + 1; i < d.groupEnd && d.groupStart < d.lines.size(); ++i)
        if (trim(d.lines[i]).starts_with(kEditPrefix)) facts.edited = true;
    // Only present keys are listed, in this fixed order: OnlyShowIn=GNOME and TryExec=app give
    // "OnlyShowIn=GNOME; TryExec=app".
    for (const char* key : {"OnlyShowIn", "NotShowIn", "TryExec"}) {
        if (auto v = d.value(key)) {
            if (!facts.conditions.empty()) facts.conditions += "; ";
            facts.conditions += std::string(key) + "=" + *v;
        }
    }
    return facts;
}

// Hiding twice keeps the marker from the first time, so unhiding returns the value from before any
// hide.
std::string hideDesktopText(std::string_view text) {
    DesktopLines d(text);
    d.setRemembering("Hidden", "true");
    return d.text();
}

std::string unhideDesktopText(std::string_view text) {
    DesktopLines d(text);
    d.restoreRemembered();
    // After the markers are restored the entry may still be off by its own keys; those are flipped
    // through setRemembering, which leaves markers so a later restore gives that off state back.
    if (d.disabled()) {
        if (isTrue(d.value("Hidden").value_or("false"))) d.setRemembering("Hidden", "false");
        if (d.value("X-GNOME-Autostart-enabled") && !isTrue(*d.value("X-GNOME-Autostart-enabled")))
            d.setRemembering("X-GNOME-Autostart-enabled", "true");
    }
    return d.text();
}

// Edit markers and the values they cover stay as they are; only the disabling keys are put back.
std::string withoutOurChanges(std::string_view text) {
    DesktopLines d(text);
    d.restoreRemembered();
    return d.text();
}

} // namespace startup
