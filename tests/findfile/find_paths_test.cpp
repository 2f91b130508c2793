// The paths the file finder reports are built with the system's separator
// throughout, whichever separator the folder was given with.
#include "findfile/find_file.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using FindPaths = orvtest::SandboxTest;

TEST_F(FindPaths, FoundPathsUseTheSystemSeparatorThroughout) {
    sandbox.writeFile("a/b/deep.txt", "x");
    sandbox.writeFile("top.txt", "x");
    const std::filesystem::path work = sandbox.work();
    // As the system writes the folder, and with "/" (which Windows takes too).
    for (const std::string& location : {work.string(), work.generic_string()}) {
        findfile::TFindFile finder;
        finder.Criteria.Files.SetFileName("*.txt");
        finder.Criteria.Files.SetLocation(location);
        std::vector<std::string> found;
        finder.OnFileMatch = [&](findfile::TFindFile&, const findfile::TFileDetails& d) {
            found.push_back(d.Location + d.Name);
        };
        finder.Execute();
        EXPECT_EQ(found, (std::vector<std::string>{(work / "top.txt").string(),
                                                   (work / "a" / "b" / "deep.txt").string()}))
            << location;
    }
}

} // namespace
