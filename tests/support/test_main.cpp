// Test entry: an offscreen QApplication for the window tests, and a sandbox
// around the whole run so that no test can reach the real home folder.
#include "support/sandbox.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Where the shipped resources and the built programs are.
    if (qEnvironmentVariableIsEmpty("ORV_SOURCE_DIR")) qputenv("ORV_SOURCE_DIR", ORV_TEST_SOURCE_DIR);
    if (qEnvironmentVariableIsEmpty("ORV_BIN_DIR")) qputenv("ORV_BIN_DIR", ORV_TEST_BIN_DIR);
    ::testing::InitGoogleTest(&argc, argv);
    orvtest::Sandbox processSandbox;
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
