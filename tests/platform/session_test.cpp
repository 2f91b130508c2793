/*
 * Checks boot markers: named flags kept as files in a runtime folder until they are removed,
 * matched regardless of case. A marker counts only while its file still holds what setBootMarker
 * wrote. Names containing path separators stay inside the marker folder. Without XDG_RUNTIME_DIR,
 * markers go to a private folder under the temporary folder instead.
 */
#include "platform/session.h"

#include "support/sandbox.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace {
namespace fs = std::filesystem;

using BootMarker = orvtest::SandboxTest;

TEST_F(BootMarker, LivesUntilRemovedAndIgnoresCase) {
    EXPECT_FALSE(platform::bootMarkerExists("Brastel Technologies Inc"));
    ASSERT_TRUE(platform::setBootMarker("Brastel Technologies Inc"));
    EXPECT_TRUE(platform::bootMarkerExists("Brastel Technologies Inc"));
    EXPECT_TRUE(platform::bootMarkerExists("BRASTEL technologies inc"));
    // Only the whole name matches; a leading part of it does not.
    EXPECT_FALSE(platform::bootMarkerExists("Brastel"));
    EXPECT_TRUE(platform::removeBootMarker("brastel technologies inc"));
    EXPECT_FALSE(platform::bootMarkerExists("Brastel Technologies Inc"));
}

TEST_F(BootMarker, NamesCannotEscapeTheMarkerFolder) {
    // A name with "../" and "/" still works as a marker, yet no "escape" folder may appear beside
    // the sandbox's marker folder.
    ASSERT_TRUE(platform::setBootMarker("../../escape/attempt"));
    EXPECT_TRUE(platform::bootMarkerExists("../../escape/attempt"));
    EXPECT_FALSE(fs::exists(sandbox.root() / "escape"));
    for (const auto& entry : fs::directory_iterator(sandbox.root() / "run/verlane"))
        EXPECT_EQ(entry.path().filename().string().find('/'), std::string::npos);
}

TEST_F(BootMarker, AMarkerFromAnEarlierBootCountsAsAbsent) {
    ASSERT_TRUE(platform::setBootMarker("atom"));
    fs::path file;
    for (const auto& entry : fs::directory_iterator(sandbox.root() / "run/verlane"))
        file = entry.path();
    ASSERT_FALSE(file.empty());
    // Replaces whatever setBootMarker wrote with other text; exists must then answer false, so the
    // check reads the file's content and not only whether it exists.
    std::ofstream(file, std::ios::trunc) << "00000000-0000-0000-0000-000000000000";
    EXPECT_FALSE(platform::bootMarkerExists("atom"));
}

TEST_F(BootMarker, WithoutARuntimeFolderUsesAPrivateTempFolder) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string saved = runtime ? runtime : "";
    // With the variable removed, the marker must land in a folder under the sandbox's tmp folder.
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_TRUE(platform::setBootMarker("atom"));
    EXPECT_TRUE(platform::bootMarkerExists("atom"));
    // The variable is restored before the checks below, so a failing ASSERT cannot leave it unset
    // for the remaining tests.
    setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);

    bool found = false;
    for (const auto& entry : fs::directory_iterator(sandbox.root() / "tmp")) {
        struct stat st {};
        // lstat rather than stat, so a symlink pointing at a folder is not taken for the folder
        // itself; the folder's mode must be exactly 0700.
        ASSERT_EQ(lstat(entry.path().c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        found = true;
    }
    EXPECT_TRUE(found);
    EXPECT_FALSE(platform::bootMarkerExists("atom")) << "the runtime folder is a different store";
}

} // namespace
