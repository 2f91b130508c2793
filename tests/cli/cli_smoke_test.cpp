// verlane-cli as a script starts it on any system (under Wine too): the built
// program, found beside this test's own folder, runs a search and says what it found.
#include "platform/self.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using CliSmoke = orvtest::SandboxTest;

TEST_F(CliSmoke, FindListsTheMatchesOnStdoutInTheSystemsPathForm) {
    const fs::path self = platform::runningProgramPath();
    ASSERT_FALSE(self.empty());
    const fs::path cli =
        self.parent_path().parent_path() / "bin" / ("verlane-cli" + self.extension().string());
    ASSERT_TRUE(fs::exists(cli)) << cli;
    sandbox.writeFile("a/b/deep.txt", "x");
    sandbox.writeFile("other.dat", "x");
    std::string out;
    std::string command = "\"" + cli.string() + "\" find \"" + sandbox.work().string() + "\" \"*.txt\"";
    // cmd.exe drops the first and the last quote of a line that starts with one.
    if (self.extension() == ".exe") command = "\"" + command + "\"";
    EXPECT_EQ(orvtest::runCommand(command, &out), 0) << command;
    std::erase(out, '\r'); // a Windows console's line ends
    EXPECT_EQ(out, (sandbox.work() / "a" / "b" / "deep.txt").string() + "\n") << command;
}

} // namespace
