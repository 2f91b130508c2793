#pragma once
// The two fixed-size records of a duplicate result: one clone record per file
// (708 bytes on disk) and one node record per file name (584 bytes on disk).
// In memory the text fields are UTF-8 and a path is never cut; the byte forms
// below are what the work files and the saved lists hold.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform {
class LongTexts;
}

namespace duplicates {

constexpr std::size_t kCloneRecordSize = 708;
constexpr std::size_t kNodeRecordSize = 584;

// One duplicate file.
struct TCloneRecord {
    std::string FileName;         // full path
    std::string FileSize;         // size in bytes, decimal
    std::string FileType;         // the shell's type name
    std::string FileDate;         // last-write time, local, default date-time format
    std::int32_t ImageIndex = -1; // small icon position in the full list's image list
    std::int32_t GroupColor = 1;  // 1 or 2 (-1 on filtered copies)
    std::int32_t GroupIndex = 0;  // group number, 0 for the first group
    std::int32_t CloneID = 0;     // running number within the scan, from 1
    std::string FileHash;         // always empty
    bool Reference = false;       // in a reference folder: compared and shown, never marked
    bool InArchive = false;       // an entry of a zip archive: shown and exported, never marked or acted on

    // Never marked, by hand or by a rule, and never the copy a rule keeps.
    bool protectedRow() const { return Reference || InArchive; }

    // FileSize as a 64-bit count (0 when it is not a decimal number).
    std::uint64_t size() const;

    friend bool operator==(const TCloneRecord&, const TCloneRecord&) = default;
};

// One distinct file name of the result.
struct TNodeRecord {
    std::string NodeName;        // file name without folder
    std::string NodePath;        // full path of the first file of that name
    std::string NodeSize;        // ConvertToDisplaySize of that file's size
    std::int32_t NodeImage = -1; // small icon position in the navigator's image list
    std::string NodeSummary;     // "(" size " in " n " files." ")"

    friend bool operator==(const TNodeRecord&, const TNodeRecord&) = default;
};

// Byte forms. A path or name too long for its field goes to longTexts (the
// record file's companion); without one, encoding fails (returns false, out
// untouched), as a cut path could name another file. Other texts are cut.
bool encodeCloneRecord(const TCloneRecord& record, unsigned char (&out)[kCloneRecordSize],
                       platform::LongTexts* longTexts = nullptr);
bool encodeNodeRecord(const TNodeRecord& record, unsigned char (&out)[kNodeRecordSize],
                      platform::LongTexts* longTexts = nullptr);

// nullopt for a record that fails its checks (a length byte beyond its field, a
// size that is no number, a path that fills its field and may have been cut, a
// reference to a long text that longTexts does not hold).
std::optional<TCloneRecord> decodeCloneRecord(const unsigned char* in,
                                              const platform::LongTexts* longTexts = nullptr);
std::optional<TNodeRecord> decodeNodeRecord(const unsigned char* in,
                                            const platform::LongTexts* longTexts = nullptr);

// "(" + ConvertToDisplaySize(totalBytes) + " in " + count + " files." + ")".
std::string nodeSummaryText(std::uint64_t totalBytes, std::size_t count);

// The summary of every record whose file name equals path's file name exactly,
// sizes added as 64-bit numbers. One pass over the list.
std::string NodeSummary(const std::string& path, const std::vector<TCloneRecord>& clones);

// The shell's type name of a file (FileType, the type filter's entries): by its
// extension, as the shell names types, or by the whole name when it has none.
// Each extension is looked up once per instance.
class TypeNames {
public:
    const std::string& of(const std::string& path);

private:
    std::unordered_map<std::string, std::string> byExtension_;
};

} // namespace duplicates
