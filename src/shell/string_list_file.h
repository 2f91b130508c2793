#pragma once
// Reading a plain list file with one entry a line, as the suite's shipped lists
// are written: a byte-order mark selects UTF-8 or UTF-16; a file without one is
// Windows-1252 unless it is valid UTF-8 (then it was written on Linux).
#include <filesystem>
#include <string>
#include <vector>

namespace shell {

// The lines as UTF-8, without line ends; a last empty line is not an entry.
// Empty when the file is missing or unreadable.
std::vector<std::string> loadStringListFile(const std::filesystem::path& file);

// Decodes the bytes of such a file to UTF-8 text.
std::string decodeListText(const std::string& bytes);

} // namespace shell
