#pragma once
// The running program: where its file lies (so it finds what was installed
// beside it) and whether it talks to a person at a terminal or to a script.
#include <filesystem>

namespace platform {

enum class StandardStream { Input, Output, Error };

// True when the stream is a terminal (not a pipe, a file or nothing).
bool isTerminal(StandardStream stream);

// The running program's own file, links resolved; empty when it cannot be told.
std::filesystem::path runningProgramPath();

} // namespace platform
