/*
 * Reports whether a standard stream is a terminal, and gives the running program's path by reading
 * the /proc/self/exe link.
 */
#include "platform/self.h"

#include <unistd.h>

namespace platform {

bool isTerminal(StandardStream stream) {
    // Any value other than Input or Output selects standard error.
    int fd = stream == StandardStream::Input    ? STDIN_FILENO
             : stream == StandardStream::Output ? STDOUT_FILENO
                                                : STDERR_FILENO;
    return isatty(fd) == 1;
}

std::filesystem::path runningProgramPath() {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::read_symlink("/proc/self/exe", ec);
    // If the link cannot be read, the result is an empty path.
    return ec ? std::filesystem::path() : p;
}

} // namespace platform
