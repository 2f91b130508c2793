/*
 * Checks the contents report's output: single CSV cells, HTML escaping, the report's name and
 * format taken from paths, and whole reports written into the sandbox. ReportFileTest builds a
 * ReportSource whose entry names carry commas, quotes, markup, a leading "=" and non-ASCII
 * letters, writes it and reads it back. CSV is read by a separate parser when one is installed,
 * and HTML by searching its text. A last test checks that a write that cannot succeed names its
 * target and leaves the folder as it was.
 */
#include "zipmanager/contents_report.h"

#include "components/zip/zip_master.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

namespace fs = std::filesystem;
using namespace zipmanager;

// A cell that is only "-" or a number is written as the grid shows it.
TEST(ContentsReportTest, CsvCellsAreQuotedAndNeverStartAFormula) {
    // A comma, quote or newline wraps the cell in quotes, with inner quotes doubled. A leading
    // "=", "@" or a "-" that does not start a plain number gets an apostrophe, so "-10%" and "-"
    // stay as they are but "-1+2" and "--" do not. "=a,b" gets both, with the apostrophe inside
    // the quotes.
    const std::pair<const char*, const char*> cases[] = {
        {"plain.txt", "plain.txt"},
        {"a,b.txt", "\"a,b.txt\""},
        {"say \"hi\".txt", "\"say \"\"hi\"\".txt\""},
        {"two\nlines", "\"two\nlines\""},
        {"=SUM(A1)", "'=SUM(A1)"},
        {"+1", "+1"},
        {"-10%", "-10%"},
        {"-11% ", "-11% "},
        {"-", "-"},
        {"-1+2", "'-1+2"},
        {"-A1", "'-A1"},
        {"--", "'--"},
        {"@cmd", "'@cmd"},
        {"=a,b", "\"'=a,b\""},
        {"", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(csvCell(in), out) << in;
}

TEST(ContentsReportTest, HtmlEscapesEveryMarkupCharacter) {
    // Each of the five markup characters becomes its entity and the letters between them are
    // untouched.
    EXPECT_EQ(escapeHtml("a&b<c>\"d'e"), "a&amp;b&lt;c&gt;&quot;d&#39;e");
}

TEST(ContentsReportTest, FileNameIsTheArchiveNameWithoutItsLastExtension) {
    // Only the last extension is dropped and the folder is ignored, so "photos.2019.zip" keeps
    // "photos.2019" and takes the format's extension.
    EXPECT_EQ(reportFileName("/data/photos.2019.zip", ReportFormat::Html), "photos.2019.html");
    EXPECT_EQ(reportFileName("/data/photos.2019.zip", ReportFormat::Csv), "photos.2019.csv");
    EXPECT_EQ(reportFileName("/data/noext", ReportFormat::Csv), "noext.csv");
    // The format follows the output's extension in any letter case, so ".HTM" counts as HTML; any
    // other extension gives nullopt.
    EXPECT_EQ(reportFormatFor("/out/R.HTM"), ReportFormat::Html);
    EXPECT_EQ(reportFormatFor("/out/r.csv"), ReportFormat::Csv);
    EXPECT_EQ(reportFormatFor("/out/r.txt"), std::nullopt);
}

class ReportFileTest : public orvtest::SandboxTest {
protected:
    // Names a person could give files, and a few meant to break a report.
    std::vector<std::string> names = {
        "plain.txt",   "a,b.txt",    "say \"hi\".txt", "=HYPERLINK(1).txt", "<script>alert(1).txt",
        "it's & more", "docs/noext", "Ärger.txt"};

    // Every entry gets the same sizes, so every row and the summary show one ratio; the archive
    // path holds "<", ">" and "&" to test escaping in the page header.
    ReportSource source() {
        ReportSource s;
        s.archivePath = "/data/<b>&.zip";
        s.archiveSize = 5000;
        s.today = "2026-12-15";
        for (const auto& name : names) {
            zip::ZipEntry e;
            e.FileName = name;
            e.CompressedSize = 10;
            // (9 - 10) / 9 is about -0.11, which the rows show as -11%.
            e.UncompressedSize = 9; // grew: a negative ratio
            s.entries.push_back(e);
        }
        return s;
    }
};

TEST_F(ReportFileTest, CsvReadsBackAsTheGridWithTheSameColumnsOnEveryRow) {
    const fs::path out = sandbox.work() / "r.csv";
    ASSERT_TRUE(writeReport(out, source(), ReportFormat::Csv));
    // Without python3 the test stops here and passes, having checked only that the write
    // succeeded.
    if (!orvtest::peerCheck("python3")) return; // the reading is a peer's own
    std::string parsed;
    // Python's csv module parses the file, accepting a leading byte order mark through utf-8-sig,
    // and prints each row's field count, first cell and sixth cell joined by "|".
    ASSERT_EQ(
        orvtest::runCommand("python3 -c \"import csv,sys\nfor r in csv.reader(open(sys.argv[1], "
                            "encoding='utf-8-sig', newline='')): print(len(r), r[0], r[5], sep='|')\" '" +
                                out.string() + "'",
                            &parsed),
        0);
    std::string expected = "10|Name|Compresion ratio\n";
    for (const auto& name : names) {
        // With no "/", find_last_of gives npos and npos + 1 wraps to 0, so "plain.txt" stays whole
        // while "docs/noext" becomes "noext".
        const std::string leaf = name.substr(name.find_last_of('/') + 1);
        // Only "=HYPERLINK(1).txt" starts with "=", so only it gains the apostrophe.
        expected += "10|" + std::string(leaf[0] == '=' ? "'" : "") + leaf + "|-11%\n";
    }
    // The summary's ratio cell ends in a space, kept as the grid shows it.
    expected += "10|Zip Summary|-11% \n";
    EXPECT_EQ(parsed, expected);
}

TEST_F(ReportFileTest, HtmlDeclaresUtf8EscapesNamesAndGivesEveryRowElevenCells) {
    const fs::path out = sandbox.work() / "r.html";
    ASSERT_TRUE(writeReport(out, source(), ReportFormat::Html));
    const std::string html = orvtest::readFile(out);
    EXPECT_NE(html.find("charset=utf-8"), std::string::npos);
    EXPECT_EQ(html.find("<script>"), std::string::npos);
    EXPECT_EQ(html.find("<b>&.zip"), std::string::npos);
    // The archive path appears only escaped, in a header line ending in CRLF.
    EXPECT_NE(html.find("ORV 10 Tarsel -&lt;b&gt;&amp;.zip\r\n"), std::string::npos);
    EXPECT_NE(html.find(">it&#39;s &amp; more</td>"), std::string::npos);
    // Rows of the entry table: each "<tr>" line up to its "</tr>" holds eleven cells.
    std::size_t at = html.find("<B>Protection</B>");
    ASSERT_NE(at, std::string::npos);
    int rows = 0;
    // A row runs from "<tr>" to the next "</tr>", and its cells are the "<td" openings before that
    // point.
    while ((at = html.find("<tr>\r\n", at)) != std::string::npos) {
        const std::size_t end = html.find("</tr>", at);
        int cells = 0;
        for (std::size_t p = html.find("<td", at); p < end; p = html.find("<td", p + 1))
            ++cells;
        EXPECT_EQ(cells, 11) << html.substr(at, end - at);
        ++rows;
        at = end;
    }
    EXPECT_EQ(rows, static_cast<int>(names.size()) + 1);
    // An entry without an extension has an empty file type cell.
    EXPECT_NE(
        html.find(">noext</td>\r\n<td nowrap align=\"CENTER\" bgcolor=\"#FFFFFF\"><font face=\"Verdana, "
                  "Arial\" size=1></td>\r\n<td nowrap align=\"CENTER\" bgcolor=\"#FFFFFF\"><font "
                  "face=\"Verdana, Arial\" size=1></td>"),
        std::string::npos);
}

TEST_F(ReportFileTest, AFailedWriteIsReportedAndLeavesWhatWasThere) {
    // Failures any user meets, root included: a missing folder, a "folder" that is a file,
    // and a name taken by a folder (its contents must survive).
    sandbox.writeFile("plain", "a file");
    // A file written inside "taken.csv" makes that name a folder with contents.
    sandbox.writeFile("taken.csv/inside.txt", "kept");
    const fs::path targets[] = {sandbox.work() / "missing" / "r.csv", sandbox.work() / "plain" / "r.csv",
                                sandbox.work() / "taken.csv"};
    for (const fs::path& target : targets) {
        // Each target must fail, and the failure text must name the target's file name.
        auto status = writeReport(target, source(), ReportFormat::Csv);
        ASSERT_FALSE(status) << target;
        EXPECT_NE(status.failure().text().find(target.filename().string()), std::string::npos)
            << status.failure().text();
    }
    EXPECT_EQ(orvtest::readFile(sandbox.work() / "taken.csv" / "inside.txt"), "kept");
    EXPECT_EQ(orvtest::readFile(sandbox.work() / "plain"), "a file");
    // Nothing half-written is left beside them.
    std::vector<std::string> left;
    // Only the two entries set up remain: no temporary file and no "missing" folder.
    for (const auto& e : fs::directory_iterator(sandbox.work()))
        left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"plain", "taken.csv"}));
}

} // namespace
