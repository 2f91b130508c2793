/*
 * Runs the junk command. It picks the categories, runs the regular junk scan and, with --deep, the
 * deep scan, each into its own result, and lists every record of both. With --clean it asks once,
 * then moves files to the Trash by calling cleanAll once per result. Plain output is printed
 * before the question so the person sees what will go, while JSON output stays one document
 * written at the end. A shared done set keeps a path found by both scans from being cleaned or
 * reported twice, and any kept file makes the exit code Failed.
 */
#include "cli/commands.h"

#include "junk/browsers.h"
#include "junk/categories.h"
#include "junk/clean.h"
#include "junk/rules.h"
#include "junk/scan.h"
#include "platform/atomic_file.h"
#include "shell/data_folders.h"

#include <sstream>

namespace cli {

namespace {

// Shows each scan step as it starts, as "Scanning group: description".
struct JunkProgress : junk::ScanObserver {
    Progress progress;
    void stepStarted(const junk::JunkStep& step) override {
        progress.show("Scanning " + step.group + ": " + step.description);
    }
};

// The deep scan's file types: the list in the data folder (the window's copy,
// which the person may have edited), else the shipped one.
std::vector<std::string> deepScanTypes() {
    // The data-folder copy is tried before the shipped file. The first file that reads wins even
    // when it holds no masks; only when neither reads is the list empty.
    std::vector<std::string> candidates;
    std::filesystem::path root = shell::dataRoot();
    // With no data root, only the shipped file is tried.
    if (!root.empty()) candidates.push_back((root / "ORV10/System/files.include").string());
    candidates.push_back(shippedFile("files.include"));
    for (const std::string& file : candidates) {
        if (file.empty()) continue;
        auto read = platform::readWholeFile(file);
        if (!read) continue;
        const std::string& text = *read;
        std::vector<std::string> masks;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            // A trailing '\r' is dropped so CRLF files work, and blank lines are skipped. Other
            // spacing is kept as it is.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (!line.empty()) masks.push_back(line);
        }
        return masks;
    }
    return {};
}

std::string caption(const junk::TSearchGroups& category) {
    return category.fGroup + ": " + category.Description;
}

// Collects results across both cleanAll calls; kept holds path and reason pairs.
struct Outcome {
    std::vector<std::string> cleaned;
    std::vector<std::pair<std::string, std::string>> kept; // path, reason
};

// Cleans every listed file not cleaned yet (done), as Repair All does.
void cleanAll(junk::JunkResult& result, const std::set<junk::Browser>& running, std::set<std::string>& done,
              Outcome& outcome, Progress& progress) {
    std::set<std::string> listed;
    for (auto& category : result.FIDLIST)
        for (auto& record : category.Details) {
            // A record is checked only when its path is not in done, so a file cleaned by the
            // first call is left unchecked in the second. listed is a set, so a path in two
            // categories is reported once, in sorted order.
            record.checked = !done.count(record.Caption);
            if (record.checked) listed.insert(record.Caption);
        }
    junk::CleanReport report =
        junk::cleanCheckedFiles(result, running, [&](std::size_t i, std::size_t n, const std::string& path) {
            // Shows "1/12 path" for i = 0 and n = 12. The callback always returns true.
            progress.show(std::to_string(i + 1) + "/" + std::to_string(n) + " " + path);
            return true;
        });
    std::set<std::string> cleaned(report.removedPaths.begin(), report.removedPaths.end());
    std::map<std::string, std::string> why;
    // Failures are indexed by path; emplace keeps the first message when a path fails twice.
    for (const auto& failure : report.failures)
        why.emplace(failure.path, failure.message);
    for (const auto& category : result.FIDLIST) {
        // Every record of a category tied to a running browser gets a reason. emplace leaves any
        // failure message already recorded for that path.
        bool heldBack = category.browser != junk::Browser::None && running.count(category.browser);
        for (const auto& record : category.Details)
            if (heldBack)
                why.emplace(record.Caption, "is left alone while " +
                                                junk::browserInfo(category.browser).caption + " is running");
    }
    // Each listed path ends up either cleaned, and added to done for later calls, or kept with its
    // reason, defaulting to "was not cleaned".
    for (const std::string& path : listed) {
        auto it = why.find(path);
        if (cleaned.count(path)) {
            outcome.cleaned.push_back(path);
            done.insert(path);
            // Trashed, but the empty list could not be put in its place.
            if (it != why.end()) say(path + ": " + it->second);
        } else {
            outcome.kept.emplace_back(path, it != why.end() ? it->second : "was not cleaned");
        }
    }
}

} // namespace

