#pragma once
// Which web browsers are running: their files are not cleaned while they run,
// and the cleaner offers to end them.
#include "junk/records.h"
#include "platform/desktop.h"

#include <string>
#include <string_view>
#include <vector>

namespace junk {

struct RunningBrowser {
    Browser browser = Browser::None;
    std::string caption;     // "Google Chrome"
    std::string description; // "Google Chrome Web Browser"
    int pid = 0;             // the first matching process found
    int image = 0;           // index into the 32 x 32 browser images
    // As listed: ending it checks that the pid still runs this very process.
    platform::ProcessInfo process = {};
};

// The browser an executable belongs to ("chrome", "CHROME.EXE", "firefox-esr" ...), or None.
Browser browserOfExecutable(std::string_view executable);

// One entry per running browser (the first process found for it), from the
// platform's process list.
std::vector<RunningBrowser> findRunningBrowsers();

// The caption and description of a browser ("Firefox", "Firefox Web Browser").
RunningBrowser browserInfo(Browser browser);

} // namespace junk
