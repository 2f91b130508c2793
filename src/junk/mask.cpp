/*
 * Folds names and masks to lower-cased code points and matches them with "*" and "?" wildcards.
 * Masks are folded once when the set is built, and each name is folded into a per-thread buffer on
 * every check.
 */
#include "junk/mask.h"

#include "platform/folder_reader.h"

namespace junk {

namespace {

// Lower-cased code points; a byte that is not UTF-8 stands for itself.
void fold(std::string_view text, std::u32string& out) {
    out.clear();
    // Example: "Ä" as 0xC3 0x84 gives len 2, cp 0x03, then (0x03 << 6) | 0x04 = 0xC4, which is
    // passed to platform::lowerChar.
    for (std::size_t i = 0; i < text.size();) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out.push_back(c >= 'A' && c <= 'Z' ? c + 32 : c);
            ++i;
            continue;
        }
        int len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        char32_t cp = len == 4 ? c & 0x07 : len == 3 ? c & 0x0F : c & 0x1F;
        // A lone continuation byte (len 1) or a sequence cut off by the end of the text is not
        // decoded.
        bool ok = len > 1 && i + len <= text.size();
        for (int k = 1; ok && k < len; ++k) {
            auto b = static_cast<unsigned char>(text[i + k]);
            ok = (b & 0xC0) == 0x80;
            cp = (cp << 6) | (b & 0x3F);
        }
        if (!ok) {
            out.push_back(c);
            ++i;
            continue;
        }
        out.push_back(platform::lowerChar(cp));
        i += len;
    }
}

// Wildcard match with one backtrack point: linear for the usual masks.
bool glob(const std::u32string& name, const std::u32string& mask) {
    // starM and starN record the last "*" seen and the name position it was tried at; a mismatch
    // goes back there and lets the star take one more character.
    std::size_t n = 0, m = 0, starM = std::u32string::npos, starN = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == U'?' || mask[m] == name[n])) {
            ++n;
            ++m;
        } else if (m < mask.size() && mask[m] == U'*') {
            starM = m++;
            starN = n;
        } else if (starM != std::u32string::npos) {
            m = starM + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Trailing stars match the empty rest of the name.
    while (m < mask.size() && mask[m] == U'*')
        ++m;
    return m == mask.size();
}

} // namespace

MaskSet::MaskSet(const std::vector<std::string>& masks) {
    for (const std::string& mask : masks) {
        // Empty masks are dropped, so a list of only empty masks matches nothing.
        if (mask.empty()) continue;
        std::u32string folded;
        fold(mask, folded);
        masks_.push_back(std::move(folded));
    }
}

bool MaskSet::matches(std::string_view name) const {
    if (masks_.empty()) return false;
    // Reused by each call on the same thread, so no buffer is allocated per name.
    thread_local std::u32string folded;
    fold(name, folded);
    for (const auto& mask : masks_)
        if (mask == U"*" || glob(folded, mask)) return true;
    return false;
}

// Builds a one-mask set on every call.
bool matchesMask(std::string_view name, std::string_view mask) {
    return MaskSet({std::string(mask)}).matches(name);
}

} // namespace junk
