#pragma once
// The one text that explains verlane-cli: each command's --help and the man page
// are both made from it, so they cannot disagree.
#include <string>
#include <vector>

namespace cli {

struct CommandHelp {
    std::string name;     // "duplicates"
    std::string synopsis; // the arguments after the name
    std::string summary;  // one line
    std::string details;  // paragraphs separated by blank lines; "  -x  text" lines describe options
};

const std::vector<CommandHelp>& commandHelp();

// "verlane-cli NAME SYNOPSIS", or the general synopsis for an unknown name.
std::string synopsis(const std::string& name);
// What --help prints: one command's page, or the overview when name is empty.
std::string helpText(const std::string& name);
// The manual page (roff) for version.
std::string manPage(const std::string& version);

} // namespace cli
