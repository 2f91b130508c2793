#pragma once
// Archive lists (".zal"): one file per analysed folder in the Archives data
// folder, a plain run of 459-byte records (Name, Size, Files, reserved). Paths
// are never cut: a record whose path cannot be stored whole is left out and
// counted. Writes are atomic and the previous file is kept as ".zbk".
#include "platform/failure.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zipmanager {

inline constexpr std::size_t kRecordSize = 459;

// One archive of a list, as stored.
struct ArchiveRecord {
    std::string Name;  // full path of the archive
    std::string Size;  // bytes as a decimal number (older lists: a display text such as "12 KB")
    std::string Files; // number of entries as a decimal number
};

struct CatalogueFile {
    std::vector<ArchiveRecord> records;
    std::string folder;          // the analysed folder kept in the file, or its hash form, or empty
    std::size_t unreadable = 0;  // records left out: path field damaged or possibly cut
    std::size_t damagedTail = 0; // bytes after the last whole record (the file was cut or damaged)
};

// Reads a list: its whole records, and the size of a damaged end beyond them. A
// missing file fails with errc::no_such_file_or_directory.
platform::Result<CatalogueFile> readCatalogue(const std::filesystem::path& file);
// The same for a list's bytes.
CatalogueFile parseCatalogue(std::string_view bytes);

struct WriteOutcome {
    std::vector<std::string> leftOut; // paths that cannot be stored whole
};

// The bytes of a list of records; paths that cannot be stored whole go to outcome.leftOut.
std::string encodeCatalogue(const std::vector<ArchiveRecord>& records, const std::string& folder,
                            WriteOutcome& outcome);

// Writes records to file atomically (an empty vector writes an empty list), first
// keeping the current file, if any, as the ".zbk" beside it.
platform::Result<WriteOutcome> writeCatalogue(const std::filesystem::path& file,
                                              const std::vector<ArchiveRecord>& records,
                                              const std::string& folder);

// The list-file name for an analysed folder: its path with separators made "-"
// and ".zal" appended. A folder whose name could be mistaken for another's
// ("/a-b" and "/a/b"), or that would be too long, gets a short hash of its path.
std::string listFileName(const std::string& folder);

// The list file for folder inside archivesFolder: listFileName, or, when a file
// of that name belongs to another folder, that name with a number added.
std::filesystem::path listFileFor(const std::filesystem::path& archivesFolder, const std::string& folder);

// The ".zbk" beside a list file.
std::filesystem::path backupFileFor(const std::filesystem::path& listFile);

// Names of the list files below archivesFolder (relative, sorted), ".zbk" and
// temporary files left out.
std::vector<std::string> listCatalogues(const std::filesystem::path& archivesFolder);

// The size column: a decimal byte count up to 2,147,483,647 shows as "n KB"
// (rounded up); a larger count or any other stored text shows unchanged.
std::string displaySize(const std::string& stored);
std::optional<std::uint64_t> parseCount(const std::string& text);

// The folder of an archive path: everything up to and including its last separator.
std::string folderOf(const std::string& path);

// Sections of the tree: one per distinct folder (compared exactly), sorted, each
// with the indexes of its records in file order.
struct Section {
    std::string folder;
    std::vector<std::size_t> records;
};
std::vector<Section> buildSections(const std::vector<ArchiveRecord>& records);

} // namespace zipmanager
