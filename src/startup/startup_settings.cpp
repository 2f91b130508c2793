#include "startup/startup_settings.h"
#include "startup/startup_entry.h"

#include "platform/atomic_file.h"
#include "platform/item_action.h"
#include "shell/data_folders.h"
#include "startup/startup_files.h"

#include <algorithm>

namespace startup {

namespace {

char lowerChar(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = lowerChar(c);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// Values stay on one line; commands never hold line breaks.
std::string oneLine(std::string_view value) {
    std::string out(value);
    std::replace_if(
        out.begin(), out.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    return out;
}

} // namespace

std::filesystem::path StartupSettings::defaultPath() {
    std::filesystem::path folder = shell::dataFolder(shell::DataFolder::System);
    return folder.empty() ? folder : folder / "ORV10.ini";
}

std::string StartupSettings::escapeKey(std::string_view key) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < key.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(key[i]);
        bool edge = i == 0 || i + 1 == key.size();
        bool special = c == '%' || c == '=' || c < 0x20 || c == 0x7f || (edge && (c == ' ' || c == '\t')) ||
                       (i == 0 && (c == '[' || c == ';' || c == '#'));
        if (special) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string StartupSettings::unescapeKey(std::string_view raw) {
    std::string out;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '%' && i + 2 < raw.size() + 0 && hexValue(raw[i + 1]) >= 0 &&
            hexValue(raw[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(raw[i + 1]) * 16 + hexValue(raw[i + 2]));
            i += 2;
        } else {
            out += raw[i];
        }
    }
    return out;
}

StartupSettings StartupSettings::load(const std::filesystem::path& path, std::string* error) {
    StartupSettings settings;
    settings.path_ = path;
    settings.sections_.push_back({});
    auto read = platform::readWholeFile(path);
    if (!read) {
        std::error_code existsError;
        if (std::filesystem::exists(path, existsError) || existsError) {
            settings.unreadable_ = true;
            if (error) *error = "Cannot read " + path.string() + ": " + read.failure().code.message();
        }
        return settings;
    }
    std::string& text = *read;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.erase(0, 3);
    std::string_view rest = text;
    while (!rest.empty()) {
        auto end = rest.find('\n');
        std::string_view raw = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        std::string_view t = trim(raw);
        if (t.size() >= 2 && t.front() == '[' && t.find(']') != std::string_view::npos) {
            settings.sections_.push_back({std::string(trim(t.substr(1, t.find(']') - 1))), {}});
            continue;
        }
        Line line{std::string(raw), {}, {}, false};
        auto eq = t.find('=');
        if (!t.empty() && t.front() != ';' && t.front() != '#' && eq != std::string_view::npos && eq > 0) {
            line.isKey = true;
            line.key = unescapeKey(trim(t.substr(0, eq)));
            line.value = std::string(trim(t.substr(eq + 1)));
        }
        settings.sections_.back().lines.push_back(std::move(line));
    }
    return settings;
}

bool StartupSettings::save(std::string* error) const {
    if (unreadable_) {
        if (error)
            *error = "The settings file " + path_.string() + " could not be read, so it is not replaced.";
        return false;
    }
    std::string text;
    for (const Section& section : sections_) {
        if (section.name.empty() && section.lines.empty()) continue;
        if (!section.name.empty() || &section != &sections_.front()) text += "[" + section.name + "]\n";
        for (const Line& line : section.lines)
            text += (line.isKey ? escapeKey(line.key) + "=" + line.value : line.raw) + "\n";
    }
    // Profiles and records of removed entries (with their commands) are the user's own: 0600.
    std::string message;
    std::error_code ec;
    std::filesystem::create_directories(path_.parent_path(), ec);
    platform::Directory folder = openPlace(path_.parent_path(), true, true, message);
    if (!folder) {
        if (error) *error = message;
        return false;
    }
    if (platform::Status written =
            platform::writeFileIn(folder, path_.filename().string(), text, kPrivateMode);
        !written) {
        if (error) *error = "Cannot write " + path_.string() + ": " + written.failure().message;
        return false;
    }
    return true;
}

StartupSettings::Section* StartupSettings::find(std::string_view name) {
    for (Section& s : sections_)
        if (!s.name.empty() && equalsIgnoreCase(s.name, name)) return &s;
    return nullptr;
}

const StartupSettings::Section* StartupSettings::find(std::string_view name) const {
    return const_cast<StartupSettings*>(this)->find(name);
}

StartupSettings::Line* StartupSettings::findKey(Section& section, std::string_view key) {
    Line* folded = nullptr;
    for (Line& line : section.lines) {
        if (!line.isKey) continue;
        if (line.key == key) return &line;
        if (!folded && equalsIgnoreCase(line.key, key)) folded = &line;
    }
    return folded;
}

std::vector<std::string> StartupSettings::sectionNames() const {
    std::vector<std::string> names;
    for (const Section& s : sections_)
        if (!s.name.empty()) names.push_back(s.name);
    return names;
}

bool StartupSettings::hasSection(std::string_view section) const {
    return find(section) != nullptr;
}

std::vector<std::pair<std::string, std::string>> StartupSettings::entries(std::string_view section) const {
    std::vector<std::pair<std::string, std::string>> out;
    if (const Section* s = find(section))
        for (const Line& line : s->lines)
            if (line.isKey) out.emplace_back(line.key, line.value);
    return out;
}

std::optional<std::string> StartupSettings::value(std::string_view section, std::string_view key) const {
    const Section* s = find(section);
    if (!s) return std::nullopt;
    Line* line = const_cast<StartupSettings*>(this)->findKey(*const_cast<Section*>(s), key);
    return line ? std::optional<std::string>(line->value) : std::nullopt;
}

void StartupSettings::setValue(std::string_view section, std::string_view key, std::string_view value) {
    Section* s = find(section);
    if (!s) {
        sections_.push_back({oneLine(section), {}});
        s = &sections_.back();
    }
    // An exact key only: a caption that differs in case is another entry.
    for (Line& line : s->lines) {
        if (line.isKey && line.key == key) {
            line.value = oneLine(trim(value));
            return;
        }
    }
    s->lines.push_back({{}, std::string(key), oneLine(trim(value)), true});
}

bool StartupSettings::removeKey(std::string_view section, std::string_view key) {
    Section* s = find(section);
    if (!s) return false;
    Line* line = findKey(*s, key);
    if (!line) return false;
    s->lines.erase(s->lines.begin() + (line - s->lines.data()));
    return true;
}

void StartupSettings::eraseSection(std::string_view section) {
    sections_.erase(std::remove_if(sections_.begin(), sections_.end(),
                                   [&](const Section& s) {
                                       return !s.name.empty() && equalsIgnoreCase(s.name, section);
                                   }),
                    sections_.end());
}

} // namespace startup
