// orv-bench shred FILE... [--passes N]: shreds the files as the Shred command
// does, unattended (links, other non-regular files, files in use and files with
// other names are refused with a message), then times `shred -n N` over a copy
// of the same size beside each file. Both sync every pass.
#include "bench.h"

#include "platform/file.h"
#include "shredder/passes.h"
#include "shredder/shredder.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {
namespace fs = std::filesystem;

// Converts a byte count to mebibytes of 1048576 bytes each, so 3145728 bytes give 3.0.
double mib(std::uint64_t bytes) {
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

// Formats a rate with one decimal; a time of zero or less, such as the -1 a peer gets when its
// tool is absent, prints 0.0 instead of dividing.
std::string rate(std::uint64_t bytes, double seconds) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f MiB/s", seconds > 0 ? mib(bytes) / seconds : 0.0);
    return text;
}

// A file of size bytes beside path, written and flushed before any timing.
std::string makeSameSizedCopy(const std::string& path, std::uint64_t size) {
    const fs::path p(path);
    // Opens the file's own folder, or the current one when the path has no folder part, so the
    // copy sits on the same disk as the file.
    auto folder = platform::Directory::open(p.parent_path().empty() ? "." : p.parent_path().string(), true);
    if (!folder) return {};
    std::string name;
    auto made = folder->createTemporary(".orv-bench-shred-", name);
    if (!made) return {};
    platform::File& copy = *made;
    // One 1 MiB patterned block is written over and over, the last write cut to what is left: a
    // 2.5 MiB size writes 1 MiB, 1 MiB, then 0.5 MiB.
    std::vector<char> block(1 << 20);
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>(i * 131 + 7);
    for (std::uint64_t offset = 0; offset < size;) {
        const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), size - offset));
        if (!copy.writeAt(offset, block.data(), count)) return {};
        offset += count;
    }
    (void)copy.flush();
    return folder->pathOf(name);
}

int run(const bench::Args& args) {
    // Each round writes two passes, so the default pass count is twice the default rounds.
    int passes = 2 * shredder::kDefaultRounds;
    std::vector<std::string> files;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--passes" && i + 1 < args.size()) {
            // atoi gives 0 for text that is not a number, which the check below rejects as fewer
            // than one pass.
            passes = std::atoi(args[++i].c_str());
        } else {
            files.push_back(args[i]);
        }
    }
    if (files.empty() || passes < 1) {
        std::fprintf(stderr, "usage: orv-bench shred FILE... [--passes N]\n");
        return 2;
    }
    // Passes come in rounds of two (0x3E then 0xC1).
    const int rounds = shredder::clampRounds((passes + 1) / 2);
    if (rounds * 2 != passes)
        std::printf("note: %d passes asked; shredding writes whole rounds of two, so %d passes\n", passes,
                    rounds * 2);
    passes = rounds * 2;

    bool refused = false;
    // Keeps each recorded item with its check, so the peer's copy gets the size the check found.
    struct Ready {
        platform::ItemIdentity item;
        shredder::FileCheck check;
    };
    std::vector<Ready> ready;
    shredder::CaveatCache cache;
    for (const auto& file : files) {
        auto item = shredder::recordFile(file);
        auto check = item ? shredder::checkFile(*item, &cache) : shredder::FileCheck{};
        // A failure to record the file, other than the file not existing, becomes a refusal
        // carrying the failure's message.
        if (!item && item.failure().code != std::errc::no_such_file_or_directory) {
            check.verdict = shredder::FileCheck::Verdict::Refused;
            check.reason = item.failure().message;
        }
        if (check.verdict == shredder::FileCheck::Verdict::Missing) {
            std::printf("refused: \"%s\" does not exist\n", file.c_str());
            refused = true;
        } else if (check.verdict == shredder::FileCheck::Verdict::Refused) {
            std::printf("refused: %s\n", check.reason.c_str());
            refused = true;
        } else if (check.linkCount > 1) {
            std::printf("refused: \"%s\" has other names (hard links); not shredded unattended\n",
                        file.c_str());
            refused = true;
        } else {
            for (const auto& caveat : check.caveats)
                std::printf("note: \"%s\": %s\n", file.c_str(), caveat.c_str());
            // The item is moved only on this branch, where it is known to hold a value.
            ready.push_back({std::move(*item), std::move(check)});
        }
    }

    std::printf("shred %zu file(s), %d passes\n", ready.size(), passes);
    // Writes back pending data first so it is not counted in our timing.
    std::system("sync");

    bool failed = false;
    std::uint64_t bytes = 0; // what was written: a sparse file's holes are not
    std::vector<std::string> notes;
    const double ours = bench::timeIt([&] {
        for (const auto& entry : ready) {
            const auto result = shredder::overwriteAndDeleteFile(entry.item, {rounds, {}, false});
            bytes += result.bytesWritten;
            // Notes are gathered and printed after the timed block, keeping the printing out of
            // the measured time.
            if (!result.note.empty()) notes.push_back(result.note);
            // A failure marks the run failed, but the remaining files are still shredded.
            if (result.outcome != shredder::Outcome::Shredded) {
                std::printf("failed: %s\n", result.message.c_str());
                failed = true;
            }
        }
    });
    for (const auto& note : notes)
        std::printf("note: %s\n", note.c_str());
    std::printf("%.1f MiB written\n", mib(bytes));
    bench::printFigure("ours", ours, rate(bytes, ours));

    // shred -n alone overwrites; with -u it also removes the name, as we do.
    for (const std::string flags : {"", " -u"}) {
        const std::string peer = "shred -n " + std::to_string(passes) + flags;
        double theirs = -1;
        // With no shred tool or no accepted file, theirs stays -1 and no copies are made.
        if (bench::haveTool("shred") && !ready.empty()) {
            std::string command = peer;
            std::vector<std::string> copies;
            for (const auto& entry : ready) {
                copies.push_back(makeSameSizedCopy(entry.item.path, entry.check.size));
                command += " " + bench::shellQuote(copies.back());
            }
            // Syncs the freshly written copies so their write-back is not timed as the peer's
            // work.
            std::system("sync");
            theirs = bench::timeShell(command);
            // After the -u run the copies are already gone; the ignored error covers that.
            for (const auto& copy : copies) {
                std::error_code ec;
                fs::remove(copy, ec);
            }
        }
        // The peer's rate is worked out from the bytes our shredding wrote.
        bench::printComparison(ours, peer, theirs, rate(bytes, theirs));
    }
    // Exits 1 when any file was refused or failed, even if the others were shredded.
    return refused || failed ? 1 : 0;
}

ORV_BENCH_COMMAND("shred", "FILE... [--passes N]", run);

} // namespace
