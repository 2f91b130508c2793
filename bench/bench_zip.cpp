// orv-bench zip add [--workers N] ARCHIVE PATH... | test ARCHIVE | extract ARCHIVE DIR | list DIR:
// one operation on the caller's input, timed beside its peer (zip -r, unzip -t,
// unzip -o, a zipinfo loop) on the same input; non-zero exit when ours failed.
// --workers sets the threads that compress (default one per core).
// orv-bench zip DIR: add, test and extract of a folder in one go.
#include "bench.h"
#include "components/zip/zip_master.h"
#include "platform/paths.h"
#include "platform/walker.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <strings.h>
#include <unistd.h>

// runZip hands the catalogue, search and report subcommands to these three before it parses add,
// test or extract.
int zipCatalogueCommand(const std::string& dir, const std::string& out);  // bench_zip_catalogue.cpp
int zipSearchCommand(const bench::Args& args);                            // bench_zip_search.cpp
int zipReportCommand(const std::string& archive, const std::string& out); // bench_zip_search.cpp

namespace {

namespace fs = std::filesystem;

// Wraps s in single quotes for a POSIX shell, turning each embedded quote into '\'' (close,
// escaped quote, reopen), so it's becomes 'it'\''s'; bench::shellQuote uses the same rule.
std::string quote(const std::string& s) {
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Returns 1 only when dir itself cannot be walked; an archive that fails to open gets an "error:"
// line in place of its entry count and does not change the exit status.
int listArchives(const std::string& dir) {
    std::vector<std::string> archives;
    platform::WalkOptions options;
    options.details = false;
    options.sorted = true;
    platform::Failure rootError;
    auto walked = platform::walk(
        dir, options,
        [&](const platform::WalkEntry& e) {
            // The size check keeps substr in range and skips a file named just ".zip"; strcasecmp
            // lets .ZIP or .Zip match as well.
            if (e.kind == platform::FileKind::Regular && e.name().size() > 4 &&
                strcasecmp(e.name().substr(e.name().size() - 4).data(), ".zip") == 0)
                archives.push_back(*e.path);
            return platform::WalkAction::Continue;
        },
        &rootError);
    if (walked == platform::WalkResult::RootError) {
        std::fprintf(stderr, "orv-bench zip list: cannot read %s: %s\n", dir.c_str(),
                     rootError.code.message().c_str());
        return 1;
    }
    std::string lines;
    // One ZipMaster serves every archive through repeated setZipFileName calls; the output lines
    // are built inside the timed block but written to stdout only after it.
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
        // xargs -n1 runs zipinfo once per archive, and the trailing "; true" makes the script exit
        // 0, since timeShell turns a non-zero status into -1 and the comparison would then read as
        // failed.
        std::string script =
            "find " + quote(dir) +
            " -iname '*.zip' -type f -print0 | xargs -0 -n1 zipinfo -t >/dev/null 2>&1; true";
        bench::printComparison(ours, "zipinfo -t", bench::timeShell(script));
    }
    return 0;
}

// Wall time of fn (or of a peer's command), with the processor time its threads
// (or the peer's processes) used beside it as a figure line of its own.
struct Timed {
    // -1 means not measured: cpu stays -1 when the processor reading is negative, and a failed
    // peer command leaves wall at -1.
    double wall = -1, cpu = -1;
};
// cpu is processorSeconds(false) after the call minus before it, taken only when the first reading
// succeeded.
Timed timeOurs(const std::function<void()>& fn) {
    Timed t;
    double before = bench::processorSeconds(false);
    t.wall = bench::timeIt(fn);
    if (before >= 0) t.cpu = bench::processorSeconds(false) - before;
    return t;
}
// Same as timeOurs, but processorSeconds(true) measures the shell and the processes it starts.
Timed timePeer(const std::string& command) {
    Timed t;
    double before = bench::processorSeconds(true);
    t.wall = bench::timeShell(command);
    if (before >= 0) t.cpu = bench::processorSeconds(true) - before;
    return t;
}
// "cpu ours X s" and "cpu PEER X s": after the comparison, so that "ours" stays the first figure.
void printProcessor(const Timed& ours, const std::string& peer, const Timed& theirs) {
    // Prints nothing without our own cpu figure; the peer's line also needs a positive wall time,
    // which excludes a command that timeShell reported as failed.
    if (ours.cpu < 0) return;
    bench::printFigure("cpu ours", ours.cpu, "user + system");
    if (theirs.cpu >= 0 && theirs.wall > 0) bench::printFigure("cpu " + peer, theirs.cpu, "user + system");
}

// Lines the engine wants shown go to stderr.
struct Printer : zip::ZipObserver {
    void message(const zip::Error& error) override { std::fprintf(stderr, "%s\n", error.message.c_str()); }
};

// Prints the message and returns 1, so callers can end with return failed(...).
int failed(const char* what, const zip::Error& error) {
    std::fprintf(stderr, "orv-bench zip %s: %s\n", what, error.message.c_str());
    return 1;
}

// A scratch folder for the peer's output, removed on the way out.
struct Scratch {
    // The pid in the name keeps simultaneous bench runs apart; remove_all takes an error_code so
    // the destructor never throws.
    fs::path path = fs::temp_directory_path() / ("orv-bench-zip-" + std::to_string(getpid()));
    Scratch() { fs::create_directories(path); }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// workers is 0 when --workers was not given; the Add error is reported only after the peer has
// run, so both timings print even when ours failed.
int addCommand(const std::string& archive, const std::vector<std::string>& paths, unsigned workers) {
    Printer printer;
    zip::ZipMaster z;
    z.compressionWorkers = workers;
    z.setObserver(&printer);
    zip::Error error = z.setZipFileName(archive);
    // NotFound is accepted, so an archive name that does not exist yet still goes on to Add; any
    // other open error stops before anything is timed.
    if (error && error.code != zip::ErrorCode::NotFound) return failed("add", error);
    // Names as given, relative to the current folder, as zip -r stores them.
    z.rootDir = fs::current_path().string();
    z.addOptions = zip::AddDirNames | zip::AddRecurseDirs;
    z.fSpecArgs = paths;
    Timed ours = timeOurs([&] { error = z.Add(); });
    int stored = 0;
    // Each Stored outcome adds 1 through the bool-to-int conversion; other outcomes add 0.
    for (const auto& item : z.addReport())
        stored += item.outcome == zip::AddOutcome::Stored;
    bench::printFigure("ours", ours.wall, std::to_string(stored) + " files and folders stored");
    if (bench::haveTool("zip")) {
        // The peer writes into a scratch archive, never into ARCHIVE, so it cannot add to our
        // result; the folder is removed when this block ends.
        Scratch scratch;
        std::string command = "zip -r -q " + quote((scratch.path / "peer.zip").string());
        for (const auto& p : paths)
            command += " " + quote(p);
        Timed theirs = timePeer(command + " >/dev/null 2>&1");
        bench::printComparison(ours.wall, "zip -r", theirs.wall);
        printProcessor(ours, "zip -r", theirs);
    }
    return error ? failed("add", error) : 0;
}

int testCommand(const std::string& archive) {
    Printer printer;
    zip::ZipMaster z;
    z.setObserver(&printer);
    z.unattended = true;
    zip::Error error;
    // Opening the archive is inside the timed block, as unzip -t must read it too; successCount is
    // printed even when opening or testing failed.
    Timed ours = timeOurs([&] {
        error = z.setZipFileName(archive);
        if (!error) error = z.Test();
    });
    bench::printFigure("ours", ours.wall, std::to_string(z.successCount()) + " entries OK");
    if (bench::haveTool("unzip")) {
        Timed theirs = timePeer("unzip -t -q " + quote(archive) + " >/dev/null");
        bench::printComparison(ours.wall, "unzip -t", theirs.wall);
        printProcessor(ours, "unzip -t", theirs);
    }
    return error ? failed("test", error) : 0;
}

int extractCommand(const std::string& archive, const std::string& dir) {
    Printer printer;
    zip::ZipMaster z;
    z.setObserver(&printer);
    z.unattended = true;
    z.extrBaseDir = dir;
    // Overwrite, as unzip -o does: with --repeat the runs after the first write every
    // file again over the last run's, ours and the peer's alike.
    z.extrOptions = zip::ExtrDirNames | zip::ExtrForceDirs | zip::ExtrOverWrite;
    zip::Error error;
    Timed ours = timeOurs([&] {
        error = z.setZipFileName(archive);
        if (!error) error = z.Extract();
    });
    bench::printFigure("ours", ours.wall, std::to_string(z.successCount()) + " entries");
    if (bench::haveTool("unzip")) {
        // Static, so every --repeat run extracts the peer into the same folder and unzip -o
        // overwrites the previous run's files, as ours does in dir.
        static Scratch scratch; // kept until the program ends
        Timed theirs = timePeer("unzip -o -q " + quote(archive) + " -d " +
                                quote((scratch.path / "out").string()) + " >/dev/null");
        bench::printComparison(ours.wall, "unzip -o", theirs.wall);
        printProcessor(ours, "unzip -o", theirs);
    }
    return error ? failed("extract", error) : 0;
}

int runZip(const bench::Args& args) {
    // Order matters: "search" passes everything after it, flags included, to zipSearchCommand,
    // which does its own parsing and its own usage message.
    if (args.size() == 3 && args[0] == "catalogue") return zipCatalogueCommand(args[1], args[2]);
    if (args.size() == 2 && args[0] == "list") return listArchives(args[1]);
    if (!args.empty() && args[0] == "search")
        return zipSearchCommand(bench::Args(args.begin() + 1, args.end()));
    if (args.size() == 3 && args[0] == "report") return zipReportCommand(args[1], args[2]);
    // "add --workers N ARCHIVE PATH..." needs N to be all digits and at least one PATH; for
    // example add --workers 4 out.zip src gives 4 workers, archive out.zip and paths {src}, while
    // add --workers x a b matches neither add branch and ends in the usage message.
    const bool workersGiven = args.size() >= 2 && args[0] == "add" && args[1] == "--workers";
    if (workersGiven && args.size() >= 5 && !args[2].empty() &&
        args[2].find_first_not_of("0123456789") == std::string::npos)
        return addCommand(args[3], bench::Args(args.begin() + 4, args.end()),
                          static_cast<unsigned>(std::strtoul(args[2].c_str(), nullptr, 10)));
    // Without --workers, at least ARCHIVE and one PATH are needed.
    if (!workersGiven && args.size() >= 3 && args[0] == "add")
        return addCommand(args[1], bench::Args(args.begin() + 2, args.end()), 0);
    if (args.size() == 2 && args[0] == "test") return testCommand(args[1]);
    if (args.size() == 3 && args[0] == "extract") return extractCommand(args[1], args[2]);
    // A single argument that is not one of these words is taken as the DIR form; any other
    // argument count, or a bare subcommand word, prints usage and returns 2.
    if (args.size() != 1 || args[0] == "add" || args[0] == "test" || args[0] == "extract" ||
        args[0] == "list" || args[0] == "report") {
        std::fprintf(
            stderr,
            "usage: orv-bench zip add [--workers N] ARCHIVE PATH... | test ARCHIVE | extract ARCHIVE DIR | "
            "list DIR | catalogue DIR OUT.zal | search LIST.zal PATTERN [--case-sensitive] [--whole-word] | "
            "report ARCHIVE OUT.html|OUT.csv | DIR\n");
        return 2;
    }
    // dir is made absolute and normalized, and its trailing separator dropped, so that folderPart
    // and fileNamePart split it into the parent folder and the last name.
    std::string dir = platform::withoutTrailingSeparator(fs::absolute(args[0]).lexically_normal().string());
    // The same pid-keyed name as Scratch; ours.zip, peer.zip and both extract folders live here,
    // and all are removed at the end.
    fs::path work = fs::temp_directory_path() / ("orv-bench-zip-" + std::to_string(getpid()));
    fs::create_directories(work);
    std::string ours = (work / "ours.zip").string(), peer = (work / "peer.zip").string();
    std::string parent = platform::withoutTrailingSeparator(platform::folderPart(dir));
    std::string name = platform::fileNamePart(dir);

    zip::ZipMaster z;
    z.setZipFileName(ours);
    // rootDir is the parent, so entries are stored under the folder's own name, matching the
    // peer's cd into parent followed by zip -r name.
    z.rootDir = parent;
    z.addOptions = zip::AddDirNames | zip::AddRecurseDirs;
    z.fSpecArgs = {dir};
    zip::Error error;
    Timed add = timeOurs([&] { error = z.Add(); });
    if (error) std::printf("add failed: %s\n", error.message.c_str());
    std::printf("== add %s: %d entries, %llu bytes\n", dir.c_str(), z.count(),
                static_cast<unsigned long long>(z.zipFileSize()));
    bench::printFigure("ours", add.wall);
    if (bench::haveTool("zip")) {
        Timed theirs = timePeer("cd " + quote(parent) + " && zip -r -q " + quote(peer) + " " + quote(name));
        // Prints 0 bytes when the peer produced no archive.
        std::printf("(zip -r: %llu bytes)\n",
                    static_cast<unsigned long long>(fs::exists(peer) ? fs::file_size(peer) : 0));
        bench::printComparison(add.wall, "zip -r", theirs.wall);
        printProcessor(add, "zip -r", theirs);
    }

    std::printf("== test\n");
    // Test runs on the archive that this ZipMaster has just written, without the add's folder
    // spec.
    z.fSpecArgs.clear();
    Timed test = timeOurs([&] { error = z.Test(); });
    if (error) std::printf("test failed: %s\n", error.message.c_str());
    bench::printFigure("ours", test.wall, std::to_string(z.successCount()) + " entries OK");
    if (bench::haveTool("unzip")) {
        Timed theirs = timePeer("unzip -t -q " + quote(ours) + " >/dev/null");
        bench::printComparison(test.wall, "unzip -t", theirs.wall);
        printProcessor(test, "unzip -t", theirs);
    }

    std::printf("== extract (directory names kept, overwrite on)\n");
    // Ours and the peer extract into separate folders, so neither overwrites the other's output.
    z.extrBaseDir = (work / "out-ours").string();
    z.extrOptions = zip::ExtrDirNames | zip::ExtrOverWrite | zip::ExtrForceDirs;
    Timed extract = timeOurs([&] { error = z.Extract(); });
    if (error) std::printf("extract failed: %s\n", error.message.c_str());
    bench::printFigure("ours", extract.wall, std::to_string(z.successCount()) + " entries");
    if (bench::haveTool("unzip")) {
        Timed theirs = timePeer("unzip -o -q " + quote(ours) + " -d " + quote((work / "out-peer").string()));
        bench::printComparison(extract.wall, "unzip -o", theirs.wall);
        printProcessor(extract, "unzip -o", theirs);
    }
    std::error_code ec;
    fs::remove_all(work, ec);
    // error holds the extract result here, because each step assigns it; an add or test failure
    // shows only in its printed line.
    return error ? 1 : 0;
}

} // namespace

// Registers "zip" with its usage text; main lists that text on a usage error and calls runZip with
// the arguments after the command name.
ORV_BENCH_COMMAND(
    "zip",
    "add [--workers N] ARCHIVE PATH... | test ARCHIVE | extract ARCHIVE DIR | list DIR | catalogue DIR "
    "OUT.zal | "
    "search LIST.zal PATTERN [--case-sensitive] [--whole-word] | report ARCHIVE OUT.html|OUT.csv | DIR",
    runZip);
