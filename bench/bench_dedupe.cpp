// orv-bench dedupe LIST --hardlink|--clone
// Replaces the marked copies of a saved duplicate list (as `duplicates --save FILE`
// writes it) by hard links to, or copy-on-write clones of, the copy that stays.
// A saved list keeps no marks, so every file of a group but the first is replaced.
// Prints, per marked file, "LINKED<TAB>PATH" or "KEPT<TAB>PATH<TAB>REASON", then
// "freed N bytes" (the file systems' free space after minus before), then the figure
// line. Exit code 0 when every marked copy was replaced, 1 otherwise, 2 on bad use.
#include "bench.h"

#include "disposal/dedupe.h"
#include "duplicates/list_files.h"

#include <cstdio>

namespace {

constexpr const char* kUsage = "LIST --hardlink|--clone";

int runDedupe(const bench::Args& args) {
    std::string list;
    std::optional<disposal::ReplaceKind> kind;
    for (const std::string& a : args) {
        if (a == "--hardlink")
            kind = disposal::ReplaceKind::HardLink;
        else if (a == "--clone")
            kind = disposal::ReplaceKind::Clone;
        else if (list.empty() && !a.starts_with("--"))
            list = a;
        else {
            std::fprintf(stderr, "dedupe: unknown argument %s\nusage: orv-bench dedupe %s\n", a.c_str(),
                         kUsage);
            return 2;
        }
    }
    if (list.empty() || !kind) {
        std::fprintf(stderr, "usage: orv-bench dedupe %s\n", kUsage);
        return 2;
    }
    auto loaded = duplicates::OpenSavedCloneList(nullptr, duplicates::ListFilePaths::forListFile(list));
    if (loaded.status == duplicates::LoadStatus::NotFound) {
        std::fprintf(stderr, "%s: no such list file\n", list.c_str());
        return 2;
    }
    if (loaded.status == duplicates::LoadStatus::Damaged) {
        std::fprintf(stderr, "%s: damaged list (the files have been deleted, as Load does)\n", list.c_str());
        return 2;
    }
    disposal::ReplaceRequest request;
    request.kind = *kind;
    request.members = disposal::membersOfList(loaded.clones);
    disposal::ReplaceResult result;
    disposal::DisposalObserver quiet;
    double ours = bench::timeIt([&] { result = disposal::replaceDuplicates(request, quiet); });
    for (const auto& f : result.files) {
        if (f.replaced)
            std::printf("LINKED\t%s\n", f.path.c_str());
        else
            std::printf("KEPT\t%s\t%s\n", f.path.c_str(), f.reason.c_str());
    }
    std::printf("freed %lld bytes\n", static_cast<long long>(result.freedBytes));
    bench::printFigure("ours", ours,
                       std::to_string(result.replacedCount()) + " of " + std::to_string(result.files.size()) +
                           (*kind == disposal::ReplaceKind::HardLink ? " linked" : " cloned"));
    return result.replacedCount() == result.files.size() ? 0 : 1;
}

} // namespace

ORV_BENCH_COMMAND("dedupe", kUsage, runDedupe);
