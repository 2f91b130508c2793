/*
 * Keeps settings in an IniDocument held in memory. load() replaces the document from file_, the
 * read and write methods work only on that document, and save() writes the whole document back.
 * Strings pass through quote() and unquote(), so blanks at either end, line breaks and surrounding
 * quotes survive a round trip. Lists are kept as a Count key plus numbered Item keys.
 */
#include "components/settings/ini_storage.h"

#include "platform/atomic_file.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace settings {

namespace {
std::string upper(std::string s) {
    // The cast to unsigned char keeps negative chars away from toupper.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return s;
}
// Values that would not survive the INI text as they are (outer blanks, line
// breaks, surrounding quotes) are written quoted with backslash escapes.
bool needsQuotes(const std::string& v) {
    // An empty value is written bare.
    if (v.empty()) return false;
    if (v.front() == ' ' || v.front() == '\t' || v.back() == ' ' || v.back() == '\t' ||
        (v.size() >= 2 && v.front() == '"' && v.back() == '"'))
        return true;
    return v.find_first_of("\r\n") != std::string::npos;
}

// Escapes backslash, quote, CR, LF and tab inside quotes. For example, " a" followed by a newline
// becomes "\" a\\n\"".
std::string quote(const std::string& v) {
    std::string out = "\"";
    for (char c : v) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += c;
        }
    }
    return out + "\"";
}

std::string unquote(const std::string& v) {
    // Only a value that both starts and ends with a quote is unescaped. Anything else is returned
    // as it is.
    if (v.size() < 2 || v.front() != '"' || v.back() != '"') return v;
    std::string out;
    for (std::size_t i = 1; i + 1 < v.size(); ++i) {
        char c = v[i];
        // The i + 2 bound keeps the closing quote from being taken as an escaped character, so a
        // backslash just before it stays literal. An unknown escape gives the character itself, so
        // \" gives ".
        if (c == '\\' && i + 2 < v.size()) {
            char n = v[++i];
            out += n == 'n' ? '\n' : n == 'r' ? '\r' : n == 't' ? '\t' : n;
        } else {
            out += c;
        }
    }
    return out;
}
} // namespace

IniStorage::LoadStatus IniStorage::load() {
    // The document is reset first, so Missing and Unreadable leave it empty and every read gives
    // its default.
    doc_ = platform::IniDocument();
    std::error_code ec;
    if (!std::filesystem::exists(file_, ec)) return LoadStatus::Missing;
    auto text = platform::readWholeFile(file_);
    if (!text) return LoadStatus::Unreadable;
    doc_ = platform::IniDocument::parse(*text);
    return LoadStatus::Loaded;
}

platform::Status IniStorage::save() {
    if (file_.has_parent_path()) {
        const std::filesystem::path folder = file_.parent_path();
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        // Checking is_directory catches both a failed create and an existing non-folder. If
        // create_directories reported no error, not_a_directory stands in as the error.
        if (!std::filesystem::is_directory(folder)) {
            if (!ec) ec = std::make_error_code(std::errc::not_a_directory);
            return platform::Failure(ec, "Cannot create the folder " + folder.string() + ": " + ec.message() +
                                             ".");
        }
    }
    return platform::writeFileAtomically(file_, doc_.serialize());
}

std::string IniStorage::readString(const std::string& section, const std::string& key,
                                   const std::string& def) const {
    auto v = doc_.value(section, key);
    // Only values present in the document are unquoted. A missing key gives def unchanged.
    return v ? unquote(*v) : def;
}

bool IniStorage::readBool(const std::string& section, const std::string& key, bool def) const {
    auto v = doc_.value(section, key);
    if (!v) return def;
    std::string u = upper(*v);
    if (u == "TRUE" || u == "YES" || u == "Y" || u == "1") return true;
    if (u == "FALSE" || u == "NO" || u == "N" || u == "0") return false;
    return def;
}

long long IniStorage::readInt(const std::string& section, const std::string& key, long long def) const {
    auto v = doc_.value(section, key);
    if (!v || v->empty()) return def;
    long long out = 0;
    // The whole text must parse: "12x" gives def, and so does "+5", since from_chars takes no plus
    // sign. Overflow sets ec and also gives def.
    auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), out);
    return ec == std::errc() && end == v->data() + v->size() ? out : def;
}

std::vector<std::string> IniStorage::readList(const std::string& section, const std::string& key,
                                              const std::vector<std::string>& def) const {
    // A missing or invalid Count reads as -1, which gives def.
    long long count = readInt(section, key + ".Count", -1);
    if (count < 0) return def;
    std::vector<std::string> out;
    // At most 100000 items are read. A missing Item is skipped, so the list can be shorter than
    // Count.
    for (long long i = 0; i < count && i < 100000; ++i)
        if (auto item = doc_.value(section, key + ".Item" + std::to_string(i))) out.push_back(unquote(*item));
    return out;
}

void IniStorage::writeString(const std::string& section, const std::string& key, const std::string& value) {
    // Quotes only where needsQuotes asks for it, so plain values stay readable in the file.
    doc_.setValue(section, key, needsQuotes(value) ? quote(value) : value);
}

void IniStorage::writeBool(const std::string& section, const std::string& key, bool value) {
    // Writes TRUE or FALSE, both of which readBool accepts.
    doc_.setValue(section, key, value ? "TRUE" : "FALSE");
}

void IniStorage::writeInt(const std::string& section, const std::string& key, long long value) {
    doc_.setValue(section, key, std::to_string(value));
}

void IniStorage::writeList(const std::string& section, const std::string& key,
                           const std::vector<std::string>& items) {
    // The old count must be read before the new one is written. With old Count 5 and three new
    // items, Item3 and Item4 are removed.
    long long old = readInt(section, key + ".Count", 0);
    for (long long i = static_cast<long long>(items.size()); i < old && i < 100000; ++i)
        doc_.removeKey(section, key + ".Item" + std::to_string(i));
    writeInt(section, key + ".Count", static_cast<long long>(items.size()));
    for (std::size_t i = 0; i < items.size(); ++i)
        writeString(section, key + ".Item" + std::to_string(i), items[i]);
}

bool IniStorage::hasKey(const std::string& section, const std::string& key) const {
    return doc_.value(section, key).has_value();
}

} // namespace settings
