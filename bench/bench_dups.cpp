// orv-bench duplicates DIR... [--content md5|bytes|none] [--any-name] [--min-size BYTES] [--depth N]
//                             [--workers N] [--save FILE] [--reference DIR]... [--cache FILE]
//                             [--inside-archives]
// orv-bench duplicates --load FILE
// Our duplicate scan with the scan dialog's defaults (depth 3, at least 1,000,000
// bytes, contents ignored) unless an option says otherwise; --workers sets the
// threads that read contents (default one per core). Prints the groups it
// found (group, size in bytes, path) and its time, then the time of `jdupes -r`
// (and `fdupes -r`) on the same folders. The peers compare every file by content
// whatever its name; we compare only files that share an exact name and size,
// unless --any-name groups by size and contents alone (contents compared by MD5
// unless --content bytes says otherwise).
// --save FILE writes the result as the Save command does (FILE is the list file,
// the navigator file and the companions lie beside it); --load FILE prints the
// rows Load brings back from such files, in the same "group size path" form.
// --reference DIR (repeatable) searches DIR as a reference folder: its files are
// compared and listed (their rows end in " reference") but never marked, and a
// group of reference files alone is not listed.
// --cache FILE keeps content digests in FILE between scans (MD5 comparison): the
// scan then runs twice, and after the first figure line a line
// "second X s ..." gives the second scan's time, which reads only files the cache
// does not know as they are now.
// --inside-archives also compares the file entries of the zip archives the zip
// manager has catalogued (under the data folder) and of the .zip files met: an
// entry equal to a file joins that file's group as the row "ARCHIVE › ENTRY".
#include "bench.h"

#include "duplicates/list_files.h"
#include "duplicates/scan.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

// Notes when each step starts, to print where the time goes.
struct StepClock : duplicates::DuplicateScanObserver {
    std::vector<std::pair<std::string, std::chrono::steady_clock::time_point>> steps;
    std::vector<double> peaks; // the peak memory so far when each step starts
    void statusChanged(const std::string& text) override {
        steps.emplace_back(text, std::chrono::steady_clock::now());
        peaks.push_back(bench::peakMemoryMiB());
    }
};

constexpr const char* kUsage =
    "DIR... [--content md5|bytes|none] [--any-name] [--min-size BYTES] [--depth N] "
    "[--workers N] [--save FILE] [--reference DIR]... [--cache FILE] [--inside-archives] | --load FILE";

// In ms with the peak memory at each step's end: a detail, not a figure line.
void printSteps(const StepClock& clock) {
    for (std::size_t i = 0; i + 1 < clock.steps.size(); ++i)
        std::printf("  %-38s %6.0f ms, peak %.1f MiB at its end\n", clock.steps[i].first.c_str(),
                    std::chrono::duration<double>(clock.steps[i + 1].second - clock.steps[i].second).count() *
                        1000,
                    clock.peaks[i + 1]);
}

void printRows(const std::vector<duplicates::TCloneRecord>& rows) {
    for (const auto& r : rows)
        std::printf("%d %s %s%s\n", r.GroupIndex, r.FileSize.c_str(), r.FileName.c_str(),
                    r.Reference ? " reference" : "");
}

int runLoad(const std::string& file) {
    duplicates::LoadOutcome loaded;
    double ours = bench::timeIt([&] {
        loaded = duplicates::OpenSavedCloneList(nullptr, duplicates::ListFilePaths::forListFile(file));
    });
    if (loaded.status == duplicates::LoadStatus::NotFound) {
        std::fprintf(stderr, "%s: no such list file\n", file.c_str());
        return 1;
    }
    if (loaded.status == duplicates::LoadStatus::Damaged) {
        std::fprintf(stderr, "%s: damaged list (the files have been deleted, as Load does)\n", file.c_str());
        return 1;
    }
    printRows(loaded.clones);
    std::printf("\nrows %zu, navigator entries %zu, records left out %zu and %zu\n", loaded.clones.size(),
                loaded.nodes.size(), loaded.clonesDropped, loaded.nodesDropped);
    bench::printFigure("ours", ours, "load");
    return 0;
}

