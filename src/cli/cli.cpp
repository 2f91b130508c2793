/*
 * Shared pieces of the command-line tool. parse splits the arguments into words, flags and
 * repeatable valued options. json and field escape text for JSON output and for one-line output.
 * Progress keeps a throttled status line on a terminal's stderr, and confirm asks before a change.
 * The functions return the Done, Usage and Failed codes that commands pass back as exit codes.
 */
#include "cli/cli.h"

#include "cli/commands.h"
#include "cli/help.h"
#include "platform/self.h"

#include <cstdio>
#include <filesystem>
#include <iostream>

namespace cli {

std::string Parsed::value(const std::string& option, const std::string& fallback) const {
    auto it = values.find(option);
    // The last value given wins, so "--x a --x b" gives "b"; an option that was never given gives
    // fallback.
    return it == values.end() || it->second.empty() ? fallback : it->second.back();
}

platform::Result<Parsed> parse(const Args& args, const std::set<std::string>& flags,
                               const std::set<std::string>& valued) {
    Parsed p;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A lone "-" and any argument after "--" are words, not options.
        if (optionsEnded || a.size() < 2 || a[0] != '-') {
            p.words.push_back(a);
        } else if (a == "--") {
            optionsEnded = true;
        } else if (flags.count(a)) {
            p.flags.insert(a);
        } else if (valued.count(a)) {
            // The next argument is taken as the value even when it starts with '-'.
            if (i + 1 >= args.size())
                return platform::Failure::of(std::errc::invalid_argument, a + " needs a value");
            p.values[a].push_back(args[++i]);
        } else {
            // An unknown option is an error rather than a word.
            return platform::Failure::of(std::errc::invalid_argument, "unknown option " + a);
        }
    }
    return p;
}

int usageError(const std::string& command, const std::string& message) {
    std::fprintf(stderr, "verlane-cli %s: %s\nusage: %s\nTry 'verlane-cli %s --help'.\n", command.c_str(),
                 message.c_str(), synopsis(command).c_str(), command.c_str());
    return Usage;
}

void say(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
}

namespace {
// Length of the UTF-8 sequence starting at text[i], 0 when it is no valid one.
std::size_t utf8Length(std::string_view text, std::size_t i) {
    auto c = static_cast<unsigned char>(text[i]);
    // The lead byte gives the length: 110xxxxx is 2, 1110xxxx is 3, 11110xxx is 4. A continuation
    // byte or 0xF8 and above gives 0.
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || i + n > text.size()) return 0;
    for (std::size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 0;
    // The lead bytes C0 and C1 could only encode code points below 0x80.
    if (n == 2 && c < 0xC2) return 0; // overlong
    return n;
}

std::string hexByte(unsigned char c) {
    const char* digits = "0123456789abcdef";
    return {digits[c >> 4], digits[c & 15]};
}
} // namespace

std::string json(std::string_view text) {
    std::string s = "\"";
    for (std::size_t i = 0; i < text.size();) {
        auto c = static_cast<unsigned char>(text[i]);
        std::size_t n = utf8Length(text, i);
        // A byte that starts no valid sequence becomes U+FFFD, and the scan resumes at the next
        // byte.
        if (n == 0) {
            s += "\\ufffd";
            ++i;
            continue;
        }
        if (c == '"' || c == '\\') {
            s += '\\';
            s += static_cast<char>(c);
        } else if (c == '\n') {
            s += "\\n";
        } else if (c == '\t') {
            s += "\\t";
        } else if (c == '\r') {
            s += "\\r";
        } else if (c < 0x20 || c == 0x7f) {
            s += "\\u00" + hexByte(c);
        } else {
            s.append(text.substr(i, n));
        }
        i += n;
    }
    return s + "\"";
}

// Escapes byte by byte with no UTF-8 check, so a control character cannot break the line; 0x1b
// gives \x1b.
std::string field(std::string_view text) {
    std::string s;
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        if (c == '\n')
            s += "\\n";
        else if (c == '\t')
            s += "\\t";
        else if (c == '\r')
            s += "\\r";
        else if (c < 0x20 || c == 0x7f)
            s += "\\x" + hexByte(c);
        else
            s += ch;
    }
    return s;
}

void out(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
}

Progress::Progress() : enabled_(platform::isTerminal(platform::StandardStream::Error)) {}

Progress::~Progress() {
    clear();
}

void Progress::show(const std::string& text) {
    if (!enabled_) return;
    auto now = std::chrono::steady_clock::now();
    // After the first line, updates come at most every 100 ms, and those in between are dropped.
    if (shown_ && now - last_ < std::chrono::milliseconds(100)) return;
    last_ = now;
    std::string line = field(text);
    // The end is kept: a 100-character line becomes "..." plus its last 75 characters, 78 in all.
    if (line.size() > 78) line = "..." + line.substr(line.size() - 75);
    // \r with ESC[K returns to the start of the line and erases it before the new text.
    std::fprintf(stderr, "\r\033[K%s", line.c_str());
    std::fflush(stderr);
    shown_ = true;
}

void Progress::clear() {
    if (!shown_) return;
    std::fprintf(stderr, "\r\033[K");
    std::fflush(stderr);
    shown_ = false;
}

int confirm(const std::string& question, bool yes) {
    if (yes) return Done;
    // Without a terminal on stdin nothing can answer, so it refuses rather than treating the
    // question as declined.
    if (!platform::isTerminal(platform::StandardStream::Input)) {
        say("verlane-cli: " + question + " Not asking without a terminal: add --yes to go ahead.");
        return Usage;
    }
    std::fprintf(stderr, "%s [y/N] ", question.c_str());
    std::fflush(stderr);
    std::string answer;
    // End of input counts as no.
    if (!std::getline(std::cin, answer)) answer.clear();
    if (answer == "y" || answer == "Y" || answer == "yes" || answer == "Yes") return Done;
    say("Nothing was changed.");
    return Failed;
}

std::string shippedFile(const std::string& name) {
    std::filesystem::path dir = platform::runningProgramPath().parent_path();
    if (dir.empty()) return {};
    // The installed share folder beside the program's bin folder is tried first, then a resources
    // folder next to the program; the first regular file found wins.
    for (const auto& candidate : {dir / "../share/verlane" / name, dir / "resources" / name}) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(candidate, ec)) return candidate.lexically_normal().string();
    }
    return {};
}

} // namespace cli
