#pragma once
// Path pieces as the rest of the suite names them. Paths are byte strings, UTF-8
// (on Linux any bytes a name holds); nothing here touches the disk.
#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// The native separator ("\\" on Windows, "/" here).
char separator();

// The part after the last separator (the design's "after the last \\ or :").
std::string fileNamePart(std::string_view path);

// Everything up to and including the last separator; empty when there is none.
std::string folderPart(std::string_view path);

// The extension with its dot (".txt"), empty when the name has none.
std::string extensionPart(std::string_view path);

// folder + separator + name, without doubling a separator already there.
std::string joinPath(std::string_view folder, std::string_view name);

// The path without trailing separators (the root stays as it is).
std::string withoutTrailingSeparator(std::string_view path);

// The path with exactly one trailing separator.
std::string withTrailingSeparator(std::string_view path);

// A path from the suite's UTF-8 text, and the text of a path. On Windows a path is
// UTF-16, and path(std::string) and string() go through the ANSI code page, which
// garbles most names: every conversion between UTF-8 and a path goes through these.
std::filesystem::path pathFromUtf8(std::string_view utf8);
std::string utf8Of(const std::filesystem::path& path);

// True when the bytes form valid UTF-8 (file names on Linux need not).
bool isValidUtf8(std::string_view text);

} // namespace platform
