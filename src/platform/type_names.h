#pragma once
// The shell's type name of a file, asked by extension only (the file need not exist).
#include <string>

namespace platform {

// The shared-mime-info comment of the type guessed from the name ("plain text
// document"), at most 80 characters. Names without a known type get the
// extension in upper case followed by " File", as the shell does ("XYZ File"),
// or "File" when there is no extension.
std::string shellTypeName(const std::string& path);

} // namespace platform