int junkCommand(const Args& args) {
    const char* name = "junk";
    // Flags only; this command takes no valued options.
    auto parsed = parse(args, {"--all", "--deep", "--clean", "--yes", "--json"}, {});
    if (!parsed) return usageError(name, parsed.failure().message);
    const Parsed& p = *parsed;
    if (!p.words.empty()) return usageError(name, "unexpected argument " + p.words.front());
    const bool json = p.has("--json");

    std::set<std::string> checked;
    // A box with a note is never chosen, even with --all. Otherwise --all takes every box, and
    // without it only the boxes checked by default are taken.
    for (const junk::CategoryBox& box : junk::categoryBoxes())
        if (box.note.empty() && (p.has("--all") || box.checkedByDefault))
            checked.insert(std::string(box.name));
    JunkProgress observer;
    junk::JunkResult result, deepResult;
    junk::JunkPlaces places = junk::JunkPlaces::fromEnvironment();
    junk::runJunkScan(
        junk::junkSteps(places), [&](const std::string& b) { return checked.count(b) > 0; }, result,
        observer);
    if (p.has("--deep"))
        junk::runJunkScan(junk::deepScanSteps(places, deepScanTypes()), {}, deepResult, observer);
    observer.progress.clear();

    std::string text = json ? "{\"items\":[" : "";
    std::size_t items = 0;
    std::int64_t bytes = 0;
    // items and bytes add up both results, so the summary covers the regular and the deep scan
    // together.
    for (const junk::JunkResult* r : {&result, &deepResult})
        for (const auto& category : r->FIDLIST)
            for (const auto& record : category.Details) {
                if (json)
                    text += std::string(items ? "," : "") + "{\"category\":" + cli::json(caption(category)) +
                            ",\"size\":" + std::to_string(record.Size) +
                            ",\"path\":" + cli::json(record.Caption) + "}";
                else
                    text += field(caption(category)) + "\t" + std::to_string(record.Size) + "\t" +
                            field(record.Caption) + "\n";
                ++items;
                bytes += record.Size;
            }
    // Only the items array is closed here; the object is finished after cleaning, below.
    if (json) text += "]";
    say(std::to_string(items) + " junk files, " + std::to_string(bytes) + " bytes");

    Outcome outcome;
    int code = Done;
    // Nothing is asked when nothing was found, and the code stays Done.
    if (p.has("--clean") && items) {
        // In plain mode the list is written now and flushed, so it appears before the question on
        // stderr. In JSON mode the text is held to the end.
        if (!json) out(text), text.clear();
        std::fflush(stdout);
        // Any answer other than Done becomes the exit code, and nothing is cleaned.
        code = confirm("Move " + std::to_string(items) + " junk files to the Trash?", p.has("--yes"));
        if (code == Done) {
            std::set<junk::Browser> running;
            // Running browsers are looked up once, before either result is cleaned.
            for (const auto& b : junk::findRunningBrowsers())
                running.insert(b.browser);
            std::set<std::string> done;
            Progress progress;
            cleanAll(result, running, done, outcome, progress);
            // The deep result is cleaned second, with done skipping paths already cleaned from the
            // regular result.
            cleanAll(deepResult, running, done, outcome, progress);
            progress.clear();
            for (const auto& path : outcome.cleaned)
                if (!json) text += "CLEANED\t" + field(path) + "\n";
            for (const auto& [path, reason] : outcome.kept) {
                if (!json) text += "KEPT\t" + field(path) + "\t" + field(reason) + "\n";
                // Each reason for keeping a file also goes to stderr, in both output forms.
                say(path + ": " + reason);
            }
            say(std::to_string(outcome.cleaned.size()) + " moved to the Trash, " +
                std::to_string(outcome.kept.size()) + " kept");
            if (!outcome.kept.empty()) code = Failed;
        }
    }
    if (json) {
        // cleaned and kept are empty arrays when nothing was cleaned.
        text += ",\"cleaned\":[";
        for (std::size_t i = 0; i < outcome.cleaned.size(); ++i)
            text += (i ? "," : "") + cli::json(outcome.cleaned[i]);
        text += "],\"kept\":[";
        for (std::size_t i = 0; i < outcome.kept.size(); ++i)
            text += std::string(i ? "," : "") + "{\"path\":" + cli::json(outcome.kept[i].first) +
                    ",\"reason\":" + cli::json(outcome.kept[i].second) + "}";
        text += "]}\n";
    }
    out(text);
    return code;
}

} // namespace cli
