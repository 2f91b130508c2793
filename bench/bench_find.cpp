// orv-bench find DIR MASK [--content PHRASE] [--whole-word] [--case-sensitive]:
// the file finder with the Find files window's defaults; prints every match's full path on stdout and the
// timings (ours beside find, bfs and grep -rl) on stderr, so the list can be piped.
#include "bench.h"

#include "findfile/find_file.h"

#include <cstdio>
#include <string>

namespace {

std::size_t lineCount(const std::string& text) {
    std::size_t n = 0;
    for (char c : text)
        n += c == '\n';
    return n;
}

void figure(const char* label, double seconds, std::size_t count) {
    if (seconds < 0)
        std::fprintf(stderr, "%-12s  (failed or not installed)\n", label);
    else
        std::fprintf(stderr, "%-12s %8.3f s  %zu matches\n", label, seconds, count);
}

int runFind(const bench::Args& args) {
    const char* usage =
        "usage: orv-bench find DIR MASK [--content PHRASE] [--whole-word] [--case-sensitive]\n";
    if (args.size() < 2) {
        std::fprintf(stderr, "%s", usage);
        return 2;
    }
    const std::string& dir = args[0];
    const std::string& mask = args[1];
    std::string phrase;
    findfile::ContentOptions options = 0;
    for (std::size_t i = 2; i < args.size(); ++i) {
        if (args[i] == "--content" && i + 1 < args.size()) {
            phrase = args[++i];
        } else if (args[i] == "--whole-word") {
            options |= findfile::csoWholeWord;
        } else if (args[i] == "--case-sensitive") {
            options |= findfile::csoCaseSensitive;
        } else {
            std::fprintf(stderr, "%s", usage);
            return 2;
        }
    }
    if (options && phrase.empty()) {
        std::fprintf(stderr, "--whole-word and --case-sensitive need --content\n%s", usage);
        return 2;
    }
    const bool wholeWord = options & findfile::csoWholeWord;
    const bool caseSensitive = options & findfile::csoCaseSensitive;

    findfile::TFindFile finder;
    finder.Criteria.Files.SetFileName(mask);
    finder.Criteria.Files.SetLocation(dir);
    finder.Criteria.Content.SetOptions(options);
    finder.Criteria.Content.SetPhrase(phrase);
    std::string out;
    std::size_t matches = 0;
    finder.OnFileMatch = [&](findfile::TFindFile&, const findfile::TFileDetails& f) {
        out += f.Location;
        out += f.Name;
        out += '\n';
        ++matches;
    };
    double ours = bench::timeIt([&] { finder.Execute(); });
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);

    std::string what;
    if (!phrase.empty())
        what = std::string(" containing ") + (wholeWord ? "the word " : "") + "\"" + phrase + "\" (" +
               (caseSensitive ? "exact case" : "any case") + ")";
    std::fprintf(stderr, "file search of %s for %s%s\n", dir.c_str(), mask.c_str(), what.c_str());
    figure("ours", ours, matches);
    std::string peerOut;
    if (phrase.empty()) {
        double t = bench::timeShell("find " + bench::shellQuote(dir) + " -name " + bench::shellQuote(mask),
                                    &peerOut);
        figure("find", t, lineCount(peerOut));
        if (t > 0)
            std::fprintf(stderr, "%-12s %8.2f   (ours / find; below 1 means we are faster)\n", "ratio",
                         ours / t);
        // The same search reading each match's size and time, as ours must for the list.
        t = bench::timeShell("find " + bench::shellQuote(dir) + " -name " + bench::shellQuote(mask) +
                                 " -printf '%p %s %T@\\n'",
                             &peerOut);
        figure("find+stat", t, lineCount(peerOut));
        if (bench::haveTool("bfs")) {
            t = bench::timeShell("bfs " + bench::shellQuote(dir) + " -name " + bench::shellQuote(mask),
                                 &peerOut);
            figure("bfs", t, lineCount(peerOut));
            if (t > 0) std::fprintf(stderr, "%-12s %8.2f   (ours / bfs)\n", "ratio", ours / t);
        }
    } else {
        // grep exits 1 when nothing matched; count that as a run, not a failure.
        double t =
            bench::timeShell(std::string("grep -rlF") + (caseSensitive ? "" : "i") + (wholeWord ? "w" : "") +
                                 " --include=" + bench::shellQuote(mask) + " -e " +
                                 bench::shellQuote(phrase) + " " + bench::shellQuote(dir) + "; test $? -le 1",
                             &peerOut);
        figure("grep -rl", t, lineCount(peerOut));
        if (t > 0)
            std::fprintf(stderr, "%-12s %8.2f   (ours / grep -rl; below 1 means we are faster)\n", "ratio",
                         ours / t);
    }
    // Once more after the peers, so that a busy machine shows in the spread of our two figures.
    std::size_t before = matches;
    out.clear();
    double again = bench::timeIt([&] { finder.Execute(); });
    figure("ours again", again, matches - before);
    return 0;
}

} // namespace

ORV_BENCH_COMMAND("find", "DIR MASK [--content PHRASE] [--whole-word] [--case-sensitive]", runFind);
