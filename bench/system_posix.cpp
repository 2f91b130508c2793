/*
 * Bench helpers for Linux and other POSIX systems: scratch folders, environment variables, the
 * process's peak memory and processor time, and timing a shell command. Call resetPeakMemory
 * before a measured step and peakMemoryMiB after it, so the peak covers only that step.
 * timeShellWithMemory runs the command under timeIt, collects its standard output through a pipe
 * and takes the children's peak resident size from wait4.
 */
#include "bench.h"

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <malloc.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bench {

bool makeTempFolder(std::string& pattern) {
    // mkdtemp replaces the trailing XXXXXX of pattern in place, so on success pattern holds the
    // created folder's name.
    return mkdtemp(pattern.data()) != nullptr;
}

void setEnv(const char* name, const std::string& value) {
    setenv(name, value.c_str(), 1);
}

void unsetEnv(const char* name) {
    unsetenv(name);
}

bool resetPeakMemory() {
    malloc_trim(0); // what an earlier run freed would otherwise count again
    std::ofstream reset("/proc/self/clear_refs");
    // Writing 5 to clear_refs resets the peak resident size (VmHWM) to the current size.
    reset << "5";
    reset.flush();
    return static_cast<bool>(reset);
}

double peakMemoryMiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    return -1;
}

double processorSeconds(bool children) {
    rusage usage{};
    // RUSAGE_CHILDREN counts only children that have already been waited for.
    if (getrusage(children ? RUSAGE_CHILDREN : RUSAGE_SELF, &usage) != 0) return -1;
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// wait4's usage of the shell covers the processes it waited for: its ru_maxrss is theirs.
double timeShellWithMemory(const std::string& command, double* mib, std::string* output) {
    *mib = -1;
    int status = -1;
    std::string text;
    double seconds = timeIt([&] {
        int out[2];
        if (pipe(out) != 0) return;
        pid_t child = fork();
        if (child == 0) {
            // The child's stdout goes into the pipe, and it closes both ends so the parent sees
            // end of file once the shell exits.
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        char buffer[65536];
        ssize_t n;
        // The pipe is drained even without output, so a child writing a lot never blocks on a full
        // pipe.
        while ((n = read(out[0], buffer, sizeof buffer)) > 0)
            if (output) text.append(buffer, static_cast<std::size_t>(n));
        close(out[0]);
        if (child < 0) return;
        struct rusage usage {};
        // ru_maxrss is in kilobytes, so 204800 gives 200 MiB.
        if (wait4(child, &status, 0, &usage) == child) *mib = static_cast<double>(usage.ru_maxrss) / 1024.0;
    });
    if (output) *output = std::move(text);
    // A failed pipe, fork or exec, or any nonzero exit, gives -1.
    return status == 0 ? seconds : -1;
}

} // namespace bench
