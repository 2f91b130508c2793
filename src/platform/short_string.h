#pragma once
// Short strings of fixed-size record fields (the duplicate lists, the archive
// catalogues): a length byte, then the text. Windows-1252 when that holds the
// text without loss, so files written on Windows read the same; otherwise the
// marker "*U8*" and the UTF-8 bytes. A path is never cut (see short_string.cpp).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Whether a text names a file (and so may never be cut) or is only shown.
enum class TextRole { Path, Display };

// Writes text into field (fieldSize bytes including the length byte; the caller
// zero-filled it). False, with nothing written, when a Path does not fit whole.
bool putShortString(unsigned char* field, std::size_t fieldSize, std::string_view utf8, TextRole role);

// Reads a field back as UTF-8; nullopt when its length byte points past the field,
// or when a Path fills the field (older writers cut long paths to fit).
std::optional<std::string> getShortString(const unsigned char* field, std::size_t fieldSize, TextRole role);

// Windows-1252 <-> UTF-8, in one place so the code page routine can change in one line.
std::string toAnsi(std::string_view utf8, bool* lossless);
std::string fromAnsi(std::string_view bytes);

} // namespace platform
