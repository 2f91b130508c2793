// orv-bench walk DIR: our walker (names only, then with sizes) against find.
#include "bench.h"

#include "platform/walker.h"

#include <cstdio>

namespace {

// Returns 2 when the argument count is not exactly one, otherwise 0 after printing every figure.
int runWalk(const bench::Args& args) {
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: orv-bench walk DIR\n");
        return 2;
    }
    const std::string& root = args[0];
    // Walks the root once and counts only Entry visits; when bytes is given and the entry has
    // details, its size is added there. Every callback returns Continue, so no subtree is skipped.
    auto count = [&](bool details, std::uint64_t* bytes) {
        std::uint64_t n = 0;
        platform::WalkOptions options;
        options.details = details;
        platform::walk(root, options, [&](const platform::WalkEntry& e) {
            if (e.visit == platform::WalkVisit::Entry) {
                ++n;
                if (bytes && e.details) *bytes += e.details->size;
            }
            return platform::WalkAction::Continue;
        });
        return n;
    };
    // One untimed pass so both sides run on a warm cache (it also counts the entries).
    std::uint64_t entries = count(false, nullptr), bytes = 0;
    std::printf("walk %s: %llu entries\n", root.c_str(), static_cast<unsigned long long>(entries));

    double namesOnly = bench::timeIt([&] { count(false, nullptr); });
    bench::printFigure("ours", namesOnly, "names only");
    std::string quoted = bench::shellQuote(root);
    // Piping into wc -l makes find print every name, as our walker visits every name; wc's own
    // count is thrown away.
    double findNames = bench::timeShell("find " + quoted + " | wc -l >/dev/null");
    bench::printComparison(namesOnly, "find", findNames);
    // bfs is timed only when haveTool finds it, so its line is simply missing on machines without
    // it.
    if (bench::haveTool("bfs"))
        bench::printComparison(namesOnly, "bfs", bench::timeShell("bfs " + quoted + " | wc -l >/dev/null"));

    double withSizes = bench::timeIt([&] { count(true, &bytes); });
    bench::printFigure("ours", withSizes, "names and sizes, " + std::to_string(bytes) + " bytes");
    // -printf '%s' makes find stat each entry for its size, the counterpart of details = true on
    // our side.
    double findSizes = bench::timeShell("find " + quoted + " -printf '%s\\n' | wc -l >/dev/null");
    bench::printComparison(withSizes, "find -printf", findSizes);
    return 0;
}

} // namespace

ORV_BENCH_COMMAND("walk", "DIR", runWalk);
