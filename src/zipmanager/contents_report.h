#pragma once
// The contents grid's texts and the two reports made of them (web page and
// comma-separated values). Both reports take their rows from an archive's
// directory, never from a view, and have the same columns: the grid's header,
// one row per entry and the "Zip Summary" row. Every name is escaped for its
// format: HTML escapes & < > " ' and declares UTF-8; CSV quotes as RFC 4180 and
// starts a cell that begins with = + - @ with a ' so a spreadsheet never runs
// it as a formula. Reports are written atomically.
#include "components/zip/zip_master.h"
#include "platform/failure.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zipmanager {

// Columns of the contents grid, in order.
enum ContentsColumn {
    ColName,
    ColCompressed,
    ColOriginal,
    ColModified,
    ColPath,
    ColRatio,
    ColEncrypted,
    ColCrc,
    ColAttributes,
    ColFolderOnly,
    ColCount
};

// The grid's header texts.
const std::vector<std::string>& contentsHeader();
// The text of one cell of an entry's row.
std::string contentsCell(const zip::ZipEntry& entry, int column);
// The "Zip Summary" row's cell for these totals (empty for columns without one).
std::string summaryCell(std::uint64_t totalCompressed, std::uint64_t totalUncompressed, int column);

enum class ReportFormat { Html, Csv };

// The format a report file name asks for by its extension (".html", ".htm", ".csv", any case).
std::optional<ReportFormat> reportFormatFor(const std::filesystem::path& file);

// The report's file name for an archive: its name without folder and last extension, then ".html" or ".csv".
std::string reportFileName(const std::string& archivePath, ReportFormat format);

// What a report is made of.
struct ReportSource {
    std::string archivePath;       // full path; its file name heads the web page
    std::uint64_t archiveSize = 0; // bytes of the archive file
    std::vector<zip::ZipEntry> entries;
    std::string today; // the date shown in the web page's summary
};

// The source for the archive a component has open (today in the short date format).
ReportSource reportSource(const zip::ZipMaster& archive);

std::string htmlReport(const ReportSource& source);
std::string csvReport(const ReportSource& source);
std::string escapeHtml(std::string_view text);
// One CSV cell: neutralised, then quoted when it holds , " CR or LF.
std::string csvCell(std::string_view text);

// Writes the report to file atomically; a failure names the file.
platform::Status writeReport(const std::filesystem::path& file, const ReportSource& source,
                             ReportFormat format);

} // namespace zipmanager
