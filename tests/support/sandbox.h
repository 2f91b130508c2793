#pragma once
// A private folder tree standing in for the user's home, XDG folders, data root
// and registry folder. Creating one points the environment at it; destroying it
// restores the environment and removes the tree.
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace orvtest {

class Sandbox {
public:
    Sandbox();
    ~Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path home() const { return root_ / "home"; }
    std::filesystem::path dataRoot() const { return root_ / "data"; }
    std::filesystem::path registryDir() const { return root_ / "registry"; }
    // A scratch folder for the test's own files (inside home).
    std::filesystem::path work() const { return root_ / "home" / "work"; }

    // Writes a file (creating its folders) and returns its path.
    std::filesystem::path writeFile(const std::filesystem::path& relativeToWork, const std::string& content);

private:
    std::filesystem::path root_;
    std::map<std::string, std::optional<std::string>> saved_;
};

// Fixture giving each test its own sandbox.
class SandboxTest : public ::testing::Test {
protected:
    Sandbox sandbox;
};

// Reads a whole file, or "" when missing.
std::string readFile(const std::filesystem::path& path);

// True when an executable of that name is on PATH and peer tools run here.
bool haveTool(const std::string& name);
// Why a test leaves out what needs that tool.
std::string missingToolReason(const std::string& name);
// For a check by a peer inside a test that runs anyway: true when the tool runs here,
// otherwise the test's output says why the check is left out.
bool peerCheck(const std::string& name);

// Runs a command through /bin/sh, returns its exit code and stdout.
int runCommand(const std::string& command, std::string* output = nullptr);

} // namespace orvtest

// Skips the current test with a clear message when a peer tool is missing.
#define ORV_REQUIRE_TOOL(tool)                                                                               \
    do {                                                                                                     \
        if (!::orvtest::haveTool(tool)) GTEST_SKIP() << ::orvtest::missingToolReason(tool);                  \
    } while (0)
