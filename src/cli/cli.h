#pragma once
// Shared pieces of verlane-cli: exit codes, option parsing, the two output forms
// (plain lines, one JSON document), progress and questions on stderr.
#include "platform/failure.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

using Args = std::vector<std::string>;

enum Exit {
    Done = 0,   // everything asked was done
    Failed = 1, // something could not be done (each item was named on stderr)
    Usage = 2,  // the command line was wrong; nothing was done
};

// A command's options after parsing: flags, valued options (repeatable) and the
// other words in order. "--" ends the options; an unknown option or one without
// its value is a usage error.
struct Parsed {
    std::set<std::string> flags;
    std::map<std::string, std::vector<std::string>> values;
    Args words;

    bool has(const std::string& flag) const { return flags.count(flag) > 0; }
    // The last value given for an option, or fallback.
    std::string value(const std::string& option, const std::string& fallback = {}) const;
};
platform::Result<Parsed> parse(const Args& args, const std::set<std::string>& flags,
                               const std::set<std::string>& valued);

// Prints "verlane-cli COMMAND: message" and the command's synopsis on stderr; returns Usage.
int usageError(const std::string& command, const std::string& message);
// A message for the person on stderr.
void say(const std::string& text);

// A JSON string literal for UTF-8 text (bytes that are no UTF-8 become U+FFFD).
std::string json(std::string_view text);
// A field of a plain output line: line breaks, tabs and other control bytes as
// \n \t \xNN, so one result stays one line.
std::string field(std::string_view text);
// Writes text to stdout as it is.
void out(const std::string& text);

// One progress line on stderr, redrawn in place at most a few times a second;
// nothing at all when stderr is no terminal.
class Progress {
public:
    Progress();
    ~Progress();
    void show(const std::string& text);
    void clear();

private:
    bool enabled_;
    bool shown_ = false;
    std::chrono::steady_clock::time_point last_{};
};

// Asks before a destructive action. Done when it may go ahead; Usage when no
// terminal can answer and --yes was not given; Failed when the person said no.
int confirm(const std::string& question, bool yes);

} // namespace cli
