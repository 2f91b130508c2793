/*
 * Decides from an autostart entry's keys and the environment whether the session will start it,
 * and spots units masked by a link to /dev/null. notStartedReason checks OnlyShowIn, NotShowIn,
 * X-systemd-skip and TryExec in that order and returns the first reason it finds as a sentence, or
 * an empty string when the entry will start. The desktop lists come from XDG_CURRENT_DESKTOP split
 * at ':' and from the keys split at ';'. programFound resolves TryExec either as a path or through
 * PATH, with a fixed search list when PATH is unset.
 */
#include "startup/startup_session.h"

#include "platform/paths.h"

#include <cstdlib>

namespace startup {

namespace fs = std::filesystem;

namespace {

// Empty pieces are dropped, so "a::b" gives {a, b} and an empty text gives no pieces; looping
// while at <= size takes the last piece after the final separator.
std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at <= text.size()) {
        auto end = text.find(separator, at);
        if (end == std::string_view::npos) end = text.size();
        if (end > at) out.emplace_back(text.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

bool overlaps(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    for (const auto& x : a)
        for (const auto& y : b)
            if (x == y) return true;
    return false;
}

bool isExecutableFile(const fs::path& path) {
    std::error_code ec;
    const auto status = fs::status(path, ec);
    // Any one execute bit counts; whether the current user may run the file is not checked.
    constexpr auto anyExec = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
    return !ec && fs::is_regular_file(status) && (status.permissions() & anyExec) != fs::perms::none;
}

std::string joined(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& p : parts)
        out += (out.empty() ? "" : ", ") + p;
    return out.empty() ? "(none)" : out;
}

} // namespace

std::vector<std::string> currentDesktops() {
    const char* value = std::getenv("XDG_CURRENT_DESKTOP");
    return split(value ? value : "", ':');
}

bool programFound(const std::string& program) {
    if (program.empty()) return false;
    // A name holding '/' is checked as the path it is, relative to the working directory, and PATH
    // is not searched.
    if (program.find('/') != std::string::npos) return isExecutableFile(platform::pathFromUtf8(program));
    const char* path = std::getenv("PATH");
    for (const std::string& dir : split(path ? path : "/usr/local/bin:/usr/bin:/bin", ':'))
        if (isExecutableFile(platform::pathFromUtf8(dir) / platform::pathFromUtf8(program))) return true;
    return false;
}

std::string notStartedReason(const DesktopFacts& facts) {
    std::vector<std::string> desktops = currentDesktops();
    // With XDG_CURRENT_DESKTOP unset there are no desktops, so a non-empty OnlyShowIn always
    // rejects the entry and NotShowIn never does.
    if (!facts.onlyShowIn.empty() && !overlaps(split(facts.onlyShowIn, ';'), desktops))
        return "Not started here: it is only for " + joined(split(facts.onlyShowIn, ';')) +
               ", and this desktop is " + joined(desktops) + " (OnlyShowIn).";
    if (!facts.notShowIn.empty() && overlaps(split(facts.notShowIn, ';'), desktops))
        return "Not started here: it is not for " + joined(split(facts.notShowIn, ';')) +
               ", and this desktop is " + joined(desktops) + " (NotShowIn).";
    if (facts.systemdSkip)
        return "Not started: the file tells the service manager to skip it (X-systemd-skip).";
    if (!facts.tryExec.empty() && !programFound(facts.tryExec))
        return "Not started here: the program " + facts.tryExec + " it needs is not installed (TryExec).";
    return {};
}

bool isMaskedUnit(const fs::path& path) {
    std::error_code ec;
    if (!fs::is_symlink(path, ec)) return false;
    fs::path target = fs::read_symlink(path, ec);
    // Only a link whose own target is exactly "/dev/null" counts; a chain of links is not
    // followed.
    return !ec && target == "/dev/null";
}

} // namespace startup
