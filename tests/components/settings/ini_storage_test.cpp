/*
 * Checks IniStorage against files made in the sandbox. Typed reads fall back to their defaults on
 * values they cannot parse and on missing keys. Strings and lists come back unchanged after save()
 * and a fresh load(), and loading a damaged or unreadable file leaves it untouched. Each test
 * builds an IniStorage on a path and calls load() before reading, while save() reports failure
 * through platform::Status.
 */
#include "components/settings/ini_storage.h"

#include "support/sandbox.h"

#include <sys/stat.h>

using IniStorageTest = orvtest::SandboxTest;

using settings::IniStorage;

// i2's trailing letters and i3's empty value both give the default 7. l.Count says 2 but only
// l.Item0 exists, so the list is just x.
TEST_F(IniStorageTest, TypedReadsFallBackToDefaults) {
    auto file = sandbox.writeFile(
        "s.ini", "[S]\nb1=yes\nb2=N\nb3=maybe\ni1=42\ni2=12abc\ni3=\nl.Count=2\nl.Item0=x\n");
    IniStorage st(file);
    ASSERT_EQ(st.load(), IniStorage::LoadStatus::Loaded);
    EXPECT_TRUE(st.readBool("S", "b1", false));
    EXPECT_FALSE(st.readBool("S", "b2", true));
    EXPECT_TRUE(st.readBool("S", "b3", true));
    EXPECT_FALSE(st.readBool("S", "missing", false));
    EXPECT_EQ(st.readInt("S", "i1", 0), 42);
    EXPECT_EQ(st.readInt("S", "i2", 7), 7);
    EXPECT_EQ(st.readInt("S", "i3", 7), 7);
    EXPECT_EQ(st.readList("S", "l"), (std::vector<std::string>{"x"})); // a missing item is skipped
    EXPECT_EQ(st.readList("S", "none", {"d"}), (std::vector<std::string>{"d"}));
}

TEST_F(IniStorageTest, ValuesSurviveASaveAndLoad) {
    // The folder does not exist yet, so load() reports Missing and save() has to create new/folder
    // itself.
    auto file = sandbox.work() / "new/folder/s.ini";
    IniStorage st(file);
    EXPECT_EQ(st.load(), IniStorage::LoadStatus::Missing);
    // Leading and trailing spaces, quotes, a newline, a backslash, a byte that is not UTF-8, an
    // empty item, '=' and ';' must each come back byte for byte.
    const std::vector<std::string> tricky = {
        " lead", "trail ", "\"quoted\"", "two\nlines", "back\\slash", "caf\xE9 not utf-8", "", "a=b;c"};
    st.writeList("S", "list", tricky);
    st.writeString("S", "plain", "C:\\path\\");
    platform::Status saved = st.save();
    ASSERT_TRUE(saved) << saved.failure().message;
    IniStorage again(file);
    ASSERT_EQ(again.load(), IniStorage::LoadStatus::Loaded);
    EXPECT_EQ(again.readList("S", "list"), tricky);
    EXPECT_EQ(again.readString("S", "plain", ""), "C:\\path\\");
    // Shrinking a list removes the items it no longer has.
    again.writeList("S", "list", {"one"});
    // The list had eight items, so Item1 would still be there if shrinking only rewrote Count and
    // Item0.
    EXPECT_FALSE(again.hasKey("S", "list.Item1"));
}

TEST_F(IniStorageTest, DamagedOrUnreadableFileIsNotTouchedByLoading) {
    // Ten bytes including a NUL, so the length is given explicitly; the string constructor would
    // otherwise stop at the first byte.
    std::string garbage("\x00\xff[[[=\n\x01\x02", 10);
    auto file = sandbox.writeFile("s.ini", garbage);
    IniStorage st(file);
    st.load();
    // Whatever load() returned, a key it could not find gives the default, and the file's bytes
    // are not rewritten.
    EXPECT_TRUE(st.readBool("S", "k", true));
    EXPECT_EQ(orvtest::readFile(file), garbage);

    // Root can read a mode-0 file, so the unreadable case runs only for other users; the mode is
    // put back to 0600 afterwards.
    if (geteuid() != 0) {
        chmod(file.c_str(), 0);
        IniStorage locked(file);
        EXPECT_EQ(locked.load(), IniStorage::LoadStatus::Unreadable);
        EXPECT_EQ(locked.readInt("S", "k", 5), 5);
        chmod(file.c_str(), 0600);
    }
}

// A folder that cannot be made (a file stands where it should be) is named in the failure.
TEST_F(IniStorageTest, ASaveThatCannotMakeItsFolderSaysWhy) {
    auto blocker = sandbox.writeFile("blocker", "x");
    IniStorage st(blocker / "s.ini");
    st.writeString("S", "k", "v");
    platform::Status saved = st.save();
    ASSERT_FALSE(saved);
    // The failure message must contain the blocking file's path, and that file must keep its one
    // byte of content.
    EXPECT_NE(saved.failure().message.find(blocker.string()), std::string::npos) << saved.failure().message;
    EXPECT_EQ(orvtest::readFile(blocker), "x");
}
