// orv-bench find DIR MASK [--content PHRASE] [--whole-word] [--case-sensitive]:
// the file finder with the Find files window's defaults; prints every match's full path on stdout and the
// timings (ours beside find and bfs, or grep -rl and rg -l) on stderr, so the list can be piped.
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
    // One untimed search, so that ours and the peers all read from a warm cache.
    if (!bench::coldRuns()) finder.Execute();
    out.clear();
    matches = 0;
    double ours = bench::timeIt([&] { finder.Execute(); });
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);

    std::string what;
    if (!phrase.empty())
        what = std::string(" containing ") + (wholeWord ? "the word " : "") + "\"" + phrase + "\" (" +
               (caseSensitive ? "exact case" : "any case") + ")";
    std::fprintf(stderr, "file search of %s for %s%s\n", dir.c_str(), mask.c_str(), what.c_str());
    bench::setFigureStream(stderr); // stdout holds the list
    bench::printFigure("ours", ours, std::to_string(matches) + " matches");
    const std::string qdir = bench::shellQuote(dir), qmask = bench::shellQuote(mask);
    // A peer's time and how many lines it printed; peers that exit 1 on "nothing found" pass okStatus.
    auto peer = [&](const std::string& label, const std::string& command) {
        std::string peerOut;
        double t = bench::timeShell(command, &peerOut);
        bench::printComparison(ours, label, t, std::to_string(lineCount(peerOut)) + " matches");
    };
    if (phrase.empty()) {
        peer("find", "find " + qdir + " -name " + qmask);
        // The same search reading each match's size and time, as ours must for the list.
        const std::string withStat = " -printf '%p %s %T@\\n'";
        peer("find+stat", "find " + qdir + " -name " + qmask + withStat);
        if (bench::haveTool("bfs")) peer("bfs+stat", "bfs " + qdir + " -name " + qmask + withStat);
    } else {
        // grep and rg exit 1 when nothing matched; count that as a run, not a failure.
        const std::string qphrase = bench::shellQuote(phrase);
        peer("grep -rl", std::string("grep -rlF") + (caseSensitive ? "" : "i") + (wholeWord ? "w" : "") +
                             " --include=" + qmask + " -e " + qphrase + " " + qdir + "; test $? -le 1");
        // Text mode (-a): plain rg stops reading a file at its first NUL byte.
        if (bench::haveTool("rg"))
            peer("rg -l", std::string("rg -l -a -F --no-ignore --hidden") + (caseSensitive ? "" : " -i") +
                              (wholeWord ? " -w" : "") + " -g " + qmask + " -e " + qphrase + " " + qdir +
                              "; test $? -le 1");
    }
    return 0;
}

} // namespace

ORV_BENCH_COMMAND("find", "DIR MASK [--content PHRASE] [--whole-word] [--case-sensitive]", runFind);
