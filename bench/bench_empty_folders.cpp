// orv-bench empty-folders DIR [--delete trash|permanent]: the outermost empty
// folders below DIR (DIR itself is never listed), one a line; with --delete each
// is removed as "Delete Selected" of the empty-folder list does, and its line is
// DELETED<TAB>PATH or KEPT<TAB>PATH<TAB>REASON. Exit 0 when every listed folder
// went (or nothing was to be deleted), 1 when any was kept or DIR is no folder
// that can be read, 2 for usage errors. The figure lines go to stderr.
#include "bench.h"
#include "disposal/empty_folders.h"
#include "platform/file_info.h"

#include <cstdio>
#include <string>

namespace {

// Control bytes in a line of ours would split it: a reason is one line.
std::string oneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r' || c == '\t') c = ' ';
    return text;
}

int runEmptyFolders(const bench::Args& args) {
    const char* usage = "usage: orv-bench empty-folders DIR [--delete trash|permanent]\n";
    std::string dir, mode;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--delete") {
            if (i + 1 >= args.size() || !mode.empty() ||
                (args[i + 1] != "trash" && args[i + 1] != "permanent")) {
                std::fprintf(stderr, "--delete needs trash or permanent\n%s", usage);
                return 2;
            }
            mode = args[++i];
        } else if (dir.empty() && !args[i].empty()) {
            dir = args[i];
        } else {
            std::fprintf(stderr, "%s", usage);
            return 2;
        }
    }
    if (dir.empty()) {
        std::fprintf(stderr, "%s", usage);
        return 2;
    }
    bench::setFigureStream(stderr); // stdout holds the list
    auto details = platform::fileDetails(dir, true);
    if (!details || details->kind != platform::FileKind::Directory) {
        std::fprintf(stderr, "%s is no folder%s\n", dir.c_str(),
                     !details ? (": " + details.failure().code.message()).c_str() : "");
        return 1;
    }
    std::vector<std::string> found;
    double seconds = bench::timeIt([&] { found = disposal::findEmptyFolders(dir); });
    if (mode.empty()) {
        for (const auto& f : found)
            std::printf("%s\n", f.c_str());
        bench::printFigure("ours", seconds, std::to_string(found.size()) + " empty folders");
        // find lists the innermost empty folders only (and cannot tell a mount point): a timing peer.
        if (bench::haveTool("find"))
            bench::printComparison(seconds, "find -type d -empty",
                                   bench::timeShell("find " + bench::shellQuote(dir) +
                                                    " -mindepth 1 -xdev -type d -empty > /dev/null"));
        return 0;
    }
    std::size_t kept = 0;
    seconds += bench::timeIt([&] {
        for (const auto& f : found) {
            auto done = disposal::deleteEmptyFolder(f, mode == "trash");
            if (done.deleted) {
                std::printf("DELETED\t%s\n", f.c_str());
            } else {
                ++kept;
                std::printf("KEPT\t%s\t%s\n", f.c_str(), oneLine(done.reason).c_str());
            }
        }
    });
    bench::printFigure("ours", seconds,
                       std::to_string(found.size() - kept) + " of " + std::to_string(found.size()) +
                           " empty folders deleted (" + mode + ")");
    return kept == 0 ? 0 : 1;
}

} // namespace

ORV_BENCH_COMMAND("empty-folders", "DIR [--delete trash|permanent]", runEmptyFolders);
