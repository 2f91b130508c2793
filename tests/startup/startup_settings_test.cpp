#include "startup/startup_settings.h"

#include "support/sandbox.h"

namespace {

using startup::StartupSettings;
using Settings = orvtest::SandboxTest;

// Section "profileX" holds exactly these keys, in this order, the i-th with "cmd<i>".
void expectKeysInOrder(const StartupSettings& s, const std::vector<std::string>& keys) {
    auto entries = s.entries("profileX");
    ASSERT_EQ(entries.size(), keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(entries[i].first, keys[i]);
        EXPECT_EQ(s.value("profileX", keys[i]), "cmd" + std::to_string(i)) << keys[i];
    }
}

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
    expectKeysInOrder(s, keys);
}

TEST_F(Settings, KeysWrittenElsewhereStillMatchIgnoringCase) {
    auto path = sandbox.writeFile("ORV10.ini", "[Removals]\r\n4Tool=C:\\tool.exe\r\n; note\r\n");
    StartupSettings s = StartupSettings::load(path);
    EXPECT_EQ(s.value("removals", "4TOOL"), "C:\\tool.exe");
    s.removeKey("Removals", "4tool");
    ASSERT_TRUE(s.save());
    EXPECT_EQ(orvtest::readFile(path), "[Removals]\r\n; note\r\n"); // its line ends kept
}

// A file as the Startup Manager wrote it before it shared the INI format with the
// settings storage (its own escaper: only a key's first and last blank escaped,
// any "%XX" undone on reading). It reads the same, and saves back unchanged.
TEST_F(Settings, AFileWrittenByTheOldEscaperReadsTheSame) {
    const std::string written = "[profileX]\n"
                                "5a%3Db=cmd0\n"
                                "5 lead=cmd1\n"
                                "5trail%20=cmd2\n"
                                "5Foo=cmd3\n"
                                "5foo=cmd4\n"
                                "5100%25=cmd5\n"
                                "%5B5=cmd6\n"
                                "%3B5=cmd7\n"
                                "%235=cmd8\n"
                                "5tab%09in=cmd9\n"
                                "%20 two=cmd10\n"
                                "x%7Fy=cmd11\n"
                                "[Removed1]\n"
                                "Escaped=1\n"
                                "Command=%20run%0Ame%25\n";
    const std::vector<std::string> keys = {"5a=b", "5 lead", "5trail ", "5Foo",     "5foo",  "5100%",
                                           "[5",   ";5",     "#5",      "5tab\tin", "  two", "x\x7Fy"};
    auto path = sandbox.writeFile("ORV10.ini", written);
    StartupSettings s = StartupSettings::load(path);
    expectKeysInOrder(s, keys);
    EXPECT_EQ(platform::IniDocument::unescapeKey(s.value("Removed1", "Command").value_or("")), " run\nme%");
    ASSERT_TRUE(s.save());
    EXPECT_EQ(orvtest::readFile(path), written);

    // Setting a key stored in the old form changes that line; it adds no second one.
    s.setValue("profileX", "  two", "changed");
    ASSERT_TRUE(s.save());
    StartupSettings again = StartupSettings::load(path);
    EXPECT_EQ(again.entries("profileX").size(), keys.size());
    EXPECT_EQ(again.value("profileX", "  two"), "changed");
    EXPECT_EQ(again.value("profileX", "5foo"), "cmd4");
}

TEST_F(Settings, AnUnreadableFileIsNeverReplaced) {
    auto path = sandbox.work() / "folder.ini";
    std::filesystem::create_directories(path); // a folder where the file should be
    std::string error;
    StartupSettings s = StartupSettings::load(path, &error);
    EXPECT_FALSE(error.empty());
    s.setValue("a", "b", "c");
    platform::Status saved = s.save();
    ASSERT_FALSE(saved);
    EXPECT_NE(saved.failure().message.find(path.string()), std::string::npos) << saved.failure().message;
    EXPECT_TRUE(std::filesystem::is_directory(path));
}

} // namespace
