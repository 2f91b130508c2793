// orv-bench zip DIR: our add, test and extract of a folder beside zip -r, unzip -t
// and unzip -o on the same data. orv-bench zip list DIR: the entry count of every
// .zip below DIR, beside a zipinfo -t loop.
#include "bench.h"
#include "components/zip/zip_master.h"
#include "platform/paths.h"
#include "platform/walker.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <strings.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::string quote(const std::string& s) {
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

int listArchives(const std::string& dir) {
    std::vector<std::string> archives;
    platform::WalkOptions options;
    options.details = false;
    options.sorted = true;
    platform::walk(dir, options, [&](const platform::WalkEntry& e) {
        if (e.kind == platform::FileKind::Regular && e.name().size() > 4 &&
            strcasecmp(e.name().substr(e.name().size() - 4).data(), ".zip") == 0)
            archives.push_back(*e.path);
        return platform::WalkAction::Continue;
    });
    std::string lines;
    double ours = bench::timeIt([&] {
        zip::ZipMaster z;
        for (const auto& a : archives) {
            zip::Error e = z.setZipFileName(a);
            lines += a + "\t" + (e ? "error: " + e.message : std::to_string(z.count())) + "\n";
        }
    });
    std::fputs(lines.c_str(), stdout);
    bench::printFigure("ours", ours, std::to_string(archives.size()) + " archive directories read");
    if (bench::haveTool("zipinfo")) {
        std::string script =
            "find " + quote(dir) +
            " -iname '*.zip' -type f -print0 | xargs -0 -n1 zipinfo -t >/dev/null 2>&1; true";
        bench::printComparison(ours, "zipinfo -t", bench::timeShell(script));
    }
    return 0;
}

int runZip(const bench::Args& args) {
    if (args.size() == 2 && args[0] == "list") return listArchives(args[1]);
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: orv-bench zip DIR | orv-bench zip list DIR\n");
        return 2;
    }
    std::string dir = platform::withoutTrailingSeparator(fs::absolute(args[0]).lexically_normal().string());
    fs::path work = fs::temp_directory_path() / ("orv-bench-zip-" + std::to_string(getpid()));
    fs::create_directories(work);
    std::string ours = (work / "ours.zip").string(), peer = (work / "peer.zip").string();
    std::string parent = platform::withoutTrailingSeparator(platform::folderPart(dir));
    std::string name = platform::fileNamePart(dir);

    zip::ZipMaster z;
    z.setZipFileName(ours);
    z.rootDir = parent;
    z.addOptions = zip::AddDirNames | zip::AddRecurseDirs;
    z.fSpecArgs = {dir};
    zip::Error error;
    double add = bench::timeIt([&] { error = z.Add(); });
    if (error) std::printf("add failed: %s\n", error.message.c_str());
    std::printf("== add %s: %d entries, %llu bytes\n", dir.c_str(), z.count(),
                static_cast<unsigned long long>(z.zipFileSize()));
    bench::printFigure("ours", add);
    if (bench::haveTool("zip")) {
        double theirs =
            bench::timeShell("cd " + quote(parent) + " && zip -r -q " + quote(peer) + " " + quote(name));
        std::printf("(zip -r: %llu bytes)\n",
                    static_cast<unsigned long long>(fs::exists(peer) ? fs::file_size(peer) : 0));
        bench::printComparison(add, "zip -r", theirs);
    }

    std::printf("== test\n");
    z.fSpecArgs.clear();
    double test = bench::timeIt([&] { error = z.Test(); });
    if (error) std::printf("test failed: %s\n", error.message.c_str());
    bench::printFigure("ours", test, std::to_string(z.successCount()) + " entries OK");
    if (bench::haveTool("unzip"))
        bench::printComparison(test, "unzip -t",
                               bench::timeShell("unzip -t -q " + quote(ours) + " >/dev/null"));

    std::printf("== extract (directory names kept, overwrite on)\n");
    z.extrBaseDir = (work / "out-ours").string();
    z.extrOptions = zip::ExtrDirNames | zip::ExtrOverWrite | zip::ExtrForceDirs;
    double extract = bench::timeIt([&] { error = z.Extract(); });
    if (error) std::printf("extract failed: %s\n", error.message.c_str());
    bench::printFigure("ours", extract, std::to_string(z.successCount()) + " entries");
    if (bench::haveTool("unzip"))
        bench::printComparison(
            extract, "unzip -o",
            bench::timeShell("unzip -o -q " + quote(ours) + " -d " + quote((work / "out-peer").string())));
    std::error_code ec;
    fs::remove_all(work, ec);
    return error ? 1 : 0;
}

} // namespace

ORV_BENCH_COMMAND("zip", "DIR | list DIR", runZip);
