// orv-bench junk [--all] [--deep] [--clean]: the junk scan of the user's home as
// HOME and the XDG variables give it, with the default categories (or all of
// them), and with --deep also the deep scan for the shipped file types. Every
// item goes to stdout as CATEGORY<TAB>SIZE<TAB>PATH; the timings go to stderr,
// beside bleachbit --preview over its matching cleaners on the same home.
// With --clean, everything listed then goes to the Trash as Repair All does it,
// and each file gets CLEANED<TAB>PATH or KEPT<TAB>PATH<TAB>REASON (exit 1 when
// any was kept).
#include "bench.h"

#include "components/zip/zip_internal.h"
#include "junk/browsers.h"
#include "junk/categories.h"
#include "junk/clean.h"
#include "junk/rules.h"
#include "junk/scan.h"
#include "platform/atomic_file.h"
#include "shell/data_folders.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// bleachbit's options that look for the same junk as each of our boxes.
const std::map<std::string, std::vector<std::string>> kPeerOptions = {
    {"cbRecent", {"system.recent_documents"}},
    {"cbThumb", {"thumbnails.cache"}},
    {"cbShortcuts", {"system.desktop_entry"}},
    {"cbTempfiles", {"system.tmp"}},
    {"cbOldLogs", {"x11.debug_logs"}},
    {"cbfFoxCache", {"firefox.cache"}},
    {"cbfFoxCookies", {"firefox.cookies"}},
    {"cbfFoxSession", {"firefox.session_restore"}},
    {"cbfFoxStorage", {"firefox.dom"}},
    {"cbfFoxForms", {"firefox.forms"}},
    {"cbChromiumStorage", {"chromium.dom"}},
    {"cbCrStorage", {"google_chrome.dom"}},
    {"cbBraveStorage", {"brave.dom"}},
    {"cbOperaStorage", {"opera.dom"}},
    {"cbChromiumCache", {"chromium.cache"}},
    {"cbChromiumHistory", {"chromium.history"}},
    {"cbChromiumCookies", {"chromium.cookies"}},
    {"cbChromiumSession", {"chromium.session"}},
    {"cdCrTemp", {"google_chrome.cache"}},
    {"cbCrHistory", {"google_chrome.history"}},
    {"cbCrCookies", {"google_chrome.cookies"}},
    {"cbCRSession", {"google_chrome.session"}},
    {"cbEdgeTempFiles", {"microsoft_edge.cache"}},
    {"cbEdgeHistory", {"microsoft_edge.history"}},
    {"cbEdgeCookies", {"microsoft_edge.cookies"}},
    {"cbEdgeSession", {"microsoft_edge.session"}},
    {"cbBraveCache", {"brave.cache"}},
    {"cbBraveHistory", {"brave.history"}},
    {"cbBraveCookies", {"brave.cookies"}},
    {"cbBraveSession", {"brave.session"}},
    {"cbOperaCache", {"opera.cache"}},
    {"cbOperaHistory", {"opera.history"}},
    {"cbOperaCookies", {"opera.cookies"}},
    {"cbOperaSession", {"opera.session"}},
    {"cbVivaldiCache", {"vivaldi.cache"}},
    {"cbVivaldiHistory", {"vivaldi.history"}},
    {"cbVivaldiCookies", {"vivaldi.cookies"}},
    {"cbVivaldiSession", {"vivaldi.session"}},
    {"cbTbirdCache", {"thunderbird.cache"}},
    {"cbGoogleEarth", {"google_earth.temporary_files"}},
    {"cbAppCaches", {"system.cache"}},
    {"cbHistories", {"bash.history", "vim.history"}},
    {"cbTrash", {"system.trash"}},
};
const std::vector<std::string> kPeerDeepOptions = {"deepscan.backup", "deepscan.tmp", "deepscan.thumbs_db"};

// The deep-scan types: the installed list, else the one shipped in the source tree.
std::vector<std::string> deepScanTypes() {
    std::vector<fs::path> candidates;
    fs::path root = shell::dataRoot();
    if (!root.empty()) candidates.push_back(root / "ORV10/System/files.include");
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) candidates.push_back(exe.parent_path().parent_path().parent_path() / "resources/files.include");
    for (const fs::path& file : candidates) {
        auto text = platform::readWholeFile(file);
        if (!text) continue;
        std::vector<std::string> masks;
        std::istringstream in(*text);
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (!line.empty()) masks.push_back(line);
        }
        std::fprintf(stderr, "deep-scan types from %s\n", file.string().c_str());
        return masks;
    }
    return {};
}

