/*
 * Runs the duplicates command. It turns the options into scan settings, checks that each folder
 * exists, runs the shared duplicate scan with a progress observer, and groups the resulting clone
 * records by GroupIndex. The groups are printed as plain tab-separated lines or as one JSON
 * document. A --reference folder is added to the scan when it is not already one of the folders,
 * and it then filters the output: only groups holding a file below it are listed, and plain output
 * leaves out the reference's own files. The summary goes to stderr, and any unreadable file makes
 * the exit code Failed.
 */
#include "cli/commands.h"

#include "duplicates/scan.h"
#include "platform/paths.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>

namespace cli {

namespace {

// Sends scan status and each entered folder to one progress line. status keeps the last status
// text so that folder updates read "status folder".
struct ScanProgress : duplicates::DuplicateScanObserver {
    Progress progress;
    std::string status;
    void statusChanged(const std::string& text) override {
        status = text;
        progress.show(text);
    }
    void folderEntered(const std::string& folder) override { progress.show(status + " " + folder); }
};

// A folder as the scan lists paths below it: absolute, no trailing separator.
std::string folderKey(const std::string& dir) {
    // With an error code, absolute does not throw; on failure it gives an empty path.
    // lexically_normal folds "." and "..", so "pics/../docs/" under /home/u becomes
    // "/home/u/docs/", and the trailing separator is then dropped to give "/home/u/docs".
    std::error_code ec;
    auto p = std::filesystem::absolute(dir, ec).lexically_normal();
    return platform::withoutTrailingSeparator(p.string());
}

// For folder "/a/b", "/a/b/c" is below it but "/a/bc" and "/a/b" itself are not, because the path
// must be longer and continue with '/'. A folder ending in '/', such as "/", takes any longer path
// with that prefix.
bool isBelow(const std::string& path, const std::string& folder) {
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           (path[folder.size()] == '/' || folder.empty() || folder.back() == '/');
}

std::optional<std::uint64_t> parseSize(const std::string& text) {
    // Only digits are allowed, so signs, spaces and "0x" are refused before strtoull, which would
    // otherwise skip spaces and accept "-". Empty text is refused.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    errno = 0;
    std::uint64_t value = std::strtoull(text.c_str(), nullptr, 10);
    // A value above 18446744073709551615, such as "99999999999999999999", sets ERANGE and is
    // refused. "0" is accepted.
    if (errno != 0) return std::nullopt;
    return value;
}

} // namespace

int duplicatesCommand(const Args& args) {
    const char* name = "duplicates";
    auto parsed = parse(args, {"--json"}, {"--content", "--min-size", "--reference"});
    if (!parsed) return usageError(name, parsed.failure().message);
    const Parsed& p = *parsed;
    if (p.words.empty()) return usageError(name, "no folder given");
    duplicates::DuplicateScanSettings settings;
    settings.recurseDepth = 0;
    // With no --content the default is md5. With several, the last one counts.
    const std::string content = p.value("--content", "md5");
    if (content == "md5" || content == "bytes") {
        settings.compareContent = true;
        // anyName is set only for the two content modes, so names can matter only with none.
        settings.anyName = true;
        settings.compare =
            content == "md5" ? duplicates::ContentCompare::MD5 : duplicates::ContentCompare::ByteToByte;
    } else if (content == "none") {
        settings.compareContent = false;
    } else {
        return usageError(name, "--content takes md5, bytes or none, not \"" + content + "\"");
    }
    // Empty files are left out unless --min-size says otherwise. A bad value gives nullopt and a
    // usage error naming it.
    std::optional<std::uint64_t> minSize = 1;
    if (p.values.count("--min-size")) minSize = parseSize(p.value("--min-size"));
    if (!minSize)
        return usageError(name, "--min-size takes a number of bytes, not \"" + p.value("--min-size") + "\"");
    settings.minSize = *minSize;

    std::vector<std::string> folders = p.words;
    std::string reference;
    if (p.values.count("--reference")) {
        // The reference is compared through folderKey, so "./x" and "/abs/x" count as the same
        // folder. It is appended only when no given folder already matches.
        reference = folderKey(p.value("--reference"));
        bool given = false;
        for (const auto& f : folders)
            given = given || folderKey(f) == reference;
        if (!given) folders.push_back(p.value("--reference"));
    }
    // Every folder is checked before the scan starts, and the first missing one stops the command
    // with Failed, not Usage.
    for (const auto& f : folders) {
        std::error_code ec;
        if (!std::filesystem::is_directory(f, ec)) {
            say("verlane-cli duplicates: " + f + ": no such folder");
            return Failed;
        }
        // The scan gets normalised keys, so its paths share the prefix that isBelow tests against
        // reference.
        settings.folders.push_back(folderKey(f));
    }

    ScanProgress observer;
    duplicates::DuplicateScanResult result = duplicates::scanForDuplicates(settings, observer);
    // The progress line is cleared before any result or message is written.
    observer.progress.clear();
    if (!result.status) {
        say("verlane-cli duplicates: the scan failed: " + result.status.failure().message);
        return Failed;
    }

    // Groups in scan order; with a reference folder only those holding a file in it.
    std::map<int, std::vector<const duplicates::TCloneRecord*>> groups;
    // std::map orders groups by ascending GroupIndex. The pointers point into result.clones and
    // stay valid while result lives.
    for (const auto& r : result.clones)
        groups[r.GroupIndex].push_back(&r);
    std::string text = p.has("--json") ? "{\"groups\":[" : "";
    bool firstGroup = true;
    int shown = 0;
    for (const auto& [index, files] : groups) {
        // With no reference, every group is listed.
        bool hasReference = reference.empty();
        for (const auto* r : files)
            hasReference = hasReference || isBelow(r->FileName, reference);
        if (!hasReference) continue;
        if (p.has("--json")) {
            // The size printed is taken from the group's first file.
            text += std::string(firstGroup ? "" : ",") +
                    "{\"size\":" + std::to_string(files.front()->size()) + ",\"files\":[";
            bool firstFile = true;
            for (const auto* r : files) {
                bool ref = !reference.empty() && isBelow(r->FileName, reference);
                text += std::string(firstFile ? "" : ",") + "{\"path\":" + json(r->FileName) +
                        ",\"reference\":" + (ref ? "true" : "false") + "}";
                firstFile = false;
            }
            text += "]}";
        } else {
            for (const auto* r : files) {
                // Plain output leaves out files inside the reference, leaving only the copies
                // outside it.
                if (!reference.empty() && isBelow(r->FileName, reference)) continue;
                // The group number is shown: the count of groups listed before this one, not
                // GroupIndex.
                text += std::to_string(shown) + "\t" + std::to_string(r->size()) + "\t" + field(r->FileName) +
                        "\n";
            }
        }
        // firstGroup changes only for listed groups, so skipped groups add no stray commas.
        firstGroup = false;
        ++shown;
    }
    if (p.has("--json")) text += "]}\n";
    out(text);
    const auto& c = result.counts;
    say(std::to_string(c.filesFound) + " files searched, " + std::to_string(shown) + " groups of copies" +
        (c.unreadable ? ", " + std::to_string(c.unreadable) + " files could not be read" : ""));
    // Unreadable files make the code Failed even though the groups were printed.
    return c.unreadable ? Failed : Done;
}

} // namespace cli
