// The engines' error type and the debug log that keeps failures nobody is shown.
#include "platform/failure.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <string>

namespace {

using orvtest::SandboxTest;

TEST(Failure, CarriesACodeAndAReadableText) {
    // fromErrno maps the errno value to a std::errc code, and text() appends the system message
    // after ": ".
    platform::Failure f = platform::Failure::fromErrno("cannot open /x/report.txt", ENOENT);
    EXPECT_EQ(f.code, std::errc::no_such_file_or_directory);
    EXPECT_EQ(f.text(), "cannot open /x/report.txt: " + std::generic_category().message(ENOENT));
    // With a default code, text() is the message alone, with no ": " suffix.
    EXPECT_EQ(platform::Failure({}, "cancelled").text(), "cancelled");
}

TEST(Failure, ResultHoldsAValueOrAFailure) {
    platform::Result<std::string> good = std::string("data");
    platform::Result<std::string> bad = platform::Failure::of(std::errc::no_space_on_device, "disk full");
    ASSERT_TRUE(good);
    EXPECT_EQ(*good, "data");
    EXPECT_EQ(good->size(), 4u);
    EXPECT_FALSE(bad);
    EXPECT_EQ(bad.failure().code, std::errc::no_space_on_device);
    EXPECT_EQ(bad.valueOr("none"), "none");
    // value() on a failure throws std::bad_variant_access, while valueOr gives the fallback
    // instead.
    EXPECT_THROW((void)bad.value(), std::bad_variant_access);

    // A default-constructed Status counts as success.
    platform::Status done;
    platform::Status failed = platform::Failure::of(std::errc::permission_denied, "read-only");
    EXPECT_TRUE(done);
    EXPECT_FALSE(failed);
    EXPECT_EQ(failed.failure().message, "read-only");
}

TEST_F(SandboxTest, TheDebugLogAppendsOneLinePerFailure) {
    // The previous log file is saved and restored afterwards, so later tests keep logging where
    // they did.
    auto before = platform::debugLogFile();
    auto log = sandbox.work() / "dbg.txt";
    std::filesystem::create_directories(log.parent_path());
    platform::setDebugLogFile(log);
    platform::debugLog("saving the settings", "No space left on device");
    platform::debugLog("closing step 1", platform::Failure::of(std::errc::io_error, "Temp"));
    platform::setDebugLogFile(before);
    std::ifstream in(log);
    std::string first, second, third;
    std::getline(in, first);
    std::getline(in, second);
    // Two debugLog calls must give exactly two lines, one per failure.
    EXPECT_FALSE(std::getline(in, third));
    EXPECT_NE(first.find("saving the settings: No space left on device"), std::string::npos) << first;
    // A Failure argument is written as its message followed by ": " and its code's text.
    EXPECT_NE(second.find("closing step 1: Temp: "), std::string::npos) << second;
}

} // namespace
