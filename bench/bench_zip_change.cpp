// orv-bench zip-change delete ARCHIVE MASK | rename ARCHIVE: changes a copy of
// the caller's archive as the Zip file Manager does (delete the entries a mask
// selects; rename every entry into a folder "renamed/") and times the peer
// (zip -d; zipnote -w) on another copy; both results are tested with unzip -t.
#include "bench.h"
#include "components/zip/zip_master.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The caller's archive is never changed: ours and the peer each work on their own identical copy
// in a pid-keyed folder, and the destructor removes that folder without throwing.
struct Copies {
    fs::path dir = fs::temp_directory_path() / ("orv-bench-zip-change-" + std::to_string(getpid()));
    fs::path ours = dir / "ours.zip";
    fs::path peer = dir / "peer.zip";
    explicit Copies(const std::string& archive) {
        fs::create_directories(dir);
        // With default options, copy_file throws if the target already exists.
        fs::copy_file(archive, ours);
        fs::copy_file(archive, peer);
    }
    ~Copies() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

// timeShell returns -1 on a non-zero exit, so any time of 0 or more means unzip -t passed; the
// time itself is discarded.
void checkWithUnzip(const fs::path& archive, const char* whose) {
    if (!bench::haveTool("unzip")) return;
    const bool ok =
        bench::timeShell("unzip -t -qq " + bench::shellQuote(archive.string()) + " >/dev/null 2>&1") >= 0;
    std::printf("unzip -t of %s result: %s\n", whose, ok ? "OK" : "FAILED");
}

int failed(const char* what, const zip::Error& error) {
    std::fprintf(stderr, "orv-bench zip-change %s: %s\n", what, error.message.c_str());
    return 1;
}

int deleteCommand(const std::string& archive, const std::string& mask) {
    Copies copies(archive);
    zip::ZipMaster z;
    if (zip::Error e = z.setZipFileName(copies.ours.string())) return failed("delete", e);
    // Read before Delete, so the figure shows how many of the original entries the mask removed.
    const int before = z.count();
    z.fSpecMode = zip::ZipMaster::SpecMode::Masks;
    z.fSpecArgs = {mask};
    zip::Error error;
    const double ours = bench::timeIt([&] { error = z.Delete(); });
    bench::printFigure("ours", ours,
                       std::to_string(z.successCount()) + " of " + std::to_string(before) +
                           " entries deleted");
    checkWithUnzip(copies.ours, "our");
    if (bench::haveTool("zip")) {
        const double theirs = bench::timeShell("zip -d -q " + bench::shellQuote(copies.peer.string()) + " " +
                                               bench::shellQuote(mask) + " >/dev/null 2>&1");
        bench::printComparison(ours, "zip -d", theirs);
    }
    return error ? failed("delete", error) : 0;
}

int renameCommand(const std::string& archive) {
    Copies copies(archive);
    zip::ZipMaster z;
    if (zip::Error e = z.setZipFileName(copies.ours.string())) return failed("rename", e);
    std::vector<zip::TZMRenameRec> renames;
    for (const zip::ZipEntry& e : z.entries())
        renames.push_back({e.FileName, "renamed/" + e.FileName, {}, 0});
    zip::Error error;
    const double ours = bench::timeIt([&] { error = z.Rename(renames); });
    bench::printFigure("ours", ours, std::to_string(renames.size()) + " entries renamed");
    checkWithUnzip(copies.ours, "our");
    if (bench::haveTool("zipnote")) {
        // zipnote lists "@ name" per entry; a following "@=new" line renames it on -w.
        std::string listing;
        const std::string peer = bench::shellQuote(copies.peer.string());
        // The peer's time is the listing plus the write-back; if either command fails, the sum
        // becomes -1.
        double theirs = bench::timeShell("zipnote " + peer, &listing);
        std::istringstream in(listing);
        std::ostringstream edited;
        for (std::string line; std::getline(in, line);) {
            edited << line << '\n';
            // Lines starting "@ (" are not entry names, so they get no rename line.
            if (line.starts_with("@ ") && !line.starts_with("@ ("))
                edited << "@=renamed/" << line.substr(2) << '\n';
        }
        const fs::path notes = copies.dir / "notes.txt";
        // The temporary stream is closed at the end of this statement, so the notes are complete
        // before zipnote -w reads them.
        std::ofstream(notes) << edited.str();
        const double write = bench::timeShell("zipnote -w " + peer + " < " +
                                              bench::shellQuote(notes.string()) + " >/dev/null 2>&1");
        theirs = theirs < 0 || write < 0 ? -1 : theirs + write;
        bench::printComparison(ours, "zipnote -w", theirs);
        checkWithUnzip(copies.peer, "zipnote's");
    }
    return error ? failed("rename", error) : 0;
}

int runZipChange(const bench::Args& args) {
    if (args.size() == 3 && args[0] == "delete") return deleteCommand(args[1], args[2]);
    if (args.size() == 2 && args[0] == "rename") return renameCommand(args[1]);
    // Any other form of the arguments prints usage and returns 2.
    std::fprintf(stderr, "usage: orv-bench zip-change delete ARCHIVE MASK | rename ARCHIVE\n");
    return 2;
}

} // namespace

ORV_BENCH_COMMAND("zip-change", "delete ARCHIVE MASK | rename ARCHIVE", runZipChange);
