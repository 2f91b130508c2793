#pragma once
// Subcommands of orv-bench. Each engine's bench file registers one with
// ORV_BENCH_COMMAND; it prints our figure and, when the peer tool exists, the
// peer's figure from the same run and the ratio.
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace bench {

using Args = std::vector<std::string>;
struct Command {
    std::string name;
    std::string usage;
    std::function<int(const Args&)> run;
};

bool registerCommand(Command command);

// Seconds taken by fn. Calls beforeRun() first.
double timeIt(const std::function<void()>& fn);

// Runs a shell command, returns its wall time in seconds (or -1 when it failed) and its stdout.
// Calls beforeRun() first.
double timeShell(const std::string& command, std::string* output = nullptr);

// Called before each timed part (ours and every peer; timeIt and timeShell call it): with --cold,
// run as root, it flushes and drops the page cache so that the part reads from the disk.
void beforeRun();
// True when --cold drops the caches: a command then skips its untimed warm-up run.
bool coldRuns();

bool haveTool(const std::string& name);

// A path or word as one single-quoted shell argument, whatever it holds.
std::string shellQuote(const std::string& text);

// "ours 0.41 s | find 0.40 s | ratio 1.03" lines, in one place so all benches agree.
// With --repeat N the command runs N times (ours and the peers alternate within
// each run) and these lines come once at the end, with the median of each figure.
// mib >= 0 adds the peak resident memory: "ours 1.234 s 56.7 MiB  detail".
void printFigure(const std::string& label, double seconds, const std::string& detail = "", double mib = -1);
void printComparison(double ours, const std::string& peer, double theirs, const std::string& detail = "",
                     double mib = -1);
// Where the figure lines go (stdout unless a command keeps stdout for its results).
void setFigureStream(std::FILE* stream);

// The few system calls the commands need, one file per system (system_posix.cpp, system_win32.cpp).
// Replaces the trailing XXXXXX of pattern and makes that folder; false when it cannot be made.
bool makeTempFolder(std::string& pattern);
void setEnv(const char* name, const std::string& value);
void unsetEnv(const char* name);
// Peak resident memory of this process: reset it before a part (false where the system cannot),
// read it after, in MiB (-1 where the system does not say).
bool resetPeakMemory();
double peakMemoryMiB();
// Processor time (user + system) used so far by this process's threads, or (children) by the
// child processes waited for, in seconds; -1 where the system does not say.
double processorSeconds(bool children);
// timeShell that also gives the peak resident memory of the command's processes in MiB (-1 where
// the system does not say).
double timeShellWithMemory(const std::string& command, double* mib, std::string* output = nullptr);

} // namespace bench

#define ORV_BENCH_CONCAT2(a, b) a##b
#define ORV_BENCH_CONCAT(a, b) ORV_BENCH_CONCAT2(a, b)
#define ORV_BENCH_COMMAND(name, usage, fn)                                                                   \
    static const bool ORV_BENCH_CONCAT(registered_, __LINE__) = ::bench::registerCommand({name, usage, fn})
