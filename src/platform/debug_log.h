#pragma once
// The debug log: where failures the user is not shown still go (standard error
// unless a sink is installed, as tests do).
#include <functional>
#include <string_view>

namespace platform {

void debugLog(std::string_view message);

// Replaces where messages go; an empty sink restores standard error.
void setDebugLogSink(std::function<void(std::string_view)> sink);

} // namespace platform
