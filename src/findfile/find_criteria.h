#pragma once
// What the file finder looks for: names and places, attribute states, date and
// time windows, a size range and a content phrase. Each part can be copied
// (Assign) and reset (Clear); a search works on its own copy, so changing the
// criteria during a search only affects the next one.
#include "findfile/content_search.h"
#include "findfile/file_mask.h"
#include "platform/file_info.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace findfile {

class TCustomCriteria {
public:
    virtual ~TCustomCriteria() = default;
    virtual void Clear() = 0;
};

// One folder to search, with its masks and level limits.
struct TTargetPath {
    std::string Folder; // full path ending in the separator
    std::vector<std::string> FileMasks;
    bool Recursive = true;
    std::uint16_t MinLevel = 0;
    std::uint16_t MaxLevel = 0;
};

// A folder as one entry of the Location syntax: in double quotes (a quote in it
// doubled) when its name holds ";", ">", "<", a quote or outer blanks.
std::string quoteLocation(const std::string& folder);

class TTargetPaths {
public:
    // The target for folder, or nullptr.
    TTargetPath* Find(const std::string& folder);
    // pathInfo: a folder in the location syntax followed by one mask (the last component).
    void AddPath(const std::string& pathInfo, bool recursive, std::uint16_t minLevel, std::uint16_t maxLevel);
    // folderInfo: a folder in the location syntax ("2-3>", "5>", ">" or "<" in front, the
    // folder itself optionally in double quotes).
    void AddFolderAndMasks(const std::string& folderInfo, const std::vector<std::string>& fileMasks,
                           bool recursive, std::uint16_t minLevel, std::uint16_t maxLevel);
    std::size_t Count() const { return items_.size(); }
    const TTargetPath& Items(std::size_t i) const { return items_[i]; }

private:
    std::vector<TTargetPath> items_;
};

class TFileCriteria : public TCustomCriteria {
public:
    void Clear() override;
    void Assign(const TFileCriteria& other);

    const std::string& FileName() const { return fileName_; }
    void SetFileName(const std::string& v) { fileName_ = v, targets_.reset(); }
    const std::string& Location() const { return location_; }
    void SetLocation(const std::string& v) { location_ = v, targets_.reset(); }
    const std::vector<std::string>& Paths() const { return paths_; }
    void SetPaths(const std::vector<std::string>& v) { paths_ = v, targets_.reset(); }
    bool Subfolders() const { return subfolders_; }
    void SetSubfolders(bool v) { subfolders_ = v, targets_.reset(); }
    std::uint16_t MinLevel() const { return minLevel_; }
    void SetMinLevel(std::uint16_t v) { minLevel_ = v, targets_.reset(); }
    std::uint16_t MaxLevel() const { return maxLevel_; }
    void SetMaxLevel(std::uint16_t v) { maxLevel_ = v, targets_.reset(); }
    const std::vector<std::string>& Filters() const { return filters_; }
    void SetFilters(const std::vector<std::string>& v);

    // Built on first use after a change.
    const TTargetPaths& TargetPaths() const;
    // The filter test on folder (ending in the separator) + name.
    bool Matches(const std::string& folder, const std::string& fileName) const;

private:
    struct Filter {
        FileMask mask;
        bool include = false;
    };
    std::string fileName_, location_;
    std::vector<std::string> paths_, filters_;
    std::vector<Filter> compiledFilters_;
    bool subfolders_ = true;
    std::uint16_t minLevel_ = 0, maxLevel_ = 0;
    mutable std::shared_ptr<TTargetPaths> targets_;
};

enum class TFileAttributeStatus { fsIgnore, fsSet, fsUnset, fsAnySet, fsAnyUnset };

// The fifteen attributes the criteria can test, by the names the window shows.
struct AttributeProperty {
    const char* name;
    std::uint32_t bit; // platform::attr value
};
extern const AttributeProperty kAttributeProperties[15];

class TAttributesCriteria : public TCustomCriteria {
public:
    TAttributesCriteria(); // hidden, system and folders excluded
    void Clear() override; // all four masks 0
    void Assign(const TAttributesCriteria& other) { *this = other; }

    TFileAttributeStatus Get(std::uint32_t bit) const;
    void Set(std::uint32_t bit, TFileAttributeStatus status);
    bool Matches(std::uint32_t attributes) const;

    std::uint32_t OnAttributes = 0;     // all of these set
    std::uint32_t OffAttributes = 0;    // all of these clear
    std::uint32_t AnyOnAttributes = 0;  // at least one set (when non-zero)
    std::uint32_t AnyOffAttributes = 0; // at least one clear (when non-zero)
};

// Date-time values: days since 1899-12-30, fraction = time of day, local time.
// 0 = no limit; a zero fraction is a date only, a zero whole part a time of day only.
class TDateTimeCriteria : public TCustomCriteria {
public:
    void Clear() override { *this = TDateTimeCriteria(); }
    void Assign(const TDateTimeCriteria& other) { *this = other; }
    bool Matches(const platform::FileDetails& details) const;

    double CreatedBefore = 0, CreatedAfter = 0;
    double ModifiedBefore = 0, ModifiedAfter = 0;
    double AccessedBefore = 0, AccessedAfter = 0;
};

class TSizeCriteria : public TCustomCriteria {
public:
    void Clear() override { Min = Max = 0; }
    void Assign(const TSizeCriteria& other) { *this = other; }
    bool Matches(std::uint64_t size) const;

    std::int64_t Min = 0; // 0 = no limit
    std::int64_t Max = 0; // 0 = no limit
};

class TContentCriteria : public TCustomCriteria {
public:
    void Clear() override;
    void Assign(const TContentCriteria& other) { *this = other; }

    const std::string& Phrase() const { return phrase_; }
    void SetPhrase(const std::string& utf8);
    ContentOptions Options() const { return options_; }
    void SetOptions(ContentOptions options);
    // Empty phrase passes; otherwise the content search (errors fail the entry).
    bool Matches(const std::string& path) const;
    bool MatchesIn(const platform::FolderReader& folder, const std::string& name) const;

private:
    std::string phrase_;
    ContentOptions options_ = 0;
    std::shared_ptr<const ContentSearch> search_;
};

class TSearchCriteria {
public:
    void Assign(const TSearchCriteria& other);
    void Clear();
    // The whole test for one entry: attributes, size, times, filters, content.
    bool Matches(const std::string& folder, const std::string& name,
                 const platform::FileDetails& details) const;
    // The tests that need no reading: attributes, size, times, filters.
    bool MatchesButContent(const std::string& folder, const std::string& name,
                           const platform::FileDetails& details) const;
    // The content test alone; it reads the file, and may run on any thread.
    bool MatchesContent(const std::string& folder, const std::string& name,
                        const platform::FileDetails& details) const;
    // The same, reading the entry through its open folder.
    bool MatchesContentIn(const platform::FolderReader& dir, const std::string& name,
                          const platform::FileDetails& details) const;
    // Whether a test needs more of an entry than its listed kind and name (a stat).
    bool NeedsDetails() const;

    TFileCriteria Files;
    TAttributesCriteria Attributes;
    TDateTimeCriteria TimeStamp;
    TSizeCriteria Size;
    TContentCriteria Content;
};

} // namespace findfile
