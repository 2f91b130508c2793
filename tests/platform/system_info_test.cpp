/*
 * Checks two readers of system files and one reader of executable icons. readOsRelease and
 * readCpuInfo parse text handed to them and fill the same ComputerInfo, while computerInfo reads
 * the live machine. smallFileIcon is tried on the built orvhelper, which should carry an icon, and
 * on several files that should give none.
 */
#include "platform/file_icon.h"
#include "platform/system_info.h"

#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace {

TEST(ComputerInfo, ReadsDistributionAndProcessorFromTheirFiles) {
    platform::ComputerInfo info;
    // NAME, not PRETTY_NAME, becomes productName, and VERSION becomes servicePack. The comment
    // line and the keys the reader does not use are passed over.
    platform::readOsRelease("PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\n"
                            "VERSION_ID=\"12\"\nVERSION=\"12 (bookworm)\"\n# comment\nID=debian\n",
                            info);
    // Only the first processor block counts, so the second block's vendor "Other" must not replace
    // GenuineIntel.
    platform::readCpuInfo("processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Core(TM) i5\n"
                          "flags\t\t: fpu vme lm sse\n\nprocessor\t: 1\nvendor_id\t: Other\n",
                          info);
    EXPECT_EQ(info.productName, "Debian GNU/Linux");
    EXPECT_EQ(info.servicePack, "12 (bookworm)");
    EXPECT_EQ(info.processorName, "Intel(R) Core(TM) i5");
    EXPECT_EQ(info.processorVendor, "GenuineIntel");
    EXPECT_TRUE(info.is64Bit);

    platform::ComputerInfo rolling;
    // Single quotes are stripped like double ones, and with no VERSION line servicePack stays
    // empty.
    platform::readOsRelease("NAME='Arch Linux'\nBUILD_ID=rolling\n", rolling);
    EXPECT_EQ(rolling.productName, "Arch Linux");
    EXPECT_EQ(rolling.servicePack, "");

    // This reads the real machine, so only non-empty names are checked, not their values.
    platform::ComputerInfo here = platform::computerInfo();
    EXPECT_FALSE(here.computerName.empty());
    EXPECT_FALSE(here.productName.empty());
}

class FileIconTest : public orvtest::SandboxTest {};

TEST_F(FileIconTest, ReadsTheCompanionsIconAndNothingFromOtherFiles) {
    // The helper's location comes from ORV_BIN_DIR. Without that variable or without the built
    // file, the test is skipped rather than failed.
    const char* bin = std::getenv("ORV_BIN_DIR");
    std::filesystem::path helper = bin ? std::filesystem::path(bin) / "orvhelper" : std::filesystem::path();
    if (helper.empty() || !std::filesystem::exists(helper))
        GTEST_SKIP() << "orvhelper is not built (build the whole tree)";
    auto icon = platform::smallFileIcon(helper);
    ASSERT_TRUE(icon);
    // An icon directory with two 16x16 images: 8-bit palette and 32-bit colour.
    ASSERT_GE(icon->size(), 6u + 2 * 16);
    // The first six bytes are the icon directory header, and 16-byte entries follow it. Offset 6
    // is therefore the first entry's width, and offsets 6+6 and 6+16+6 hold the bit depth of the
    // first and second entries.
    EXPECT_EQ(icon->substr(0, 6), std::string("\0\0\1\0\2\0", 6));
    EXPECT_EQ(static_cast<unsigned char>((*icon)[6]), 16);
    EXPECT_EQ(static_cast<unsigned char>((*icon)[6 + 6]), 8);
    EXPECT_EQ(static_cast<unsigned char>((*icon)[6 + 16 + 6]), 32);

    // Missing, not ELF, ELF without our section, a truncated ELF, a folder: no icon.
    EXPECT_FALSE(platform::smallFileIcon(sandbox.work() / "missing"));
    EXPECT_FALSE(platform::smallFileIcon(sandbox.writeFile("text", "hello")));
    // The running test binary is an ELF file without the icon section.
    EXPECT_FALSE(platform::smallFileIcon("/proc/self/exe"));
    std::ifstream in(helper, std::ios::binary);
    // The first 200 bytes of the helper keep the start of a valid ELF file but end long before the
    // whole file does.
    std::string head(200, '\0');
    in.read(head.data(), 200);
    EXPECT_FALSE(platform::smallFileIcon(sandbox.writeFile("truncated", head)));
    EXPECT_FALSE(platform::smallFileIcon(sandbox.work()));
}
} // namespace
