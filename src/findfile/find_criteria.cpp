/*
 * Turns the file-name, Location and path texts into folder targets with masks, compiles filter
 * lines, and holds the attribute, time, size and content tests that TSearchCriteria chains for
 * each entry. TargetPaths builds its list on first call and caches it in targets_; every setter of
 * a field it reads resets that cache. MatchesButContent needs only an entry's details, while
 * MatchesContent and MatchesContentIn read the file through a ContentSearch that SetPhrase and
 * SetOptions rebuild.
 */
#include "findfile/find_criteria.h"

#include "platform/folder_reader.h"
#include "platform/paths.h"
#include "platform/time_convert.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>

namespace findfile {

namespace {

std::string trimmed(std::string_view s) {
    const char* ws = " \t\r\n";
    auto b = s.find_first_not_of(ws);
    if (b == std::string_view::npos) return {};
    auto e = s.find_last_not_of(ws);
    return std::string(s.substr(b, e - b + 1));
}

std::vector<std::string> splitTrimmed(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    // Running to start == size visits the part after a final ";" too; blank parts are dropped, so
    // "a; ;b;" gives "a" and "b".
    while (start <= text.size()) {
        auto end = text.find(';', start);
        if (end == std::string::npos) end = text.size();
        std::string part = trimmed(std::string_view(text).substr(start, end - start));
        if (!part.empty()) out.push_back(std::move(part));
        start = end + 1;
    }
    return out;
}

// The Location list: ";" separates entries except inside double quotes.
std::vector<std::string> splitLocation(const std::string& text) {
    std::vector<std::string> out;
    std::string part;
    bool quoted = false;
    // Going one past the end flushes the last entry; quotes stay in the entry for parseFolder to
    // strip, so a quoted x;y followed by ;z splits into the quoted x;y and z.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || (text[i] == ';' && !quoted)) {
            if (std::string t = trimmed(part); !t.empty()) out.push_back(std::move(t));
            part.clear();
            continue;
        }
        if (text[i] == '"') quoted = !quoted; // a doubled quote toggles twice
        part += text[i];
    }
    return out;
}

// The folder in a quoted entry: from the opening quote to the closing one, "" standing for ".
std::string unquote(std::string_view text) {
    std::string out;
    // Starts after the opening quote and drops anything after the closing one, so "x""y"z gives
    // x"y.
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (text[i] != '"') {
            out += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == '"') {
            out += '"';
            ++i;
        } else {
            break;
        }
    }
    return out;
}

// A level number; keeps the previous value when the text is not a number.
std::uint16_t levelOr(const std::string& text, std::uint16_t previous) {
    std::string t = trimmed(text);
    unsigned value = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    // After trimming, the text must be a whole number up to 65535: " 7 " gives 7, while "7a", "-1"
    // or "70000" keep previous.
    if (t.empty() || ec != std::errc() || end != t.data() + t.size() || value > 0xFFFF) return previous;
    return static_cast<std::uint16_t>(value);
}

struct FolderEntry {
    std::string folder;
    bool recursive;
    std::uint16_t minLevel, maxLevel;
};

// "2-3>folder", "5>folder", ">folder" (recursive) or "<folder" (this folder only).
FolderEntry parseFolder(const std::string& info, bool recursive, std::uint16_t minLevel,
                        std::uint16_t maxLevel) {
    FolderEntry entry{info, recursive, minLevel, maxLevel};
    // Markers stand only before a quoted folder, so the folder's name may hold them.
    const auto quote = info.find('"');
    // head ends at the first quote, or is the whole text when there is none.
    const std::string head = info.substr(0, quote);
    entry.folder = head;
    if (auto gt = head.find('>'); gt != std::string::npos) {
        std::string levels = head.substr(0, gt);
        entry.folder = head.substr(gt + 1);
        entry.recursive = true;
        // A bare ">" forces recursion but keeps the minLevel and maxLevel passed in.
        if (!trimmed(levels).empty()) {
            if (auto dash = levels.find('-'); dash != std::string::npos) {
                // Each side that is not a number keeps the passed-in value: "-3>" keeps minLevel
                // and sets the maximum to 3.
                entry.minLevel = levelOr(levels.substr(0, dash), minLevel);
                entry.maxLevel = levelOr(levels.substr(dash + 1), maxLevel);
            } else {
                // A single number is the maximum and resets the minimum: "5>" means levels 0 to 5.
                entry.maxLevel = levelOr(levels, maxLevel);
                entry.minLevel = 0;
            }
        }
    } else if (auto lt = head.find('<'); lt != std::string::npos) {
        entry.folder = head.substr(lt + 1);
        entry.recursive = false;
    }
    // With a quote, any text between the marker and the quote is ignored, and the quoted name is
    // taken as written, untrimmed.
    std::string folder = quote == std::string::npos ? trimmed(entry.folder) : unquote(info.substr(quote));
    std::error_code ec;
    // The folder is made absolute and normalized; when that fails or the folder is empty, the text
    // is kept as it is before the separator is added.
    auto full = std::filesystem::absolute(platform::pathFromUtf8(folder), ec);
    entry.folder = platform::withTrailingSeparator(
        ec || folder.empty() ? folder : platform::utf8Of(full.lexically_normal()));
    return entry;
}

