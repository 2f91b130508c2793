// orv-bench file-ops [files]: trashing many files (a third of them sharing one
// name, as junk cleans do) against trash-put, and deleting a tree for good
// against rm -rf. Everything happens in a private temporary folder whose
// XDG_DATA_HOME stands in for the user's: the real trash is never touched.
#include "bench.h"

#include "platform/file_ops.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {
namespace fs = std::filesystem;

// files spread over folders of 50; every third file is called "Thumbs.db".
std::vector<std::string> makeTree(const fs::path& root, int files) {
    std::vector<std::string> paths;
    for (int i = 0; i < files; ++i) {
        fs::path folder = root / ("d" + std::to_string(i / 50));
        fs::create_directories(folder);
        fs::path file = folder / (i % 3 == 0 ? std::string("Thumbs.db") : "f" + std::to_string(i) + ".tmp");
        if (fs::exists(file)) file = folder / ("g" + std::to_string(i) + ".tmp");
        std::ofstream(file) << "junk " << i;
        paths.push_back(file.string());
    }
    return paths;
}

int run(const bench::Args& args) {
    int files = args.empty() ? 3000 : std::atoi(args[0].c_str());
    std::string pattern = (fs::temp_directory_path() / "orv-bench-fileops-XXXXXX").string();
    if (!bench::makeTempFolder(pattern)) return 1;
    fs::path base = pattern;
    std::string oldData = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
    bench::setEnv("XDG_DATA_HOME", (base / "data").string());

    std::printf("trash %d files (%d named Thumbs.db)\n", files, (files + 2) / 3);
    std::vector<std::string> ours = makeTree(base / "ours", files);
    platform::FileOpResult result;
    double oursTime =
        bench::timeIt([&] { result = platform::shellDelete(ours, platform::deleteFlags::Recycle); });
    bench::printFigure("ours", oursTime, result.succeeded ? "" : "(failures!)");
    if (bench::haveTool("trash-put")) {
        makeTree(base / "peer", files);
        double peer = bench::timeShell("find " + bench::shellQuote((base / "peer").string()) +
                                       " -type f -print0 | xargs -0 trash-put");
        bench::printComparison(oursTime, "trash-put", peer);
    } else {
        bench::printComparison(oursTime, "trash-put", -1);
    }

    std::printf("delete a tree of %d files for good\n", files);
    makeTree(base / "tree-ours", files);
    makeTree(base / "tree-peer", files);
    platform::Status ok;
    oursTime = bench::timeIt([&] { ok = platform::deletePermanently((base / "tree-ours").string()); });
    bench::printFigure("ours", oursTime, ok ? "" : ok.failure().message);
    bench::printComparison(oursTime, "rm -rf",
                           bench::timeShell("rm -rf " + bench::shellQuote((base / "tree-peer").string())));

    if (oldData.empty())
        bench::unsetEnv("XDG_DATA_HOME");
    else
        bench::setEnv("XDG_DATA_HOME", oldData);
    std::error_code ec;
    fs::remove_all(base, ec);
    return 0;
}

} // namespace

ORV_BENCH_COMMAND("file-ops", "file-ops [files]: trash vs trash-put, delete tree vs rm -rf", run);
