/*
 * Runs a shell command through the per-system pipe functions, reading its whole output before the
 * close that yields the exit code.
 */
#include "support/system.h"

#include <array>

namespace orvtest {

int runShell(const std::string& command, std::string* output) {
    FILE* pipe = openShellPipe(command);
    if (!pipe) return -1;
    std::array<char, 4096> buffer{};
    std::string text;
    std::size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        text.append(buffer.data(), n);
    int status = closeShellPipe(pipe);
    if (output) *output = text;
    return status;
}

} // namespace orvtest
