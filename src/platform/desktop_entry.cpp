// Readers of the two text shortcut formats: freedesktop .desktop launchers and
// .url internet shortcuts. Both are INI text; nothing here touches the disk.
#include "platform/codepage.h"
#include "platform/ini_document.h"
#include "platform/paths.h"
#include "platform/shortcuts.h"

#include <vector>

namespace platform {

namespace {

// The escapes every .desktop string value may hold.
std::string unescapeValue(std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        char c = value[++i];
        out += c == 's' ? ' ' : c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
    }
    return out;
}

// Splits an Exec= line into words: blanks separate, double quotes group, and a
// backslash takes the next character as it is.
std::vector<std::string> splitExec(std::string_view line) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false, quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (c == '\\' && i + 1 < line.size()) {
            word += line[++i];
            inWord = true;
        } else if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if (!quoted && (c == ' ' || c == '\t' || c == '\n')) {
            if (inWord) words.push_back(std::move(word));
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(std::move(word));
    return words;
}

// Drops the field codes (%f, %U, ...) the launcher would fill in; "%%" is a percent sign.
// Returns false when nothing but field codes was there.
bool removeFieldCodes(std::string& word) {
    std::string out;
    bool hadCode = false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (word[i] == '%' && i + 1 < word.size()) {
            if (word[++i] == '%')
                out += '%';
            else
                hadCode = true;
        } else {
            out += word[i];
        }
    }
    word = std::move(out);
    return !(hadCode && word.empty());
}

std::string quoteIfNeeded(const std::string& word) {
    if (!word.empty() && word.find_first_of(" \t\"\\") == std::string::npos) return word;
    std::string out = "\"";
    for (char c : word) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

} // namespace

ShortcutInfo parseDesktopEntry(std::string_view text) {
    ShortcutInfo info;
    info.kind = ShortcutInfo::Kind::Desktop;
    info.status = ShortcutInfo::Status::Unreadable;
    IniDocument doc = IniDocument::parse(text);
    const char* group = "Desktop Entry";
    if (doc.value(group, "Type").value_or("Application") == "Link") {
        info.target = unescapeValue(doc.value(group, "URL").value_or(""));
    } else {
        std::vector<std::string> words = splitExec(unescapeValue(doc.value(group, "Exec").value_or("")));
        bool first = true;
        for (std::string& word : words) {
            if (!removeFieldCodes(word)) continue;
            if (first)
                info.target = std::move(word);
            else
                info.arguments += (info.arguments.empty() ? "" : " ") + quoteIfNeeded(word);
            first = false;
        }
        info.workingDir = unescapeValue(doc.value(group, "Path").value_or(""));
    }
    if (!info.target.empty()) info.status = ShortcutInfo::Status::Loaded;
    return info;
}

ShortcutInfo parseInternetShortcut(std::string_view text) {
    ShortcutInfo info;
    info.kind = ShortcutInfo::Kind::Url;
    // Written on Windows these are in the ANSI code page.
    std::string utf8 = isValidUtf8(text) ? std::string(text) : cp1252ToUtf8(text);
    info.target = IniDocument::parse(utf8).value("InternetShortcut", "URL").value_or("");
    info.status = info.target.empty() ? ShortcutInfo::Status::Unreadable : ShortcutInfo::Status::Loaded;
    return info;
}

} // namespace platform