// Notes how long each step took, for the stderr report.
struct StepTimes : junk::ScanObserver {
    std::vector<std::pair<std::string, double>> steps;
    std::chrono::steady_clock::time_point started;
    void stepStarted(const junk::JunkStep& step) override {
        finish();
        steps.push_back({step.group + "/" + step.description, 0});
        started = std::chrono::steady_clock::now();
    }
    void finish() {
        if (!steps.empty() && steps.back().second == 0)
            steps.back().second =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    }
};

// The temporary-folder steps against find with the same test (the user's regular files
// untouched for a day), which stats every file as our walk must.
void timeTempPeer(const StepTimes& times) {
    double oursTemp = 0;
    for (const auto& [step, seconds] : times.steps)
        if (step == "System/Temporary files") oursTemp += seconds;
    junk::JunkPlaces places = junk::JunkPlaces::fromEnvironment();
    if (places.varTmp == places.temp) places.varTmp.clear();
    std::string folders;
    for (const std::string& folder : {places.temp, places.varTmp})
        if (!folder.empty()) folders += " " + bench::shellQuote(folder);
    if (folders.empty() || !bench::haveTool("find")) return;
    std::string command =
        "find" + folders + " -xdev -type f -user \"$(id -u)\" -mmin +1440 -amin +1440 >/dev/null 2>&1; true";
    double theirs = bench::timeShell(command);
    bench::printFigure("temporary", oursTemp, "our temporary-folder steps");
    bench::printComparison(oursTemp, "find", theirs, command);
}

// As the window shows the category: its group and its caption ("Firefox: Cache").
std::string categoryCaption(const junk::TSearchGroups& category) {
    return category.fGroup + ": " + category.Description;
}

std::size_t print(const junk::JunkResult& result) {
    std::string out;
    std::size_t n = 0;
    for (const auto& category : result.FIDLIST)
        for (const auto& record : category.Details) {
            out += zip::shown(categoryCaption(category)) + "\t" + std::to_string(record.Size) + "\t" +
                   zip::shown(record.Caption) + "\n";
            ++n;
        }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return n;
}

// One line, whatever the reason holds.
std::string oneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r' || c == '\t') c = ' ';
    return text;
}