int runDuplicates(const bench::Args& args) {
    duplicates::DuplicateScanSettings settings;
    std::string contentName = "none", saveFile, loadFile;
    bool contentGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        bool hasValue = i + 1 < args.size();
        if (a == "--content" && hasValue) {
            contentName = args[++i];
            contentGiven = true;
            settings.compareContent = contentName != "none";
            settings.compare = contentName == "bytes" ? duplicates::ContentCompare::ByteToByte
                                                      : duplicates::ContentCompare::MD5;
        } else if (a == "--inside-archives") {
            settings.insideArchives = true;
        } else if (a == "--any-name") {
            settings.anyName = true;
        } else if (a == "--min-size" && hasValue) {
            settings.minSize = std::strtoull(args[++i].c_str(), nullptr, 10);
        } else if (a == "--depth" && hasValue) {
            settings.recurseDepth = std::atoi(args[++i].c_str());
        } else if (a == "--workers" && hasValue) {
            settings.contentWorkers = static_cast<unsigned>(std::strtoul(args[++i].c_str(), nullptr, 10));
        } else if (a == "--save" && hasValue) {
            saveFile = args[++i];
        } else if (a == "--cache" && hasValue) {
            settings.digestCache = args[++i];
        } else if (a == "--reference" && hasValue) {
            settings.references.push_back(args[++i]);
        } else if (a == "--load" && hasValue) {
            loadFile = args[++i];
        } else if (a.rfind("--", 0) == 0) {
            std::fprintf(stderr, "unknown option %s\n", a.c_str());
            return 2;
        } else {
            settings.folders.push_back(a);
        }
    }
    if (settings.anyName && contentName == "none") {
        if (contentGiven) {
            std::fprintf(stderr, "--any-name compares contents: use --content md5 or --content bytes\n");
            return 2;
        }
        contentName = "md5";
    }
    if (!loadFile.empty() && settings.folders.empty() && saveFile.empty()) return runLoad(loadFile);
    if ((settings.folders.empty() && settings.references.empty()) || !loadFile.empty()) {
        std::fprintf(stderr, "usage: orv-bench duplicates %s\n", kUsage);
        return 2;
    }
    // The work files go to a private folder, not the user's data folder.
    std::string work = (std::filesystem::temp_directory_path() / "orv-bench-dups-XXXXXX").string();
    if (!bench::makeTempFolder(work)) return 1;
    struct RemoveWork {
        std::string path;
        ~RemoveWork() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    } removeWork{work};

    std::string dirs;
    for (const auto& f : settings.folders)
        dirs += " " + bench::shellQuote(f);
    for (const auto& f : settings.references)
        dirs += " " + bench::shellQuote(f);
    const bool jdupes = bench::haveTool("jdupes"), fdupes = bench::haveTool("fdupes");
    if (jdupes && !bench::coldRuns()) // one untimed run, so that both sides read from a warm cache
        bench::timeShell("jdupes -r -q" + dirs + " >/dev/null 2>&1");

    StepClock quiet;
    duplicates::DuplicateScanResult result;
    bench::resetPeakMemory();
    std::printf("memory before the scan: %.1f MiB\n", bench::peakMemoryMiB());
    double ours = bench::timeIt([&] { result = duplicates::scanForDuplicates(settings, quiet, work); });
    const double mib = bench::peakMemoryMiB(); // the scan's peak, with the result it holds

    if (!result.status) {
        std::fprintf(stderr, "scan failed: %s\n", result.status.failure().message.c_str());
        return 1;
    }
    for (const auto& note : result.notes)
        std::fprintf(stderr, "note: %s\n", note.c_str());
    printRows(result.clones);
    const auto& c = result.counts;
    const int groups = result.clones.empty() ? 0 : result.clones.back().GroupIndex + 1;
    std::printf(
        "\nfiles %zu, same-%s candidates %zu, files read %zu (%.1f MB), duplicates %zu in %d groups\n",
        c.filesFound, settings.anyName ? "size" : "name", c.candidates, c.filesRead, c.bytesRead / 1e6,
        result.clones.size(), groups);
    if (settings.insideArchives)
        std::printf("archive entries read %zu, found equal to a file %zu\n", c.archiveEntriesRead,
                    c.archiveEntries);
    printSteps(quiet);
    bench::printFigure("ours", ours, "content " + contentName, mib);
    if (!settings.digestCache.empty()) {
        StepClock again;
        duplicates::DuplicateScanResult second;
        double t = bench::timeIt([&] { second = duplicates::scanForDuplicates(settings, again, work); });
        std::printf("second scan, with the digest cache:\n");
        printSteps(again);
        for (const auto& note : second.notes)
            std::fprintf(stderr, "note: %s\n", note.c_str());
        const bool same = second.clones.size() == result.clones.size();
        char share[32];
        std::snprintf(share, sizeof share, "%.2f", t / ours);
        bench::printFigure("second", t,
                           "with the digest cache: " + std::to_string(second.counts.cachedDigests) +
                               " digests from the cache, " + std::to_string(second.counts.filesRead) +
                               " files read, " + share + " x the first" +
                               (same ? "" : ", ROWS DIFFER FROM THE FIRST SCAN"));
    }
    if (!saveFile.empty()) {
        duplicates::SaveOutcome saved;
        double t = bench::timeIt([&] {
            saved = duplicates::SaveCloneLists(result.clones, result.nodes,
                                               duplicates::ListFilePaths::forListFile(saveFile));
        });
        if (!saved.saved) {
            std::fprintf(stderr, "%s: not saved: %s\n", saveFile.c_str(), saved.error.message().c_str());
            return 1;
        }
        bench::printFigure("ours", t, "save");
    }
    if (jdupes) {
        std::string out;
        double peerMib = -1;
        double t = bench::timeShellWithMemory("jdupes -r -q" + dirs + " 2>/dev/null", &peerMib, &out);
        std::size_t lines = 0;
        for (char ch : out)
            lines += ch == '\n';
        std::printf("jdupes -r: %zu output lines (files in sets plus blank separators)\n", lines);
        bench::printComparison(ours, "jdupes -r", t, "", peerMib);
    }
    if (fdupes)
        bench::printComparison(ours, "fdupes -r",
                               bench::timeShell("fdupes -r -q" + dirs + " >/dev/null 2>&1"));
    return 0;
}

} // namespace

ORV_BENCH_COMMAND("duplicates", kUsage, runDuplicates);
ORV_BENCH_COMMAND("dups", "DIR... (same as duplicates)", runDuplicates);
