#include "platform/failure.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iostream>
#include <mutex>

namespace platform {

namespace {
std::mutex logLock;
std::filesystem::path logFile;

std::string stamp() {
    std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    char text[32] = "";
    // Called with the log's lock held: that also guards localtime's shared buffer.
    if (std::tm* parts = std::localtime(&now)) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", parts);
    return text;
}
} // namespace

void setDebugLogFile(const std::filesystem::path& file) {
    std::lock_guard lock(logLock);
    logFile = file;
}

std::filesystem::path debugLogFile() {
    std::lock_guard lock(logLock);
    return logFile;
}

void debugLog(std::string_view where, std::string_view what) noexcept {
    try {
        std::lock_guard lock(logLock);
        std::string line = stamp() + " " + std::string(where) + ": " + std::string(what) + "\n";
        if (!logFile.empty()) {
            std::ofstream out(logFile, std::ios::app | std::ios::binary);
            if (out.write(line.data(), std::streamsize(line.size())) && out.flush()) return;
        }
        std::cerr << line << std::flush;
    } catch (...) {
        // The log is the last resort: nothing is left to tell.
    }
}

} // namespace platform
