#pragma once
// Short strings of fixed-size record fields (the duplicate lists, the archive
// catalogues): a length byte, then the text. Windows-1252 when that holds the
// text without loss, so files written on Windows read the same; otherwise the
// marker "*U8*" and the UTF-8 bytes. A path is never cut (see short_string.cpp).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Whether a text names a file (and so may never be cut) or is only shown.
enum class TextRole { Path, Display };

// Paths and names too long for their field, kept in a companion file beside the
// record file. A record holds a reference ("*LONG*" and a number) in their place:
// no real path looks like that, so a reader that knows nothing of the companion
// finds no such file and drops the record rather than act on another file.
class LongTexts {
public:
    // Keeps text and gives the reference to store in the field.
    std::string keep(std::string_view text);
    // The text a field's reference stands for; nullopt when it names no entry.
    std::optional<std::string> find(std::string_view reference) const;
    static bool isReference(std::string_view text);

    bool empty() const { return texts_.empty(); }
    // File form: each text as a 4-byte little-endian length and its bytes.
    std::string serialize() const;
    // nullopt when the bytes end inside an entry.
    static std::optional<LongTexts> parse(std::string_view bytes);

private:
    std::vector<std::string> texts_;
};

// Writes text into field (fieldSize bytes including the length byte; the caller
// zero-filled it). A Path that does not fit whole goes to longTexts; without one
// the call returns false and writes nothing.
bool putShortString(unsigned char* field, std::size_t fieldSize, std::string_view utf8, TextRole role,
                    LongTexts* longTexts = nullptr);

// Reads a field back as UTF-8; nullopt when its length byte points past the field,
// when a Path fills the field (older writers cut long paths to fit), or when a
// Path's reference has no entry in longTexts.
std::optional<std::string> getShortString(const unsigned char* field, std::size_t fieldSize, TextRole role,
                                          const LongTexts* longTexts = nullptr);

// Windows-1252 <-> UTF-8, in one place so the code page routine can change in one line.
std::string toAnsi(std::string_view utf8, bool* lossless);
std::string fromAnsi(std::string_view bytes);

} // namespace platform
