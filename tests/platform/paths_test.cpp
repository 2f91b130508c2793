/*
 * Checks the path helpers on plain strings, UTF-8 validation, how known folders follow the
 * environment the sandbox sets, and folder creation. Path cases are written with "/" and turned
 * into the system separator, so the same expectations hold on every system. On Windows, extra
 * cases check that a drive root stays whole and that "/" also separates.
 */
#include "platform/known_folders.h"
#include "platform/paths.h"

#include "support/sandbox.h"
#include "support/system.h"

#include <algorithm>
#include <cstdlib>
#include <string>

using KnownFolders = orvtest::SandboxTest;

using namespace platform;

// Written with "/" and checked with the system's own separator.
TEST(Paths, Pieces) {
    // Replaces each "/" with separator(): on POSIX the text is unchanged, and on Windows "/a/b/"
    // becomes "\a\b\".
    auto n = [](std::string path) {
        std::replace(path.begin(), path.end(), '/', separator());
        return path;
    };
    EXPECT_EQ(fileNamePart(n("/a/b/c.txt")), "c.txt");
    EXPECT_EQ(fileNamePart("c.txt"), "c.txt");
    // A path ending in a separator has an empty file name.
    EXPECT_EQ(fileNamePart(n("/a/b/")), "");
    // folderPart keeps the trailing separator, and a bare name has no folder part.
    EXPECT_EQ(folderPart(n("/a/b/c.txt")), n("/a/b/"));
    EXPECT_EQ(folderPart("c.txt"), "");
    // A dot in a folder name is not an extension, and only the last dot counts: "c.tar.gz" gives
    // ".gz".
    EXPECT_EQ(extensionPart(n("/a.b/c")), "");
    EXPECT_EQ(extensionPart(n("/a/c.tar.gz")), ".gz");
    // Joining "/a/" and "/b" keeps a single separator between the parts.
    EXPECT_EQ(joinPath(n("/a/"), n("/b")), n("/a/b"));
    EXPECT_EQ(joinPath(n("/"), "b"), n("/b"));
    // Every trailing separator is removed, but a root made of just a separator stays as it is.
    EXPECT_EQ(withoutTrailingSeparator(n("/a//")), n("/a"));
    EXPECT_EQ(withoutTrailingSeparator(n("/")), n("/"));
    EXPECT_EQ(withTrailingSeparator(n("/a")), n("/a/"));
    if (separator() == '\\') { // Windows: a drive's root stays whole, and "/" separates too
        EXPECT_EQ(withoutTrailingSeparator("C:\\"), "C:\\");
        EXPECT_EQ(fileNamePart("C:\\a/b.txt"), "b.txt");
        EXPECT_EQ(joinPath("C:\\a/", "b"), "C:\\a/b");
    }
}

// Valid rows are sequences of one to four bytes; each invalid row breaks the encoding a different
// way, for example "\xC3" and "\xE2\x82" are the valid rows above cut short.
TEST(Paths, Utf8Validation) {
    struct Case {
        const char* text;
        bool valid;
    } cases[] = {
        {"plain", true},         {"caf\xC3\xA9", true},
        {"\xE2\x82\xAC", true},  {"\xF0\x9F\x98\x80", true},
        {"caf\xE9", false},      {"\xC3", false},
        {"\xC0\xAF", false},     {"\xED\xA0\x80", false},
        {"\xE0\x80\xAF", false}, {"\xF4\x90\x80\x80", false},
        {"\xE2\x82", false},     {"\xFF", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isValidUtf8(c.text), c.valid) << c.text;
}

TEST_F(KnownFolders, KnownFoldersFollowTheEnvironment) {
    // With the sandbox's variables set, each folder comes from its sandbox location; on this
    // system the system drive is "/".
    EXPECT_EQ(knownFolder(KnownFolder::DataRoot), sandbox.dataRoot());
    EXPECT_EQ(knownFolder(KnownFolder::Profile), sandbox.home());
    EXPECT_EQ(knownFolder(KnownFolder::UserStartup), sandbox.home() / ".config/autostart");
    EXPECT_EQ(knownFolder(KnownFolder::RegistryStore), sandbox.registryDir());
    EXPECT_EQ(knownFolder(KnownFolder::SystemDrive), "/");

    // Without ORV_DATA_ROOT the data root is the XDG data folder; a relative XDG value is ignored.
    orvtest::unsetEnvironment("ORV_DATA_ROOT");
    // Without ORV_DATA_ROOT the data root falls back to .local/share in the home folder, and it
    // stays there when XDG_DATA_HOME holds a relative path.
    EXPECT_EQ(knownFolder(KnownFolder::DataRoot), sandbox.home() / ".local/share");
    orvtest::setEnvironment("XDG_DATA_HOME", "relative/path");
    EXPECT_EQ(knownFolder(KnownFolder::DataRoot), sandbox.home() / ".local/share");
    // Without ORV_REGISTRY_DIR the registry store lies under .config in the home folder.
    orvtest::unsetEnvironment("ORV_REGISTRY_DIR");
    EXPECT_EQ(knownFolder(KnownFolder::RegistryStore), sandbox.home() / ".config/verlane");
}

TEST_F(KnownFolders, EnsureFolderCreatesParents) {
    auto deep = sandbox.work() / "a/b/c";
    EXPECT_TRUE(ensureFolder(deep));
    EXPECT_TRUE(std::filesystem::is_directory(deep));
    sandbox.writeFile("file", "x");
    // A path that runs through an existing file cannot be created, and ensureFolder reports this
    // as false.
    EXPECT_FALSE(ensureFolder(sandbox.work() / "file" / "sub"));
}
