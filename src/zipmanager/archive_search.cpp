/*
 * Finds archive entries whose file name matches a search text. NameMatcher folds the text once
 * and, when case is ignored, folds each name into a reused buffer. searchArchives opens each
 * archive in turn with its own ZipMaster, feeds every entry to the matcher, and reports progress,
 * hits and cancellation through the observer. archivesOfAllLists builds the list of archives from
 * every catalogue in a folder.
 */
#include "zipmanager/archive_search.h"

#include "platform/failure.h"
#include "zipmanager/catalogue.h"

#include <unordered_set>

namespace zipmanager {

namespace {

// Maps a capital code point to its small letter for the ranges handled here and returns anything
// else unchanged. In some ranges the two are 0x20 apart: 0xC9 becomes 0xE9, while 0xD7 is skipped.
// In the others capitals and small letters alternate, with the capital on the even code point (on
// the odd one in the second group).
char32_t lowerOf(char32_t c) {
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
    if ((c >= 0x100 && c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
        return c % 2 == 0 ? c + 1 : c;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return c % 2 == 1 ? c + 1 : c;
    if (c == 0x178) return 0xFF;
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 0x20;
    if (c >= 0x410 && c <= 0x42F) return c + 0x20;
    if (c >= 0x400 && c <= 0x40F) return c + 0x50;
    return c;
}

// Writes c as two bytes when it is below 0x800 and as three bytes otherwise. Every value lowerOf
// returns for a two-byte input stays below 0x800, so folding keeps the byte count.
void appendUtf8(char32_t c, std::string& out) {
    if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    }
    out += static_cast<char>(0x80 | (c & 0x3F));
}

// Entries checked between two polls of the observer inside one archive.
constexpr std::size_t kEntriesPerPoll = 512;

} // namespace

// Lowers ASCII capitals and decodes well-formed two-byte sequences so lowerOf can fold them: the
// bytes C3 89 decode to 0xC9 and come out as C3 A9. A decoded value below 0x80 and every other
// byte are copied unchanged.
void foldCase(std::string_view text, std::string& out) {
    out.clear();
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            out += b >= 'A' && b <= 'Z' ? static_cast<char>(b + 32) : static_cast<char>(b);
            ++i;
            continue;
        }
        // Only two-byte sequences hold letters that fold here; anything else is copied as it is.
        if ((b & 0xE0) == 0xC0 && i + 1 < text.size() &&
            (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) {
            char32_t c =
                (static_cast<char32_t>(b & 0x1F) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3F);
            if (c >= 0x80) {
                appendUtf8(lowerOf(c), out);
                i += 2;
                continue;
            }
        }
        out += static_cast<char>(b);
        ++i;
    }
}

std::string_view entryFileName(std::string_view storedName) {
    const auto cut = storedName.find_last_of("/\\");
    return cut == std::string_view::npos ? storedName : storedName.substr(cut + 1);
}

NameMatcher::NameMatcher(const SearchOptions& options) : options_(options) {
    if (!options_.caseSensitive) foldCase(options_.text, folded_);
}

bool NameMatcher::matches(std::string_view storedName) const {
    const std::string_view name = entryFileName(storedName);
    if (name.empty() || options_.text.empty()) return false;
    if (options_.caseSensitive)
        return options_.wholeWord ? name == options_.text
                                  : name.find(options_.text) != std::string_view::npos;
    // Folding keeps byte lengths, so a shorter name can never hold the text.
    if (name.size() < folded_.size() || (options_.wholeWord && name.size() != folded_.size())) return false;
    foldCase(name, scratch_);
    return options_.wholeWord ? scratch_ == folded_ : scratch_.find(folded_) != std::string::npos;
}

SearchOutcome searchArchives(const std::vector<std::string>& archives, const SearchOptions& options,
                             ArchiveSearchObserver& observer) {
    SearchOutcome outcome;
    const NameMatcher matcher(options);
    zip::ZipMaster reader; // never the page's current archive
    reader.unattended = true;
    for (std::size_t a = 0; a < archives.size(); ++a) {
        if (observer.cancelled()) {
            outcome.cancelled = true;
            break;
        }
        observer.archiveStarted(archives[a], a, archives.size());
        // A non-zero return from setZipFileName marks the archive as unreadable; it is recorded
        // and the search moves on.
        if (reader.setZipFileName(archives[a])) {
            outcome.unreadable.push_back(archives[a]);
            continue;
        }
        ++outcome.searched;
        const auto& entries = reader.entries();
        for (std::size_t i = 0; i < entries.size(); ++i) {
            // The observer is polled before entries 511, 1023 and so on, so an archive with fewer
            // than 512 entries is polled only between archives; hits reported before a cancel stay
            // reported.
            if (i % kEntriesPerPoll == kEntriesPerPoll - 1 && observer.cancelled()) {
                outcome.cancelled = true;
                break;
            }
            if (!matcher.matches(entries[i].FileName)) continue;
            ++outcome.matches;
            observer.found(SearchHit{archives[a], entries[i]});
        }
        if (outcome.cancelled) break;
    }
    reader.setZipFileName({});
    return outcome;
}

// Catalogues that cannot be read are logged and skipped. A path listed in several catalogues is
// kept once, at its first place, and paths are compared byte for byte.
std::vector<std::string> archivesOfAllLists(const std::string& archivesFolder) {
    std::vector<std::string> out;
    std::unordered_set<std::string> seen;
    for (const std::string& name : listCatalogues(archivesFolder)) {
        auto list = readCatalogue(std::filesystem::path(archivesFolder) / name);
        if (!list) {
            platform::debugLog("archivesOfAllLists", list.failure());
            continue;
        }
        for (const ArchiveRecord& record : list->records)
            if (seen.insert(record.Name).second) out.push_back(record.Name);
    }
    return out;
}

} // namespace zipmanager