bool hasExtension(std::string_view name) {
    // Any dot counts, so ".profile" and "a.b.c" both have an extension.
    return name.find('.') != std::string_view::npos;
}

double datePart(double v) {
    return std::floor(v);
}
double timePart(double v) {
    return v - std::floor(v);
}

bool beforeOk(double limit, double t) {
    if (limit == 0) return true;
    // A date-only limit compares with the entry's date alone, so Before 45000.0 admits all of day
    // 45000, 45000.75 included.
    if (timePart(limit) == 0) return datePart(t) <= limit;
    // A time-only limit compares with the time of day on any date: Before 0.5 admits entries up to
    // noon.
    if (datePart(limit) == 0) return timePart(t) <= limit;
    return t <= limit;
}

bool afterOk(double limit, double t) {
    if (limit == 0) return true;
    if (timePart(limit) == 0) return limit <= datePart(t);
    if (datePart(limit) == 0) return limit <= timePart(t);
    return t >= limit;
}

// A limit on a time the system does not keep (a file system without birth
// times) is not met: the file cannot be shown to fall inside it.
bool timeOk(double before, double after, std::optional<platform::FileTime> time) {
    // With no limit set, a missing time passes.
    if (before == 0 && after == 0) return true;
    if (!time) return false;
    double t = platform::toDateTimeValue(*time);
    return beforeOk(before, t) && afterOk(after, t);
}

} // namespace

