// Test entry of a build without windows: a sandbox around the whole run so that
// no test can reach the real home folder, and where the sources and programs are.
#include "support/sandbox.h"
#include "support/system.h"

#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (!std::getenv("ORV_SOURCE_DIR")) orvtest::setEnvironment("ORV_SOURCE_DIR", ORV_TEST_SOURCE_DIR);
    if (!std::getenv("ORV_BIN_DIR")) orvtest::setEnvironment("ORV_BIN_DIR", ORV_TEST_BIN_DIR);
    ::testing::InitGoogleTest(&argc, argv);
    orvtest::Sandbox processSandbox;
    return RUN_ALL_TESTS();
}
