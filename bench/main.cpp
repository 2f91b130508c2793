#include "bench.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <iostream>
#include <map>
#include <unistd.h>

namespace bench {
namespace {
std::map<std::string, Command>& commands() {
    static std::map<std::string, Command> all;
    return all;
}
} // namespace

bool registerCommand(Command command) {
    std::string name = command.name;
    commands().emplace(std::move(name), std::move(command));
    return true;
}

namespace {
bool cold = false;
} // namespace

bool coldRuns() {
    return cold;
}

void beforeRun() {
    if (!cold) return;
    std::fflush(nullptr);
    std::system("sync");
    std::FILE* drop = std::fopen("/proc/sys/vm/drop_caches", "w");
    if (drop) {
        std::fputs("3\n", drop);
        std::fclose(drop);
    }
}

double timeIt(const std::function<void()>& fn) {
    beforeRun();
    auto start = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double timeShell(const std::string& command, std::string* output) {
    std::string text;
    int status = -1;
    double seconds = timeIt([&] {
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) return;
        char buffer[65536];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            text.append(buffer, n);
        status = pclose(pipe);
    });
    if (output) *output = std::move(text);
    return status == 0 ? seconds : -1;
}

bool haveTool(const std::string& name) {
    return std::system(("command -v '" + name + "' >/dev/null 2>&1").c_str()) == 0;
}

std::string shellQuote(const std::string& text) {
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

namespace {

// One figure line; with --repeat its samples gather from every run.
struct Figure {
    std::string label, detail;
    std::vector<double> samples;
    std::vector<double> memory; // MiB, when the figure has it
    int oursLine = -1;          // a comparison: the line holding our figure
};

struct Recorder {
    std::FILE* stream = stdout;
    bool deferred = false; // --repeat: print the medians at the end
    std::vector<Figure> lines;
    std::size_t next = 0; // this run's next line
} recorder;

double median(std::vector<double> samples) {
    for (double s : samples)
        if (s < 0) return -1; // one failed run fails the figure
    if (samples.empty()) return -1;
    std::sort(samples.begin(), samples.end());
    std::size_t n = samples.size();
    return n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
}

void writeFigure(const std::string& label, double seconds, const std::string& detail, double mib) {
    if (mib >= 0)
        std::fprintf(recorder.stream, "%s %.3f s %.1f MiB  %s\n", label.c_str(), seconds, mib,
                     detail.c_str());
    else
        std::fprintf(recorder.stream, "%s %.3f s  %s\n", label.c_str(), seconds, detail.c_str());
}

void writeComparison(double ours, double oursMib, const std::string& peer, double theirs,
                     const std::string& detail, double mib) {
    if (theirs <= 0) {
        std::fprintf(recorder.stream, "%s  (failed or not installed)\n", peer.c_str());
        return;
    }
    writeFigure(peer, theirs, detail, mib);
    std::string memory;
    if (oursMib >= 0 && mib > 0) memory = "; memory " + std::to_string(oursMib / mib).substr(0, 4);
    std::fprintf(recorder.stream, "%s %.2f  (ours / %s; below 1 means we are faster%s)\n", "ratio",
                 ours / theirs, peer.c_str(), memory.c_str());
}

// The line of this run at the recorder's position: made in the first run, found again later.
Figure& record(const std::string& label, double seconds, const std::string& detail, double mib) {
    if (recorder.next == recorder.lines.size()) recorder.lines.push_back({label, detail, {}, {}, -1});
    Figure& f = recorder.lines[recorder.next++];
    f.samples.push_back(seconds);
    if (mib >= 0) f.memory.push_back(mib);
    f.detail = detail;
    return f;
}

double medianMemory(const Figure& f) {
    return f.memory.size() == f.samples.size() ? median(f.memory) : -1;
}

// Our memory beside the latest figure of ours, for the memory ratio of a comparison.
double oursMemory = -1;

void printMedians(int runs) {
    std::fprintf(recorder.stream, "\nmedian of %d runs (ours and the peers alternating in each run):\n",
                 runs);
    for (const Figure& f : recorder.lines) {
        double m = median(f.samples);
        if (f.oursLine < 0) {
            writeFigure(f.label, m, f.detail, medianMemory(f));
        } else {
            const Figure& ours = recorder.lines[static_cast<std::size_t>(f.oursLine)];
            writeComparison(median(ours.samples), medianMemory(ours), f.label, m, f.detail, medianMemory(f));
        }
    }
}

} // namespace

void setFigureStream(std::FILE* stream) {
    recorder.stream = stream;
}

void printFigure(const std::string& label, double seconds, const std::string& detail, double mib) {
    oursMemory = mib;
    if (!recorder.deferred) return writeFigure(label, seconds, detail, mib);
    record(label, seconds, detail, mib);
}

void printComparison(double ours, const std::string& peer, double theirs, const std::string& detail,
                     double mib) {
    if (!recorder.deferred) return writeComparison(ours, oursMemory, peer, theirs, detail, mib);
    // Our figure is the latest line of this run that holds that very value.
    int oursLine = -1;
    for (std::size_t i = recorder.next; i-- > 0;)
        if (!recorder.lines[i].samples.empty() && recorder.lines[i].samples.back() == ours) {
            oursLine = static_cast<int>(i);
            break;
        }
    record(peer, theirs, detail, mib).oursLine = oursLine;
}

} // namespace bench

// Takes "--cold" out of the arguments. The caches can only be dropped by root; otherwise the runs stay
// warm, and stderr says which it is.
bool takeCold(bench::Args& args) {
    auto found = std::find(args.begin(), args.end(), std::string("--cold"));
    if (found == args.end()) return false;
    args.erase(found);
    std::FILE* drop = std::fopen("/proc/sys/vm/drop_caches", "w");
    if (!drop) {
        std::fprintf(stderr, "--cold: cannot write /proc/sys/vm/drop_caches (needs root on Linux): "
                             "running warm\n");
        return false;
    }
    std::fclose(drop);
    std::fprintf(stderr, "--cold: the page cache is dropped before each timed run, ours and each peer's\n");
    return true;
}

// Takes "--repeat N" out of the arguments; 1 when it is not there.
int takeRepeat(bench::Args& args) {
    for (std::size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == "--repeat") {
            int n = std::atoi(args[i + 1].c_str());
            args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
                       args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
            return n;
        }
    return 1;
}

int main(int argc, char** argv) {
    auto& all = bench::commands();
    // "window X" commands are registered under both words: each window's bench file adds its own.
    std::string name = argc > 1 ? argv[1] : "";
    int first = 2;
    if (name == "window" && argc > 2 && all.count(name + " " + argv[2]))
        name += std::string(" ") + argv[first++];
    if (argc < 2 || !all.count(name)) {
        std::cerr << "usage: orv-bench COMMAND ARGS... [--repeat N] [--cold]\n";
        for (const auto& [name, command] : all)
            std::cerr << "  orv-bench " << name << " " << command.usage << "\n";
        return 2;
    }
    bench::Args args(argv + first, argv + argc);
    const int repeat = takeRepeat(args);
    bench::cold = takeCold(args);
    if (repeat < 1) {
        std::cerr << "--repeat needs a count of at least 1\n";
        return 2;
    }
    const auto& run = all[name].run;
    if (repeat == 1) return run(args);
    bench::recorder.deferred = true;
    int status = 0;
    for (int r = 0; r < repeat && status == 0; ++r) {
        bench::recorder.next = 0;
        // The results print once; later runs only add their timings.
        std::fflush(stdout);
        int kept = r == 0 ? -1 : dup(STDOUT_FILENO);
        if (kept >= 0) {
            int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            close(null);
        }
        status = run(args);
        std::fflush(stdout);
        if (kept >= 0) {
            dup2(kept, STDOUT_FILENO);
            close(kept);
        }
    }
    bench::printMedians(repeat);
    return status;
}
