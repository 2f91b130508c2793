// Reading the text files Linux describes itself in; plain text parsing, so it
// lives beside the interface and is tested on every system.
#include "platform/system_info.h"

#include <sstream>

namespace platform {

namespace {

// Strips spaces, tabs, CR and LF at both ends; an all-blank string becomes empty.
std::string trim(std::string s) {
    const char* ws = " \t\r\n";
    s.erase(0, s.find_first_not_of(ws));
    s.erase(s.find_last_not_of(ws) + 1);
    return s;
}

// os-release values may be quoted with " or ' and use backslash escapes.
std::string unquote(std::string v) {
    v = trim(v);
    // Only a value of two or more characters that begins and ends with the same quote is unquoted,
    // e.g. "Debian GNU/Linux" in double quotes gives Debian GNU/Linux; a lone or mismatched quote
    // stays.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
        std::string out;
        for (size_t i = 1; i + 1 < v.size(); ++i) {
            // A backslash is dropped and the next character kept, e.g. \" gives "; a backslash
            // just before the closing quote is kept as it is.
            if (v[i] == '\\' && i + 2 < v.size()) ++i;
            out += v[i];
        }
        return out;
    }
    return v;
}
} // namespace

void readOsRelease(const std::string& text, ComputerInfo& info) {
    std::istringstream lines(text);
    std::string line, name, prettyName, version;
    while (std::getline(lines, line)) {
        auto eq = line.find('=');
        // A blank line has no "=", so it is skipped before its first character is read.
        if (eq == std::string::npos || line[0] == '#') continue;
        std::string key = trim(line.substr(0, eq));
        std::string value = unquote(line.substr(eq + 1));
        // A repeated key replaces the earlier value. VERSION always wins: VERSION_ID is taken only
        // while no VERSION has been seen, and a later VERSION replaces it.
        if (key == "NAME")
            name = value;
        else if (key == "PRETTY_NAME")
            prettyName = value;
        else if (key == "VERSION")
            version = value;
        else if (key == "VERSION_ID" && version.empty())
            version = value;
    }
    // NAME is preferred, PRETTY_NAME the fallback; both fields are overwritten, even with empty
    // text.
    info.productName = !name.empty() ? name : prettyName;
    info.servicePack = version;
}

void readCpuInfo(const std::string& text, ComputerInfo& info) {
    std::istringstream lines(text);
    std::string line;
    // Each field is set only while still empty, so the first core's lines win over the repeats for
    // later cores, and fields the caller already filled are kept; is64Bit is only ever set, never
    // cleared.
    while (std::getline(lines, line)) {
        auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string key = trim(line.substr(0, colon));
        std::string value = trim(line.substr(colon + 1));
        if (key == "model name" && info.processorName.empty())
            info.processorName = value;
        else if (key == "vendor_id" && info.processorVendor.empty())
            info.processorVendor = value;
        else if (key == "CPU implementer" && info.processorVendor.empty())
            info.processorVendor = "implementer " + value; // ARM reports a code, not a name
        else if ((key == "Hardware" || key == "Processor") && info.processorName.empty())
            info.processorName = value;
        else if (key == "flags" && value.find(" lm ") != std::string::npos)
            info.is64Bit = true;
    }
}

} // namespace platform