std::string quoteLocation(const std::string& folder) {
    // An empty folder is quoted as well, coming out as two quotes; a"b comes out as "a""b".
    bool plain = !folder.empty() && folder.find_first_of(";<>\"") == std::string::npos &&
                 trimmed(folder).size() == folder.size();
    if (plain) return folder;
    std::string out = "\"";
    for (char c : folder)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

TTargetPath* TTargetPaths::Find(const std::string& folder) {
    for (auto& t : items_)
        if (platform::samePathText(t.Folder, folder)) return &t;
    return nullptr;
}

void TTargetPaths::AddFolderAndMasks(const std::string& folderInfo, const std::vector<std::string>& fileMasks,
                                     bool recursive, std::uint16_t minLevel, std::uint16_t maxLevel) {
    FolderEntry entry = parseFolder(folderInfo, recursive, minLevel, maxLevel);
    // A folder named again is merged: its masks are appended, duplicates included, and its
    // recursion and levels replace the earlier ones.
    TTargetPath* target = Find(entry.folder);
    if (!target) {
        items_.push_back({entry.folder, {}, true, 0, 0});
        target = &items_.back();
    }
    target->Recursive = entry.recursive;
    target->MinLevel = entry.minLevel;
    target->MaxLevel = entry.maxLevel;
    target->FileMasks.insert(target->FileMasks.end(), fileMasks.begin(), fileMasks.end());
}

void TTargetPaths::AddPath(const std::string& pathInfo, bool recursive, std::uint16_t minLevel,
                           std::uint16_t maxLevel) {
    std::string mask = platform::fileNamePart(pathInfo);
    // The folder is everything before the last component, marker prefix included; a blank last
    // component becomes "*.*".
    std::string folder = pathInfo.substr(0, pathInfo.size() - mask.size());
    mask = trimmed(mask);
    AddFolderAndMasks(folder, {mask.empty() ? std::string("*.*") : mask}, recursive, minLevel, maxLevel);
}

void TFileCriteria::Clear() {
    *this = TFileCriteria();
}

// Assign and Clear copy the cached targets pointer too, so copies share one built TTargetPaths
// until a setter on either resets it.
void TFileCriteria::Assign(const TFileCriteria& other) {
    *this = other;
}

void TFileCriteria::SetFilters(const std::vector<std::string>& lines) {
    // Filters take no part in TargetPaths, so the cache is left alone.
    filters_ = lines;
    compiledFilters_.clear();
    for (const auto& line : lines) {
        std::string_view m = line;
        while (!m.empty() && (m.back() == '\r' || m.back() == '\n'))
            m.remove_suffix(1);
        // A leading ">" marks an include filter, while "<" or no marker marks an exclude; the
        // marker is not part of the mask.
        bool include = !m.empty() && m.front() == '>';
        if (!m.empty() && (m.front() == '>' || m.front() == '<')) m.remove_prefix(1);
        compiledFilters_.push_back({FileMask(m), include});
    }
}

const TTargetPaths& TFileCriteria::TargetPaths() const {
    if (targets_) return *targets_;
    auto targets = std::make_shared<TTargetPaths>();
    std::vector<std::string> masks;
    std::vector<std::u32string> folded;
    std::u32string f;
    for (auto& m : splitTrimmed(fileName_)) {
        // Masks are deduplicated by their folded form, so two spellings that fold alike count once
        // and the first is kept.
        platform::WildcardMask::fold(m, platform::mask::Finder, f);
        if (std::find(folded.begin(), folded.end(), f) == folded.end()) {
            folded.push_back(f);
            masks.push_back(m);
        }
    }
    if (masks.empty()) masks.push_back("*.*");
    // Location entries are added before Paths lines; since AddFolderAndMasks merges by folder, a
    // Paths line naming a Location folder adds its mask there and replaces the recursion and
    // levels.
    for (const auto& entry : splitLocation(location_))
        targets->AddFolderAndMasks(entry, masks, subfolders_, minLevel_, maxLevel_);
    for (const auto& line : paths_) {
        std::string t = trimmed(line);
        if (!t.empty()) targets->AddPath(t, subfolders_, minLevel_, maxLevel_);
    }
    targets_ = targets;
    return *targets_;
}

bool TFileCriteria::Matches(const std::string& folder, const std::string& fileName) const {
    if (compiledFilters_.empty()) return true;
    std::string path = folder + fileName;
    // Without a dot in the name, a "." is appended to the full path, so a mask ending in "*." can
    // pick out names with no extension.
    if (!hasExtension(fileName)) path += '.';
    // The first filter whose mask matches decides; a path no filter matches passes.
    for (const auto& f : compiledFilters_)
        if (f.mask.matches(path)) return f.include;
    return true;
}

const AttributeProperty kAttributeProperties[15] = {
    {"Readonly", platform::attr::ReadOnly},
    {"Hidden", platform::attr::Hidden},
    {"System", platform::attr::System},
    {"Directory", platform::attr::Directory},
    {"Archive", platform::attr::Archive},
    {"Device", platform::attr::Device},
    {"Normal", platform::attr::Normal},
    {"Temporary", platform::attr::Temporary},
    {"SparseFile", platform::attr::SparseFile},
    {"ReparsePoint", platform::attr::ReparsePoint},
    {"Compressed", platform::attr::Compressed},
    {"Offline", platform::attr::Offline},
    {"NotContentIndexed", platform::attr::NotContentIndexed},
    {"Encrypted", platform::attr::Encrypted},
    {"Virtual", platform::attr::Virtual},
};

TAttributesCriteria::TAttributesCriteria()
    : OffAttributes(platform::attr::Hidden | platform::attr::System | platform::attr::Directory) {}

// Unlike the constructor, this clears all four masks, so after Clear hidden, system and folder
// entries are no longer excluded.
void TAttributesCriteria::Clear() {
    OnAttributes = OffAttributes = AnyOnAttributes = AnyOffAttributes = 0;
}

TFileAttributeStatus TAttributesCriteria::Get(std::uint32_t bit) const {
    // A bit held in several masks, possible through direct writes to the public fields, reads as
    // the first of On, Off, AnyOn, AnyOff.
    if (OnAttributes & bit) return TFileAttributeStatus::fsSet;
    if (OffAttributes & bit) return TFileAttributeStatus::fsUnset;
    if (AnyOnAttributes & bit) return TFileAttributeStatus::fsAnySet;
    if (AnyOffAttributes & bit) return TFileAttributeStatus::fsAnyUnset;
    return TFileAttributeStatus::fsIgnore;
}

void TAttributesCriteria::Set(std::uint32_t bit, TFileAttributeStatus status) {
    // The bit leaves all four masks first, so Set keeps it in at most one.
    OnAttributes &= ~bit;
    OffAttributes &= ~bit;
    AnyOnAttributes &= ~bit;
    AnyOffAttributes &= ~bit;
    switch (status) {
    case TFileAttributeStatus::fsSet:
        OnAttributes |= bit;
        break;
    case TFileAttributeStatus::fsUnset:
        OffAttributes |= bit;
        break;
    case TFileAttributeStatus::fsAnySet:
        AnyOnAttributes |= bit;
        break;
    case TFileAttributeStatus::fsAnyUnset:
        AnyOffAttributes |= bit;
        break;
    case TFileAttributeStatus::fsIgnore:
        break;
    }
}

bool TAttributesCriteria::Matches(std::uint32_t a) const {
    // With On = Archive and Off = Hidden, Archive|ReadOnly passes and Archive|Hidden fails; AnyOff
    // passes when at least one of its bits is clear.
    return (a & OnAttributes) == OnAttributes && (a & OffAttributes) == 0 &&
           (AnyOnAttributes == 0 || (a & AnyOnAttributes) != 0) &&
           (AnyOffAttributes == 0 || (~a & AnyOffAttributes) != 0);
}

bool TDateTimeCriteria::Matches(const platform::FileDetails& d) const {
    // A missing creation time fails only when a creation limit is set.
    return timeOk(CreatedBefore, CreatedAfter, d.creationTime()) &&
           timeOk(ModifiedBefore, ModifiedAfter, d.lastWrite) &&
           timeOk(AccessedBefore, AccessedAfter, d.lastAccess);
}

bool TSizeCriteria::Matches(std::uint64_t size) const {
    const auto s = static_cast<std::int64_t>(size);
    // Both ends are inclusive: Min 10 and Max 20 admit sizes 10 through 20.
    return (Min == 0 || s >= Min) && (Max == 0 || s <= Max);
}

void TContentCriteria::Clear() {
    *this = TContentCriteria();
}

void TContentCriteria::SetPhrase(const std::string& utf8) {
    phrase_ = utf8;
    // An empty phrase leaves no search, so Matches passes; the search is built with the current
    // options, SetOptions rebuilds it, and copies made by Assign share one search.
    search_ = phrase_.empty() ? nullptr : std::make_shared<ContentSearch>(phrase_, options_);
}

void TContentCriteria::SetOptions(ContentOptions options) {
    options_ = options;
    SetPhrase(phrase_);
}

bool TContentCriteria::Matches(const std::string& path) const {
    // A file that cannot be opened or read fails through valueOr(false), whether csoNegate is set
    // or not.
    return !search_ || search_->matches(path).valueOr(false);
}

bool TContentCriteria::MatchesIn(const platform::FolderReader& folder, const std::string& name) const {
    return !search_ || search_->matchesIn(folder, name).valueOr(false);
}

void TSearchCriteria::Assign(const TSearchCriteria& other) {
    *this = other;
}

void TSearchCriteria::Clear() {
    Files.Clear();
    Attributes.Clear();
    TimeStamp.Clear();
    Size.Clear();
    Content.Clear();
}

bool TSearchCriteria::Matches(const std::string& folder, const std::string& name,
                              const platform::FileDetails& details) const {
    // The content test, which reads the file, runs only after the cheaper tests pass.
    return MatchesButContent(folder, name, details) && MatchesContent(folder, name, details);
}

bool TSearchCriteria::MatchesButContent(const std::string& folder, const std::string& name,
                                        const platform::FileDetails& details) const {
    return Attributes.Matches(details.attributes) && Size.Matches(details.size) &&
           TimeStamp.Matches(details) && Files.Matches(folder, name);
}

bool TSearchCriteria::MatchesContent(const std::string& folder, const std::string& name,
                                     const platform::FileDetails& details) const {
    if (Content.Phrase().empty()) return true;
    // Only what can be read as a file is searched; FIFOs, sockets and devices are never opened.
    if (details.kind != platform::FileKind::Regular && details.kind != platform::FileKind::Symlink)
        return false;
    return Content.Matches(folder + name);
}

bool TSearchCriteria::MatchesContentIn(const platform::FolderReader& dir, const std::string& name,
                                       const platform::FileDetails& details) const {
    if (Content.Phrase().empty()) return true;
    if (details.kind != platform::FileKind::Regular && details.kind != platform::FileKind::Symlink)
        return false;
    return Content.MatchesIn(dir, name);
}

bool TSearchCriteria::NeedsDetails() const {
    const auto& a = Attributes;
    const auto& t = TimeStamp;
    // A stat is needed for any size or time limit, or for any attribute in the four masks that
    // falls within platform::kAttributesFromDetails.
    return Size.Min != 0 || Size.Max != 0 || t.CreatedBefore != 0 || t.CreatedAfter != 0 ||
           t.ModifiedBefore != 0 || t.ModifiedAfter != 0 || t.AccessedBefore != 0 || t.AccessedAfter != 0 ||
           ((a.OnAttributes | a.OffAttributes | a.AnyOnAttributes | a.AnyOffAttributes) &
            platform::kAttributesFromDetails) != 0;
}

} // namespace findfile
