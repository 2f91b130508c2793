// Names beyond ASCII (accents, CJK, an emoji outside the 16-bit range) go from the
// suite's UTF-8 to the disk and back unchanged, through every step a tool takes.
#include "platform/item_action.h"
#include "platform/paths.h"
#include "platform/walker.h"
#include "support/sandbox.h"

#include <filesystem>

#include <gtest/gtest.h>

namespace {
namespace fs = std::filesystem;

const char8_t kName[] = u8"caf\u00e9 \u65e5\u672c \U0001F600.txt";

std::string utf8(const char8_t* text) {
    return reinterpret_cast<const char*>(text);
}

class Utf8NamesTest : public orvtest::SandboxTest {};

TEST_F(Utf8NamesTest, PathsConvertWithoutLoss) {
    const std::string name = utf8(kName);
    EXPECT_EQ(platform::pathFromUtf8(name), fs::path(kName));
    EXPECT_EQ(platform::utf8Of(fs::path(kName)), name);
    EXPECT_EQ(platform::utf8Of(platform::pathFromUtf8(name)), name);
}

TEST_F(Utf8NamesTest, AFileIsWrittenWalkedFoundAndRemovedUnderItsOwnName) {
    const std::string name = utf8(kName);
    const std::string root = platform::utf8Of(sandbox.work());
    const std::string path = platform::joinPath(platform::joinPath(root, name), name);
    fs::create_directories(sandbox.work() / kName);
    ASSERT_TRUE(platform::writeNamedFile(path, "bytes"));

    // On disk, as the system's own listing (the wide API on Windows) names it.
    std::vector<fs::path> listed;
    for (const auto& entry : fs::directory_iterator(sandbox.work() / kName))
        listed.push_back(entry.path().filename());
    ASSERT_EQ(listed, std::vector<fs::path>{fs::path(kName)});

    std::vector<std::string> found;
    platform::FileDetails details;
    platform::walk(root, {}, [&](const platform::WalkEntry& entry) {
        if (entry.visit == platform::WalkVisit::Entry && entry.kind == platform::FileKind::Regular) {
            found.push_back(*entry.path);
            details = *entry.details;
        }
        return platform::WalkAction::Continue;
    });
    ASSERT_EQ(found, std::vector<std::string>{path});

    auto scanned = platform::recordRoot(root, false);
    ASSERT_TRUE(scanned) << scanned.failure().message;
    platform::ItemIdentity item;
    ASSERT_TRUE(
        platform::recordItem(std::make_shared<const platform::ScanRoot>(*scanned), path, details, item));
    auto verified = platform::VerifiedItem::open(item);
    ASSERT_TRUE(verified) << verified.failure().message;
    ASSERT_TRUE(verified->remove());
    EXPECT_FALSE(fs::exists(sandbox.work() / kName / kName));
}

} // namespace
