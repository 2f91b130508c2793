#pragma once
// Text in the Windows "ANSI" code page 1252 and the DOS code page 437, as found
// in files written on Windows (record files, old zip entry names, shell links).
#include <string>
#include <string_view>

namespace platform {

// Decodes Windows-1252 bytes to UTF-8. Every byte decodes: the five positions
// 1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) become U+0081 etc., as
// Windows itself does, so any byte string survives a round trip.
std::string cp1252ToUtf8(std::string_view bytes);

// Encodes UTF-8 as Windows-1252. Characters 1252 cannot hold, and bytes that
// are not valid UTF-8, become '?'; lossless (when given) tells whether none did.
std::string utf8ToCp1252(std::string_view utf8, bool* lossless = nullptr);

// Decodes DOS code page 437 bytes (legacy zip entry names) to UTF-8.
std::string cp437ToUtf8(std::string_view bytes);

// Appends one code point as UTF-8.
void appendUtf8(std::string& out, char32_t codePoint);

} // namespace platform
