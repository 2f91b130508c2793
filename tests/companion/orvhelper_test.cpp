// The companion program, started as a user would start it.
#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

// Needs ORV_BIN_DIR to point at a folder holding a built orvhelper; otherwise the test is skipped
// rather than failed.
TEST(Orvhelper, ShowsOneSmallWindowAndEndsWithCodeZeroWhenItIsClosed) {
    const char* bin = std::getenv("ORV_BIN_DIR");
    std::filesystem::path helper = bin ? std::filesystem::path(bin) / "orvhelper" : std::filesystem::path();
    if (helper.empty() || !std::filesystem::exists(helper))
        GTEST_SKIP() << "orvhelper is not built (build the whole tree)";
    std::string out;
    // The offscreen Qt platform needs no display, and stderr goes to /dev/null, so out holds only
    // stdout, which must be exactly this one window line.
    int code = orvtest::runCommand(
        "QT_QPA_PLATFORM=offscreen ORVHELPER_SELFTEST=1 '" + helper.string() + "' 2>/dev/null", &out);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(out, "window \"ORVHelper (Close ME!!)\" 243x7 at 0,0 icon set\n");
}
} // namespace
