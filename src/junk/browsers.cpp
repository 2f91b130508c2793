/*
 * Recognizes running browsers and mail programs by their executable names. browserOfExecutable
 * normalizes a name and looks it up in a fixed table, and browserInfo turns the resulting Browser
 * into a caption, a description and an image index. findRunningBrowsers applies both to a snapshot
 * of the platform's process list and keeps one entry per browser.
 */
#include "junk/browsers.h"

#include "platform/desktop.h"

#include <algorithm>
#include <cctype>

namespace junk {

namespace {
// Several spellings map to one Browser, e.g. chromium and chromium-browser both give Chromium.
// Entries must be lowercase and without ".exe", since that is the form the lookup compares.
struct Known {
    std::string_view executable;
    Browser browser;
};
// Linux names of the browsers' main programs, and the Windows ones.
constexpr Known kKnown[] = {
    {"chrome", Browser::Chrome},
    {"chromium", Browser::Chromium},
    {"chromium-browser", Browser::Chromium},
    {"google-chrome", Browser::Chrome},
    {"google-chrome-stable", Browser::Chrome},
    {"firefox", Browser::Firefox},
    {"firefox-esr", Browser::Firefox},
    {"firefox-bin", Browser::Firefox},
    {"msedge", Browser::Edge},
    {"microsoft-edge", Browser::Edge},
    {"microsoftedge", Browser::Edge},
    {"microsoft-edge-stable", Browser::Edge},
    {"iexplore", Browser::InternetExplorer},
    {"brave", Browser::Brave},
    {"brave-browser", Browser::Brave},
    {"opera", Browser::Opera},
    {"vivaldi", Browser::Vivaldi},
    {"vivaldi-bin", Browser::Vivaldi},
    {"thunderbird", Browser::Thunderbird},
    {"thunderbird-bin", Browser::Thunderbird},
};
} // namespace

// Trims trailing whitespace, lowercases and drops a final ".exe", then needs an exact match:
// "CHROME.EXE " becomes "chrome", which gives Chrome. Leading spaces and directory parts stay, so
// "/usr/bin/firefox" gives None. A bare ".exe" stays whole, since only names longer than four
// characters lose the suffix.
Browser browserOfExecutable(std::string_view executable) {
    std::string name(executable);
    while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back())))
        name.pop_back();
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".exe") == 0) name.resize(name.size() - 4);
    for (const Known& k : kKnown)
        if (k.executable == name) return k.browser;
    return Browser::None;
}

// pid comes back 0 for the caller to fill in. The last value is the image index: Chromium, Brave,
// Opera and Vivaldi share Chrome's 0, and Thunderbird shares Firefox's 1. None gives a default
// entry.
RunningBrowser browserInfo(Browser browser) {
    switch (browser) {
    case Browser::Chrome:
        return {browser, "Google Chrome", "Google Chrome Web Browser", 0, 0};
    case Browser::Firefox:
        return {browser, "Firefox", "Firefox Web Browser", 0, 1};
    case Browser::Edge:
        return {browser, "Microsoft Edge", "Microsoft Edge Web Browser", 0, 2};
    case Browser::InternetExplorer:
        return {browser, "Internet Explorer", "Internet Explorer Web Browser", 0, 3};
    case Browser::Chromium:
        return {browser, "Chromium", "Chromium Web Browser", 0, 0};
    case Browser::Brave:
        return {browser, "Brave", "Brave Web Browser", 0, 0};
    case Browser::Opera:
        return {browser, "Opera", "Opera Web Browser", 0, 0};
    case Browser::Vivaldi:
        return {browser, "Vivaldi", "Vivaldi Web Browser", 0, 0};
    case Browser::Thunderbird:
        return {browser, "Thunderbird", "Thunderbird Mail", 0, 1};
    case Browser::None:
        break;
    }
    return {};
}

// A later process of a browser that is already listed is skipped. Each entry therefore carries the
// first matching process in snapshot order, with its whole ProcessInfo copied in.
std::vector<RunningBrowser> findRunningBrowsers() {
    std::vector<RunningBrowser> out;
    for (const platform::ProcessInfo& process : platform::processes().snapshot()) {
        Browser browser = browserOfExecutable(process.executableName);
        if (browser == Browser::None) continue;
        if (std::any_of(out.begin(), out.end(),
                        [&](const RunningBrowser& r) { return r.browser == browser; }))
            continue;
        RunningBrowser entry = browserInfo(browser);
        entry.pid = process.pid;
        entry.process = process;
        out.push_back(entry);
    }
    return out;
}

} // namespace junk
