#include "startup/startup_settings.h"

#include "support/sandbox.h"

namespace {

using startup::StartupSettings;
using Settings = orvtest::SandboxTest;

// Captions may hold anything a file or value name holds; each must come back as it went in.
TEST_F(Settings, KeysRoundTripWhateverTheCaptionHolds) {
    const std::vector<std::string> keys = {"5a=b",  "5 lead", "5trail ", "5Foo", "5foo",
                                           "5100%", "[5",     ";5",      "#5",   "5tab\tin"};
    auto path = sandbox.work() / "ORV10.ini";
    {
        StartupSettings s = StartupSettings::load(path);
        for (std::size_t i = 0; i < keys.size(); ++i)
            s.setValue("profileX", keys[i], "cmd" + std::to_string(i));
        ASSERT_TRUE(s.save());
    }
    StartupSettings s = StartupSettings::load(path);
    auto entries = s.entries("profileX");
    ASSERT_EQ(entries.size(), keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(entries[i].first, keys[i]);
        EXPECT_EQ(s.value("profileX", keys[i]), "cmd" + std::to_string(i)) << keys[i];
    }
}

TEST_F(Settings, KeysWrittenElsewhereStillMatchIgnoringCase) {
    auto path = sandbox.writeFile("ORV10.ini", "[Removals]\r\n4Tool=C:\\tool.exe\r\n; note\r\n");
    StartupSettings s = StartupSettings::load(path);
    EXPECT_EQ(s.value("removals", "4TOOL"), "C:\\tool.exe");
    s.removeKey("Removals", "4tool");
    ASSERT_TRUE(s.save());
    EXPECT_EQ(orvtest::readFile(path), "[Removals]\n; note\n");
}

TEST_F(Settings, AnUnreadableFileIsNeverReplaced) {
    auto path = sandbox.work() / "folder.ini";
    std::filesystem::create_directories(path); // a folder where the file should be
    std::string error;
    StartupSettings s = StartupSettings::load(path, &error);
    EXPECT_FALSE(error.empty());
    s.setValue("a", "b", "c");
    EXPECT_FALSE(s.save(&error));
    EXPECT_TRUE(std::filesystem::is_directory(path));
}

} // namespace
