// orv-bench zip search LIST.zal PATTERN [--case-sensitive] [--whole-word]: prints
// ARCHIVE<TAB>ENTRY for every entry whose file name matches PATTERN (plain text,
// no wildcards: contained in the name, or equal to it with --whole-word; case
// ignored unless --case-sensitive), then our time beside a loop of
// `unzip -Z1 ARCHIVE | grep -F` over the same archives (grep sees whole stored
// names, so it may find more; its time is what counts).
// orv-bench zip report ARCHIVE OUT.html|OUT.csv: writes the archive's contents
// report as the export does, beside `unzip -Z` listing the same archive.
#include "bench.h"
#include "zipmanager/archive_search.h"
#include "zipmanager/catalogue.h"
#include "zipmanager/contents_report.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class Collector : public zipmanager::ArchiveSearchObserver {
public:
    void found(const zipmanager::SearchHit& hit) override {
        lines += hit.archive + '\t' + hit.entry.FileName + '\n';
    }
    std::string lines;
};

} // namespace

// Usage errors return 2; failures 1 with the message.
int zipSearchCommand(const bench::Args& args) {
    zipmanager::SearchOptions options;
    std::vector<std::string> plain;
    for (const std::string& a : args) {
        if (a == "--case-sensitive")
            options.caseSensitive = true;
        else if (a == "--whole-word")
            options.wholeWord = true;
        else
            plain.push_back(a);
    }
    if (plain.size() != 2 || plain[1].empty()) {
        std::fprintf(stderr,
                     "usage: orv-bench zip search LIST.zal PATTERN [--case-sensitive] [--whole-word]\n");
        return 2;
    }
    options.text = plain[1];
    auto list = zipmanager::readCatalogue(plain[0]);
    if (!list) {
        std::fprintf(stderr, "%s\n", list.failure().text().c_str());
        return 1;
    }
    std::vector<std::string> archives;
    for (const auto& record : list->records)
        archives.push_back(record.Name);

    Collector collector;
    zipmanager::SearchOutcome outcome;
    const double ours =
        bench::timeIt([&] { outcome = zipmanager::searchArchives(archives, options, collector); });
    std::fwrite(collector.lines.data(), 1, collector.lines.size(), stdout);
    bench::printFigure("ours", ours,
                       std::to_string(outcome.matches) + " matches in " + std::to_string(outcome.searched) +
                           " archives, " + std::to_string(outcome.unreadable.size()) + " could not be read");
    if (bench::haveTool("unzip") && bench::haveTool("grep")) {
        const fs::path names = fs::temp_directory_path() / ("orv-bench-search-" + std::to_string(getpid()));
        {
            std::ofstream out(names);
            for (const auto& a : archives)
                out << a << '\n';
        }
        std::string matched;
        const std::string grep = std::string("grep -F") + (options.caseSensitive ? "" : " -i") + " -e " +
                                 bench::shellQuote(options.text);
        const double theirs =
            bench::timeShell("while IFS= read -r a; do unzip -Z1 \"$a\" 2>/dev/null | " + grep + "; done < " +
                                 bench::shellQuote(names.string()) + " | wc -l",
                             &matched);
        std::error_code ec;
        fs::remove(names, ec);
        while (!matched.empty() && (matched.back() == '\n' || matched.back() == ' '))
            matched.pop_back();
        bench::printComparison(ours, "unzip|grep", theirs, matched + " lines");
    }
    return 0;
}

int zipReportCommand(const std::string& archive, const std::string& out) {
    const auto format = zipmanager::reportFormatFor(out);
    if (!format) {
        std::fprintf(stderr, "usage: orv-bench zip report ARCHIVE OUT.html|OUT.csv\n");
        return 2;
    }
    std::error_code same;
    if (fs::equivalent(archive, out, same)) {
        std::fprintf(stderr, "%s is the archive itself; the report needs another name\n", out.c_str());
        return 1;
    }
    zip::ZipMaster z;
    zip::Error error;
    platform::Status written;
    const double ours = bench::timeIt([&] {
        error = z.setZipFileName(archive);
        if (!error) written = zipmanager::writeReport(out, zipmanager::reportSource(z), *format);
    });
    if (error) {
        std::fprintf(stderr, "%s\n", error.message.c_str());
        return 1;
    }
    if (!written) {
        std::fprintf(stderr, "%s\n", written.failure().text().c_str());
        return 1;
    }
    bench::printFigure("ours", ours, std::to_string(z.count()) + " entries written to " + out);
    if (bench::haveTool("unzip"))
        bench::printComparison(ours, "unzip -Z",
                               bench::timeShell("unzip -Z " + bench::shellQuote(archive) + " >/dev/null"));
    return 0;
}