// Cleans every file of result that done does not hold yet, as Repair All does,
// and prints what became of each. Returns how many were kept.
std::size_t cleanAll(junk::JunkResult& result, const std::set<junk::Browser>& running,
                     std::set<std::string>& done) {
    std::set<std::string> listed;
    for (auto& category : result.FIDLIST)
        for (auto& record : category.Details) {
            record.checked = !done.count(record.Caption);
            if (record.checked) listed.insert(record.Caption);
        }
    junk::CleanReport report = junk::cleanCheckedFiles(result, running);

    std::set<std::string> cleaned(report.removedPaths.begin(), report.removedPaths.end());
    std::map<std::string, std::string> kept;
    for (const auto& failure : report.failures)
        kept.emplace(failure.path, failure.message);
    for (const auto& category : result.FIDLIST) {
        bool heldBack = category.browser != junk::Browser::None && running.count(category.browser);
        for (const auto& record : category.Details) {
            if (!listed.count(record.Caption) || cleaned.count(record.Caption)) continue;
            std::string why = heldBack ? "is left alone while " +
                                             junk::browserInfo(category.browser).caption + " is running"
                              : record.checked ? "was not cleaned"
                                               : "is no longer there";
            kept.emplace(record.Caption, why);
        }
    }
    std::string out;
    for (const std::string& path : listed) {
        auto it = kept.find(path);
        if (cleaned.count(path)) {
            out += "CLEANED\t" + zip::shown(path) + "\n";
            done.insert(path);
            // Trashed, but the empty list could not be put in its place.
            if (it != kept.end()) std::fprintf(stderr, "%s: %s\n", path.c_str(), it->second.c_str());
        } else if (it != kept.end()) {
            out += "KEPT\t" + zip::shown(path) + "\t" + oneLine(it->second) + "\n";
        } else {
            out += "KEPT\t" + zip::shown(path) + "\twas not cleaned\n";
            kept.emplace(path, "");
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return kept.size();
}

int runJunk(const bench::Args& args) {
    bool all = false, deep = false, clean = false;
    for (const std::string& a : args) {
        if (a == "--all")
            all = true;
        else if (a == "--deep")
            deep = true;
        else if (a == "--clean")
            clean = true;
        else {
            std::fprintf(stderr, "usage: orv-bench junk [--all] [--deep] [--clean]\n");
            return 2;
        }
    }
    std::set<std::string> checked;
    for (const junk::CategoryBox& box : junk::categoryBoxes())
        if (box.note.empty() && (all || box.checkedByDefault)) checked.insert(std::string(box.name));

    StepTimes quiet;
    junk::JunkResult result, deepResult;
    std::vector<std::string> masks = deep ? deepScanTypes() : std::vector<std::string>();
    double ours = bench::timeIt([&] {
        junk::JunkPlaces places = junk::JunkPlaces::fromEnvironment();
        junk::runJunkScan(
            junk::junkSteps(places), [&](const std::string& b) { return checked.count(b) > 0; }, result,
            quiet);
        if (deep) junk::runJunkScan(junk::deepScanSteps(places, masks), {}, deepResult, quiet);
        quiet.finish();
    });
    std::size_t items = print(result) + print(deepResult);
    std::fflush(stdout);

    std::fprintf(stderr, "junk scan of %s, %s categories%s\n",
                 std::getenv("HOME") ? std::getenv("HOME") : "?", all ? "all" : "default",
                 deep ? " and the deep scan" : "");
    // In milliseconds: these are details, not figure lines.
    for (const auto& [step, seconds] : quiet.steps)
        if (seconds >= 0.05) std::fprintf(stderr, "  %-60s %6.0f ms\n", step.c_str(), seconds * 1000);
    // The listing owns stdout: the figures go to stderr.
    bench::setFigureStream(stderr);
    bench::printFigure("ours", ours,
                       std::to_string(items) + " items, " +
                           std::to_string(static_cast<long long>(result.GrandSz + deepResult.GrandSz)) +
                           " bytes");

    if (clean) {
        // Running browsers keep their files, as in the window.
        std::set<junk::Browser> running;
        for (const auto& b : junk::findRunningBrowsers())
            running.insert(b.browser);
        std::set<std::string> done;
        std::size_t kept = 0;
        double cleaning = bench::timeIt([&] {
            kept = cleanAll(result, running, done);
            kept += cleanAll(deepResult, running, done);
        });
        std::fflush(stdout);
        bench::printFigure("clean", cleaning,
                           std::to_string(done.size()) + " to the Trash, " + std::to_string(kept) + " kept");
        // The peer's preview would now look at a cleaned home: no figure to compare.
        return kept ? 1 : 0;
    }

    if (!bench::haveTool("bleachbit")) {
        std::fprintf(stderr, "bleachbit      (not installed; scripts/install-deps.sh --test installs it)\n");
        return 0;
    }
    std::string list;
    bench::timeShell("bleachbit --list 2>/dev/null", &list);
    std::set<std::string> available;
    std::istringstream in(list);
    for (std::string line; std::getline(in, line);)
        available.insert(line);
    std::string options;
    auto add = [&](const std::string& option) {
        if (available.count(option)) options += " " + option;
    };
    // Its temporary files are always /tmp and /var/tmp, its rotated logs /var/log:
    // only a match when ours are too.
    const junk::JunkPlaces places = junk::JunkPlaces::fromEnvironment();
    const bool systemTemp = places.temp == "/tmp" || places.varTmp == "/var/tmp";
    for (const auto& [box, peerOptions] : kPeerOptions)
        if (checked.count(box) && (box != "cbTempfiles" || systemTemp))
            for (const auto& option : peerOptions)
                add(option);
    if (checked.count("cbOldLogs") && places.varLog == "/var/log") add("system.rotated_logs");
    if (deep)
        for (const auto& option : kPeerDeepOptions)
            add(option);
    if (options.empty()) {
        std::fprintf(stderr, "bleachbit      (no matching cleaners)\n");
        return 0;
    }
    std::string peerOutput;
    double theirs = bench::timeShell("bleachbit --preview" + options + " 2>&1", &peerOutput);
    bench::printComparison(ours, "bleachbit", theirs, "--preview" + options);
    // A preview that met errors may have left whole folders unread, which makes it look fast.
    std::size_t errors = peerOutput.find("\nErrors: ");
    if (errors != std::string::npos && peerOutput.compare(errors, 11, "\nErrors: 0\n") != 0)
        std::fprintf(stderr, "bleachbit reported errors: %s\n",
                     peerOutput.substr(errors + 1, peerOutput.find('\n', errors + 1) - errors - 1).c_str());
    if (checked.count("cbTempfiles")) timeTempPeer(quiet);
    return 0;
}

} // namespace

ORV_BENCH_COMMAND("junk", "[--all] [--deep] [--clean]", runJunk);
