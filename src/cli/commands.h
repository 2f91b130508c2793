#pragma once
// The commands of verlane-cli; each takes the words after its name and returns an exit code.
#include "cli/cli.h"

namespace cli {

int duplicatesCommand(const Args& args);
int junkCommand(const Args& args);
int findCommand(const Args& args);
int zipCommand(const Args& args);
int startupCommand(const Args& args);
int shredCommand(const Args& args);
int emptyFoldersCommand(const Args& args);

// A file shipped with the suite (files.include ...): beside an installed program
// in ../share/verlane, beside a built one in resources/; empty when missing.
std::string shippedFile(const std::string& name);

} // namespace cli
