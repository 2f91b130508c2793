// orv-bench zip catalogue DIR OUT.zal: writes the archive list Analyze writes for
// DIR, beside `find DIR -iname '*.zip'` plus a `zipinfo -t` loop over the same archives.
#include "bench.h"
#include "zipmanager/catalogue.h"
#include "zipmanager/discovery.h"

#include <cstdio>
#include <filesystem>

// The scan and the write are both timed; the scan status is checked first, so its message wins
// when both failed.
int zipCatalogueCommand(const std::string& dir, const std::string& out) {
    zipmanager::CatalogueScan scan;
    // Starts as a failure, so written holds a defined value before the timed block assigns it.
    platform::Result<zipmanager::WriteOutcome> written = platform::Failure();
    // The absolute, normalized folder is used for the scan, the catalogue and the peer's find
    // alike.
    const std::string folder = std::filesystem::absolute(dir).lexically_normal().string();
    double ours = bench::timeIt([&] {
        scan = zipmanager::ScanForArchives(folder, true);
        written = zipmanager::writeCatalogue(out, scan.records, folder);
    });
    if (!scan.status) {
        std::fprintf(stderr, "%s\n", scan.status.failure().message.c_str());
        return 1;
    }
    if (!written) {
        std::fprintf(stderr, "%s\n", written.failure().text().c_str());
        return 1;
    }
    bench::printFigure("ours", ours,
                       std::to_string(scan.records.size()) + " archives, " +
                           std::to_string(scan.unreadableArchives) + " unreadable, " +
                           std::to_string(written->leftOut.size()) + " left out");
    if (bench::haveTool("zipinfo")) {
        std::string q = bench::shellQuote(folder);
        // xargs -r runs no zipinfo when find lists nothing, and "; true" keeps the exit status at
        // 0, so timeShell still returns a time.
        double theirs = bench::timeShell("find " + q +
                                         " -iname '*.zip' -type f -print0 2>/dev/null | "
                                         "xargs -0 -r -n1 zipinfo -t >/dev/null 2>&1; true");
        bench::printComparison(ours, "find + zipinfo -t", theirs);
    }
    return 0;
}
