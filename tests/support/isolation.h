#pragma once
// Runs a piece of a test in a forked child that can be made what CI is not: an
// unprivileged user (CI runs as root, where permission faults never show) and a
// private mount namespace (bind mounts that end with the child). POSIX only.
#include <filesystem>
#include <functional>
#include <vector>

namespace orvtest {

struct Isolation {
    bool mountNamespace = false; // unshare the mounts (made private) before fn runs
    // Before fn, under root: hand these trees to an unprivileged uid and drop to it.
    // Not root already: nothing to drop.
    std::vector<std::filesystem::path> asUserOwning;
    bool asUser = false;
};

// The child's exit code when the isolation cannot be made here (the test skips).
constexpr int kCannotIsolate = 77;

// Runs setup (in the child, still privileged: make mounts here), then drops to
// the user, then fn; returns fn's result (0 = passed) or kCannotIsolate.
int runIsolated(const Isolation& how, const std::function<bool()>& setup, const std::function<int()>& fn);

} // namespace orvtest

// Runs fn isolated; skips the test when that is not possible, fails when fn returns non-zero.
#define ORV_RUN_ISOLATED(how, setup, fn)                                                                     \
    do {                                                                                                     \
        int orvIsolatedResult = ::orvtest::runIsolated(how, setup, fn);                                      \
        if (orvIsolatedResult == ::orvtest::kCannotIsolate)                                                  \
            GTEST_SKIP() << "cannot make a private mount namespace or drop to an unprivileged user here";    \
        EXPECT_EQ(orvIsolatedResult, 0) << "the isolated part of the test failed";                           \
    } while (0)
