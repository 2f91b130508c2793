// orv-bench rescue FILE...: the files into a new rescue backup and removed, as
// the Rescue command does, beside zip + rm on a copy of the same files.
// orv-bench restore ARCHIVE [--root DIR]: an unattended restore with one line
// per entry, beside unzip of the same archive into a scratch folder.
#include "bench.h"
#include "disposal/dispose.h"
#include "rescue/rescue_folder.h"
#include "rescue/restore.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// A scratch folder for the peer's copy, removed on every way out.
struct Scratch {
    fs::path path;
    Scratch() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/orv-bench-rescue-XXXXXX";
        if (bench::makeTempFolder(pattern)) path = pattern;
    }
    ~Scratch() {
        std::error_code ignored;
        if (!path.empty()) fs::remove_all(path, ignored);
    }
};

// zip + rm of a copy of the files (kept below scratch with their full paths).
double peerRescue(const std::vector<std::string>& files, const Scratch& scratch) {
    if (!bench::haveTool("zip")) return -1;
    fs::path copies = scratch.path / "copies";
    fs::path list = scratch.path / "list";
    std::ofstream out(list);
    for (const auto& f : files) {
        fs::path rel = fs::absolute(f).lexically_normal().relative_path();
        fs::create_directories((copies / rel).parent_path());
        std::error_code error;
        fs::copy_file(f, copies / rel, error);
        out << rel.string() << "\n";
    }
    out.close();
    // Unflushed copies are cheaper to delete than files already on disk (on a disk
    // mounted with discard, many times cheaper): flush, so both sides delete alike.
    bench::timeShell("sync");
    std::string cd = "cd " + bench::shellQuote(copies.string()) + " && ";
    return bench::timeShell(cd + "zip -q -@ " + bench::shellQuote((scratch.path / "peer.zip").string()) +
                            " < " + bench::shellQuote(list.string()) + " && xargs -d '\\n' rm -f < " +
                            bench::shellQuote(list.string()));
}

int runRescue(const bench::Args& args) {
    if (args.empty() || !std::getenv("ORV_DATA_ROOT")) {
        std::fprintf(stderr, "usage: ORV_DATA_ROOT=DIR orv-bench rescue FILE...\n");
        return 2;
    }
    auto rescueFolder = rescue::rescueFolder();
    if (!rescueFolder) {
        std::fprintf(stderr, "%s\n", rescueFolder.failure().message.c_str());
        return 1;
    }
    const fs::path folder = *rescueFolder;
    Scratch scratch;
    double peer = peerRescue(args, scratch);

    disposal::DisposalRequest request;
    request.action = disposal::Action::Rescue;
    request.contentsCompared = true;
    request.allowLastCopy = true; // each file stands alone: nothing here keeps a copy
    std::uint64_t incoming = 0;
    for (std::size_t i = 0; i < args.size(); ++i) {
        auto identity = rescue::identityOf(args[i]);
        incoming += identity ? identity->size : 0;
        // Named here, not scanned: the file is taken as it is now and acted on only while it stays so.
        request.members.push_back(
            {args[i], static_cast<int>(i), true, identity ? identity->size : 0, std::nullopt});
    }
    disposal::DisposalResult result;
    bench::timeShell("sync");
    double ours = bench::timeIt([&] {
        auto space = rescue::CheckRescueDiskSpace(folder, 10000, incoming);
        if (space.diskShort) {
            result.status = platform::Failure::of(std::errc::no_space_on_device,
                                                  "the disk of the Rescue folder has too little free space");
            return;
        }
        request.archiveTarget = (folder / rescue::backupBaseName(std::chrono::system_clock::now())).string();
        request.archiveMode = rescue::TargetMode::Rescue;
        disposal::DisposalObserver observer;
        result = disposal::dispose(request, observer);
    });
    if (!result.status) {
        std::fprintf(stderr, "rescue failed: %s\n", result.status.failure().message.c_str());
        return 1;
    }
    for (const auto& f : result.files)
        if (f.outcome != disposal::FileOutcome::Removed)
            std::printf("kept %s (%s)\n", f.path.c_str(), f.reason.c_str());
    std::printf("%s\n", result.archivePath.c_str());
    bench::printFigure("ours", ours,
                       std::to_string(result.count(disposal::FileOutcome::Removed)) + " of " +
                           std::to_string(args.size()) + " files rescued and removed");
    bench::printComparison(ours, "zip + rm", peer);
    return result.count(disposal::FileOutcome::Removed) == args.size() ? 0 : 1;
}

int runRestore(const bench::Args& args) {
    std::string archive, root = "/";
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--root" && i + 1 < args.size())
            root = args[++i];
        else if (archive.empty())
            archive = args[i];
        else
            archive.clear(), i = args.size();
    }
    if (archive.empty()) {
        std::fprintf(stderr, "usage: orv-bench restore ARCHIVE [--root DIR]\n");
        return 2;
    }
    rescue::RestoreObserver observer;
    rescue::RestoreResult result;
    double ours = bench::timeIt([&] { result = rescue::restoreBackup(archive, root, observer, true); });
    if (!result.opened) {
        std::fprintf(stderr, "cannot read %s: %s\n", archive.c_str(), result.failure.message.c_str());
        return 1;
    }
    std::string lines;
    for (const auto& e : result.entries) {
        switch (e.outcome) {
        case rescue::EntryOutcome::Restored:
            lines += "restored " + e.target + "\n";
            break;
        case rescue::EntryOutcome::Skipped:
            lines += "skipped " + e.target + " (" + e.reason + ")\n";
            break;
        case rescue::EntryOutcome::Failed:
            lines += "failed " + e.target + " (" + e.reason + ")\n";
            break;
        }
    }
    std::fputs(lines.c_str(), stdout);
    bench::printFigure("ours", ours,
                       std::to_string(result.count(rescue::EntryOutcome::Restored)) + " of " +
                           std::to_string(result.entryCount) + " entries restored");
    if (bench::haveTool("unzip")) {
        Scratch scratch;
        bench::printComparison(ours, "unzip",
                               bench::timeShell("unzip -q -o " + bench::shellQuote(archive) + " -d " +
                                                bench::shellQuote((scratch.path / "out").string())));
    }
    return result.count(rescue::EntryOutcome::Failed) == 0 ? 0 : 1;
}

} // namespace

ORV_BENCH_COMMAND("rescue", "FILE...  (with ORV_DATA_ROOT set)", runRescue);
ORV_BENCH_COMMAND("restore", "ARCHIVE [--root DIR]", runRestore);
