/*
 * Sends debug messages to an installed sink, or to standard error with a fixed prefix when none is
 * set. One mutex guards both replacing the sink and every call through it.
 */
#include "platform/debug_log.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace platform {

namespace {
std::mutex& sinkMutex() {
    static std::mutex m;
    return m;
}
std::function<void(std::string_view)>& sink() {
    static std::function<void(std::string_view)> s;
    return s;
}
} // namespace

void debugLog(std::string_view message) {
    std::lock_guard lock(sinkMutex());
    // The sink runs with the lock held, so calls from several threads reach it one at a time.
    if (sink()) {
        sink()(message);
        return;
    }
    std::string line = "Verlane: " + std::string(message) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

void setDebugLogSink(std::function<void(std::string_view)> newSink) {
    std::lock_guard lock(sinkMutex());
    sink() = std::move(newSink);
}

} // namespace platform
