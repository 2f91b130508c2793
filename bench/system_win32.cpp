/*
 * Windows versions of the bench helpers: it makes scratch folders from random names and sets
 * variables with _putenv_s; peak memory and processor time are not measured here, and a shell
 * command is timed without memory.
 */
#include "bench.h"

#include <cstdlib>
#include <filesystem>
#include <random>

namespace bench {

bool makeTempFolder(std::string& pattern) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    // The last six characters are overwritten, so shorter patterns are refused.
    if (pattern.size() < 6) return false;
    std::mt19937_64 random(std::random_device{}());
    for (int attempt = 0; attempt < 100; ++attempt) {
        for (std::size_t i = pattern.size() - 6; i < pattern.size(); ++i)
            pattern[i] = letters[random() % (sizeof letters - 1)];
        std::error_code ec;
        // create_directory gives false when the name exists, so up to 100 names are tried.
        if (std::filesystem::create_directory(pattern, ec)) return true;
    }
    return false;
}

void setEnv(const char* name, const std::string& value) {
    _putenv_s(name, value.c_str());
}

void unsetEnv(const char* name) {
    // An empty value makes _putenv_s remove the variable.
    _putenv_s(name, "");
}

// Not measured on Windows.
bool resetPeakMemory() {
    return false;
}

double peakMemoryMiB() {
    return -1;
}

double processorSeconds(bool) {
    return -1;
}

double timeShellWithMemory(const std::string& command, double* mib, std::string* output) {
    *mib = -1;
    return timeShell(command, output);
}

} // namespace bench
