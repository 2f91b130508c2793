/*
 * Turns the entries of an opened archive into a contents report, either an HTML page or a CSV
 * file. reportSource takes a snapshot of the archive's path, size, entries and today's date.
 * forEachRow then fills one row of cells per entry through contentsCell, followed by a totals row
 * from summaryCell. It hands each row to htmlReport or csvReport, which escape and lay out the
 * cells, and writeReport picks the builder by format and writes the text.
 */
#include "zipmanager/contents_report.h"

#include "platform/item_action.h"
#include "platform/locale_format.h"
#include "platform/time_convert.h"
#include "shell/helpers.h"
#include "zipmanager/active_list.h"

#include <chrono>
#include <cstdio>
#include <unordered_map>

namespace zipmanager {

namespace {

// Rounds up to whole KB, so any non-zero size shows as at least "1 KB": 1 byte gives "1 KB" and
// 2048 give "2 KB".
std::string kb(std::uint64_t bytes) {
    return std::to_string(bytes / 1024 + (bytes % 1024 != 0)) + " KB";
}

// Folder entries are stored with a trailing '/', which must be removed before looking for the last
// slash.
std::string withoutTrailingSlash(std::string_view name) {
    if (name.ends_with('/')) name.remove_suffix(1);
    return std::string(name);
}

// "docs/a/b.txt" gives "b.txt", and the folder entry "docs/a/" gives "a".
std::string leaf(std::string_view storedName) {
    const std::string n = withoutTrailingSlash(storedName);
    const auto slash = n.find_last_of('/');
    return slash == std::string::npos ? n : n.substr(slash + 1);
}

// "docs/a/b.txt" gives " docs/a/", with a leading space; a top-level name gives "".
std::string folderPart(std::string_view storedName) {
    const std::string n = withoutTrailingSlash(storedName);
    const auto slash = n.find_last_of('/');
    return slash == std::string::npos ? std::string() : " " + n.substr(0, slash + 1);
}

// Returns everything from the last dot: "a.tar.gz" gives ".gz", and a name with no dot gives "".
std::string extensionOf(const std::string& name) {
    const auto dot = name.find_last_of('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

constexpr const char* kCrLf = "\r\n";
// These are openings of a body cell; the row builder in htmlReport appends the escaped text and
// "</td>".
constexpr const char* kLeftCell = "<td nowrap bgcolor=\"#FFFFFF\"><font face=\"Verdana, Arial\" size=1>";
constexpr const char* kCentreCell =
    "<td nowrap align=\"CENTER\" bgcolor=\"#FFFFFF\"><font face=\"Verdana, Arial\" size=1>";

// align is pasted straight after the colour attribute, so it must begin with a space, as in "
// align=\"CENTER\"".
std::string headerCell(const char* title, const char* align = "") {
    return std::string("<td nowrap BGCOLOR=\"#0066CC\"") + align +
           "><font face=\"Verdana, Arial\" size=1 color=\"#FFFFFF\"><B>" + title + "</B></td>";
}

// Builds the label cell followed by the caller's ready-made value cell, so the caller must escape
// any text it puts in that cell.
std::string summaryRow(const char* label, const char* labelColour, const std::string& valueCell) {
    return std::string("<td width=\"70\" bgcolor=\"") + labelColour +
           "\"><b><font face=\"Verdana\" size=\"1\">" + label + "</font></b></td>" + kCrLf + valueCell;
}

} // namespace

// Built once, on the first call. csvReport writes it as the header line above rows laid out by
// column index, so the titles must stay in the order of the indexes contentsCell takes.
const std::vector<std::string>& contentsHeader() {
    static const std::vector<std::string> header = {
        "Name",      "Compr. size", "Orig. size", "Date modified", "Path", "Compresion ratio",
        "Encrypted", "CRC",         "Attributes", "Folder only"};
    return header;
}

// An unknown column index gives an empty cell.
std::string contentsCell(const zip::ZipEntry& e, int column) {
    switch (column) {
    case ColName:
        return leaf(e.FileName);
    case ColCompressed:
        return kb(e.CompressedSize);
    case ColOriginal:
        return kb(e.UncompressedSize);
    case ColModified: {
        // The date and time are formatted in the short style of the user's locale and joined by
        // two spaces.
        auto t = platform::fromDosDateTime(e.DateTime);
        if (!t) return {}; // a bad date leaves the cell empty
        return platform::formatDate(*t, platform::DateStyle::Short) + "  " +
               platform::formatTime(*t, platform::DateStyle::Short);
    }
    case ColPath:
        return folderPart(e.FileName);
    case ColRatio:
        return ratioText(e.CompressedSize, e.UncompressedSize);
    case ColEncrypted:
        return e.Encrypted ? "+" : "-";
    case ColCrc: {
        // Eight upper-case hex digits plus the terminator fill the nine-byte buffer.
        char hex[9];
        std::snprintf(hex, sizeof hex, "%08X", e.CRC32);
        return hex;
    }
    case ColAttributes:
        // The external attributes are shown as a plain decimal number.
        return std::to_string(e.ExtFileAttrib);
    case ColFolderOnly:
        return e.isFolder() ? "File folder" : "";
    }
    return {};
}

// Only the name, the two size totals and the ratio have a summary; every other column stays empty.
std::string summaryCell(std::uint64_t totalCompressed, std::uint64_t totalUncompressed, int column) {
    switch (column) {
    case ColName:
        return "Zip Summary";
    case ColCompressed:
        return ConvertToDisplaySize(static_cast<std::int64_t>(totalCompressed));
    case ColOriginal:
        return ConvertToDisplaySize(static_cast<std::int64_t>(totalUncompressed));
    case ColRatio: {
        // When nothing is uncompressed, no ratio is computed. Otherwise the last character of
        // ratioText's text is replaced by "% ".
        if (totalUncompressed == 0) return "0 % ";
        std::string r = ratioText(totalCompressed, totalUncompressed);
        return r.substr(0, r.size() - 1) + "% ";
    }
    }
    return {};
}

// Only ASCII letters are lower-cased, so ".HTM" and ".Csv" still match; any other extension gives
// nullopt.
std::optional<ReportFormat> reportFormatFor(const std::filesystem::path& file) {
    std::string ext = file.extension().string();
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (ext == ".html" || ext == ".htm") return ReportFormat::Html;
    if (ext == ".csv") return ReportFormat::Csv;
    return std::nullopt;
}

// "/x/a.zip" with Html gives "a.html"; the archive's folder is dropped.
std::string reportFileName(const std::string& archivePath, ReportFormat format) {
    return std::filesystem::path(archivePath).stem().string() +
           (format == ReportFormat::Html ? ".html" : ".csv");
}

ReportSource reportSource(const zip::ZipMaster& archive) {
    ReportSource source;
    source.archivePath = archive.zipFileName();
    source.archiveSize = archive.zipFileSize();
    source.entries = archive.entries();
    // Today's date is taken once here, so the whole report shows one date.
    source.today = platform::formatDate(std::chrono::system_clock::now(), platform::DateStyle::Short);
    return source;
}

// All five characters with a meaning in HTML text and attributes are replaced, so names can go
// into cells and into the title.
std::string escapeHtml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

namespace {

// "-", or a number as the grid shows one ("-10%", "+3", "1.5", "-11% "): nothing a
// spreadsheet would run, so it stays as the grid has it.
bool plainNumberOrDash(std::string_view cell) {
    // Accepts an optional sign, a digit, then more digits, dots or commas, an optional '%' and
    // trailing spaces. "-11% " passes, while "-1+1" and "=1" fail.
    if (cell == "-") return true;
    std::size_t i = 0;
    if (i < cell.size() && (cell[i] == '-' || cell[i] == '+')) ++i;
    if (i >= cell.size() || cell[i] < '0' || cell[i] > '9') return false;
    while (i < cell.size() && ((cell[i] >= '0' && cell[i] <= '9') || cell[i] == '.' || cell[i] == ','))
        ++i;
    if (i < cell.size() && cell[i] == '%') ++i;
    while (i < cell.size() && cell[i] == ' ')
        ++i;
    return i == cell.size();
}

} // namespace

std::string csvCell(std::string_view text) {
    std::string cell(text);
    // Example: "=SUM(A1)" becomes "'=SUM(A1)" so a spreadsheet shows it as text, while "-10%"
    // stays as it is.
    if (!cell.empty() && (cell[0] == '=' || cell[0] == '+' || cell[0] == '-' || cell[0] == '@') &&
        !plainNumberOrDash(cell))
        cell.insert(0, 1, '\'');
    // A cell with a comma, quote, CR or LF is wrapped in quotes with inner quotes doubled: a"b
    // becomes "a""b".
    if (cell.find_first_of(",\"\r\n") == std::string::npos) return cell;
    std::string quoted = "\"";
    for (char c : cell)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

// Calls fn with the cells of every entry's row, then of the summary row.
template <class Fn> void forEachRow(const ReportSource& source, Fn&& fn) {
    std::uint64_t compressed = 0, uncompressed = 0;
    // One vector is reused for every row, so fn sees its cells overwritten on the next call and
    // must copy anything it keeps.
    std::vector<std::string> cells(ColCount);
    // Entries of one archive share few times, and the locale's date text is dear to make.
    std::unordered_map<std::uint32_t, std::string> dates;
    for (const zip::ZipEntry& e : source.entries) {
        for (int c = 0; c < ColCount; ++c) {
            if (c != ColModified) {
                cells[static_cast<std::size_t>(c)] = contentsCell(e, c);
                continue;
            }
            // try_emplace inserts an empty text the first time a DOS value appears; only then is
            // the date formatted and stored for later rows.
            auto [date, added] = dates.try_emplace(e.DateTime);
            if (added) date->second = contentsCell(e, c);
            cells[static_cast<std::size_t>(c)] = date->second;
        }
        fn(cells);
        // Totals are summed in 64 bits from the raw byte counts, not from the rounded KB texts.
        compressed += e.CompressedSize;
        uncompressed += e.UncompressedSize;
    }
    // The totals row comes after every entry row.
    for (int c = 0; c < ColCount; ++c)
        cells[static_cast<std::size_t>(c)] = summaryCell(compressed, uncompressed, c);
    fn(cells);
}

std::string htmlReport(const ReportSource& source) {
    // The name is escaped once and used in both the title and the summary table.
    const std::string name = escapeHtml(std::filesystem::path(source.archivePath).filename().string());
    std::string out;
    auto line = [&out](const std::string& text) { out += text + kCrLf; };
    line("<html>");
    line("<head>");
    line("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">");
    line("<meta name=\"GENERATOR\" content=\"ORV 10 Brastel Technologies   \">");
    line("<title>");
    line("ORV 10 Tarsel -" + name);
    line("</title>");
    line("</head>");
    line("<body><font face=\"Tahoma, Verdana, Arial\" size=2>");
    line("<table border=\"0\" width=\"100%\">");
    line("<tr><td width=\"50%\" valign=\"top\"><font face=\"Verdana, Arial\" size=2>");
    line("<font face=\"Arial Black\" size=6><a name=\"top\">Summary</a></font><br>");
    line("<table border=\"1\" width=\"47%\" cellspacing=\"0\" style=\"border-collapse: collapse\" "
         "bordercolor=\"#0066CC\" cellpadding=\"3\">");
    // This is the opening of a bold white value cell; each use closes it with "</font></b></td>".
    const std::string boldValue =
        "<td width=\"70\" bgcolor=\"#FFFFFF\"><b><font face=\"Verdana\" size=\"1\">";
    line("<tr>");
    line(summaryRow("Zip name:", "#E9ECFB", boldValue + name + "</font></b></td>"));
    line("</tr>");
    line("<tr>");
    // Counts every entry in the snapshot.
    line(summaryRow("# Files:", "#E9ECFB",
                    boldValue + std::to_string(source.entries.size()) + "</font></b></td>"));
    line("</tr>");
    line("<tr>");
    line(summaryRow("Size:", "#E9ECFB",
                    "<td align=\"left\" bgcolor=\"#E9ECFB\"><font face=\"Verdana\" size=\"1\">" +
                        kb(source.archiveSize) + "</font></td>"));
    line("</tr>");
    line("<tr>");
    line(summaryRow("Date:", "#FFFFFF",
                    "<td align=\"left\" bgcolor=\"#FFFFFF\"><font face=\"Verdana\" size=\"1\">" +
                        escapeHtml(source.today) + "</font></td>"));
    line("</tr>");
    line("<tr>");
    line(summaryRow("Author:", "#FFFFFF",
                    "<td align=\"left\" bgcolor=\"#FFFFFF\"><font face=\"Verdana\" size=\"1\">ORV10 Tarsel"));
    line("</tr>");
    line("<tr>");
    line("<td align=\"left\" bgcolor=\"#E9ECFB\" colspan=\"2\"><font face=\"Verdana\" size=\"1\">"
         "<a href=\"\">Download</a></font></td>");
    line("</tr>");
    line("</font></td></tr>");
    line("</table>");
    line("</td><td width=\"50%\" valign=\"top\"><font face=\"Verdana, Arial\" size=2>");
    line("</td></tr></table>");
    line("<font face=\"Verdana, Arial\" size=2><hr noshade color=\"#0066CC\" width=\"85%\"><br>");
    line("<table border=\"1\"  cellspacing=\"0\" style=\"border-collapse: collapse\" bordercolor=\"#0066CC\" "
         "cellpadding=\"3\">");
    // The header titles are in page order, and every row below must put its cells in this same
    // order.
    line(headerCell("File"));
    line(headerCell("Date and time", " align=\"CENTER\""));
    line(headerCell("File type"));
    line(headerCell("Compressed size", " align=\"RIGHT\""));
    line(headerCell("Original size"));
    line(headerCell("Ratio", " align=\"CENTER\""));
    line(headerCell("Path"));
    line(headerCell("CRC"));
    line(headerCell("Attributes"));
    line(headerCell("Folder"));
    line(headerCell("Protection"));
    line("</tr>");

    // Grid columns in the order of the web page's header; the file type follows the name.
    auto row = [&](const std::vector<std::string>& cells) {
        line("<tr>");
        auto cell = [&](const char* opening, const std::string& text) {
            line(opening + escapeHtml(text) + "</td>");
        };
        // The page order differs from the grid: the date comes second and the file type, taken
        // from the name, comes third. The encrypted flag ends the row under "Protection".
        cell(kLeftCell, cells[ColName]);
        cell(kCentreCell, cells[ColModified]);
        cell(kCentreCell, extensionOf(cells[ColName]));
        for (int c : {ColCompressed, ColOriginal, ColRatio, ColPath, ColCrc})
            cell(kCentreCell, cells[static_cast<std::size_t>(c)]);
        for (int c : {ColAttributes, ColFolderOnly, ColEncrypted})
            cell(kLeftCell, cells[static_cast<std::size_t>(c)]);
        line("</tr>");
    };
    // Each row is written out and escaped as it arrives, so nothing keeps the reused cell vector.
    forEachRow(source, row);

    line("</table>");
    line("</font><br>");
    line("<br><p align=\"center\"><b>^ <a href=\"#top\">TOP</a> ^</b></p>");
    line("<hr noshade color=\"#0066CC\" width=\"85%\">");
    line("<center><a href=\"#top\">");
    line("<font face=\"Arial Black\" size=5><i>ORV 10 Tarsel</font></a><br>");
    line("<b><font face=\"Tahoma\" size=2>Made with <a href=\"#top\">Verlane</a></font></b></center>");
    line("</body></html>");
    return out;
}

std::string csvReport(const ReportSource& source) {
    std::string out = "\xEF\xBB\xBF"; // UTF-8 mark: spreadsheets on Windows read the names right
    // Cells are joined by commas with none after the last, and each line ends in CR LF.
    auto line = [&out](const std::vector<std::string>& cells) {
        for (std::size_t c = 0; c < cells.size(); ++c) {
            if (c) out += ',';
            out += csvCell(cells[c]);
        }
        out += kCrLf;
    };
    // The header goes first, then one line per entry, then the totals line.
    line(contentsHeader());
    forEachRow(source, line);
    return out;
}

platform::Status writeReport(const std::filesystem::path& file, const ReportSource& source,
                             ReportFormat format) {
    // Any format other than Html writes CSV.
    const std::string text = format == ReportFormat::Html ? htmlReport(source) : csvReport(source);
    if (platform::Status written = platform::writeNamedFile(file.string(), text); !written)
        return platform::Failure(written.failure().code,
                                 "Could not write " + file.string() + ": " + written.failure().message);
    // A default Status stands for success.
    return {};
}

} // namespace zipmanager
