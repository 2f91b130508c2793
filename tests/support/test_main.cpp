// Test entry: an offscreen QApplication for the window tests, and a sandbox
// around the whole run so that no test can reach the real home folder.
#include "support/sandbox.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    orvtest::Sandbox processSandbox;
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
