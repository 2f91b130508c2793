#include "platform/ini_document.h"

#include <gtest/gtest.h>

namespace {

// A document that was never parsed has no lead section; every call must still hold.
TEST(IniDocumentEmpty, AnswersEveryCallBeforeAnythingWasParsed) {
    platform::IniDocument doc;
    EXPECT_FALSE(doc.removeSection("windows"));
    EXPECT_FALSE(doc.removeKey("windows", "run"));
    EXPECT_TRUE(doc.sections().empty());
    doc.setValue("windows", "run", "x.exe");
    EXPECT_EQ(doc.value("windows", "run"), "x.exe");
    EXPECT_TRUE(doc.removeSection("WINDOWS"));
    EXPECT_EQ(doc.serialize(), "");
}

} // namespace
