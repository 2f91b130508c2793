/*
 * Checks that IniDocument reproduces its input byte for byte, with comments, stray lines, blank
 * lines, CRLF endings and a leading UTF-8 BOM intact. It finds sections and keys regardless of
 * letter case and escapes keys and values so that serializing and parsing again returns them
 * unchanged. It must also read files written before key escaping as they were. The AtomicFile
 * tests check that writeFileAtomically replaces a file whole, keeps its mode and owner, writes to
 * the real file behind a chain of symlinks and leaves no temporary file behind, even when an
 * AtomicFile is abandoned.
 */
#include "platform/atomic_file.h"
#include "platform/ini_document.h"

#include "support/sandbox.h"

#include <sys/stat.h>
#include <unistd.h>

using AtomicFileTest = orvtest::SandboxTest;

using platform::IniDocument;

TEST(IniDocument, KeepsCommentsUnknownLinesAndOrder) {
    // The text mixes a leading comment, a "#" comment, a padded key and value, a line with no "=",
    // a blank line and an empty value.
    const std::string text =
        "; top comment\n[General]\nA=1\n# note\n  b = two words  \ngarbage line\n\n[Other]\nx=\n";
    IniDocument doc = IniDocument::parse(text);
    // An unchanged document serializes to exactly the text it was parsed from, padding included.
    EXPECT_EQ(doc.serialize(), text);
    // Lookup ignores case: "general"/"a" finds A in [General].
    EXPECT_EQ(doc.value("general", "a"), "1");
    // Padding around the key and the value is trimmed for lookup, though it stays in the text.
    EXPECT_EQ(doc.value("General", "B"), "two words");
    EXPECT_EQ(doc.value("Other", "x"), "");
    // A key that is absent reads as false, unlike the present but empty x, which reads as "".
    EXPECT_FALSE(doc.value("Other", "y"));
    EXPECT_EQ(doc.sections(), (std::vector<std::string>{"General", "Other"}));

    doc.setValue("General", "A", "3");
    doc.setValue("General", "new", "v");
    doc.setValue("Fresh", "k", "line1\nline2=evil");
    doc.removeKey("Other", "x");
    doc.setValue("Odd]Name", "k", "1");
    doc.setValue("Odd]Name", "k", "2");
    // The four sections are General, Other, Fresh and Odd]Name. Other still counts with its only
    // key removed, and setting Odd]Name twice adds it once.
    EXPECT_EQ(doc.sections().size(), 4u);
    IniDocument again = IniDocument::parse(doc.serialize());
    EXPECT_EQ(again.value("General", "A"), "3");
    EXPECT_EQ(again.value("General", "new"), "v");
    EXPECT_EQ(again.value("Odd]Name", "k"), "2");             // found under the name it is stored as
    EXPECT_EQ(again.value("Fresh", "k"), "line1 line2=evil"); // a value can never inject a key
    EXPECT_FALSE(again.value("Fresh", "line2"));
    EXPECT_EQ(again.keys("Other").size(), 0u);
    // Lines the parser did not understand survive edits elsewhere in the document.
    EXPECT_NE(doc.serialize().find("garbage line\n"), std::string::npos);
    // The new key sits before the blank line that ends its section.
    EXPECT_NE(doc.serialize().find("new=v\n\n[Other]"), std::string::npos);
}

TEST(IniDocument, CrLfBomAndOddInput) {
    // Starts with a UTF-8 byte order mark and uses CRLF line ends; both must come back unchanged.
    IniDocument doc = IniDocument::parse("\xEF\xBB\xBF[S]\r\nk=v\r\n");
    EXPECT_EQ(doc.value("S", "k"), "v");
    EXPECT_EQ(doc.serialize(), "\xEF\xBB\xBF[S]\r\nk=v\r\n");
    // Embedded NULs, an unclosed header, a line with no key, 1000 open brackets and a doubled BOM.
    for (std::string odd : {std::string("\0\0[\0]=\n", 7), std::string("[unclosed\n=novalue\n[]\n"),
                            std::string(1000, '['), std::string("\xEF\xBB\xBF\xEF\xBB\xBF[]\nk=1\n")}) {
        IniDocument d = IniDocument::parse(odd);
        // Such input need not come back as written, but one parse must reach a form that further
        // round trips leave unchanged.
        EXPECT_EQ(IniDocument::parse(d.serialize()).serialize(), d.serialize());
    }
}

// Startup profile keys are captions: every one must come back as it was written.
TEST(IniDocument, KeysRoundTripWhateverTheyHold) {
    // Each key holds something a plain key=value line could not carry: "=", outer whitespace,
    // brackets, comment marks, "%", a newline or non-ASCII bytes.
    const std::string keys[] = {"a=b",     " lead", "trail\t",     "[bracket",  ";semi", "#hash",
                                "50% off", "%3D",   "line\nbreak", "plain key", "=",     "\xC3\xA9t\xC3\xA9"};
    IniDocument doc;
    for (std::size_t i = 0; i < std::size(keys); ++i)
        doc.setValue("Profile", keys[i], std::to_string(i));
    IniDocument again = IniDocument::parse(doc.serialize());
    std::vector<std::string> expected(std::begin(keys), std::end(keys));
    // The keys come back in insertion order and exactly as given.
    EXPECT_EQ(again.keys("Profile"), expected);
    for (std::size_t i = 0; i < std::size(keys); ++i)
        EXPECT_EQ(again.value("Profile", keys[i]), std::to_string(i)) << keys[i];
    // Neither escaping nor trimming may turn one key into another: a_b and lead were never set.
    EXPECT_FALSE(again.value("Profile", "a_b"));
    EXPECT_FALSE(again.value("Profile", "lead"));
    // removeKey takes the key as it was given, not its written form.
    EXPECT_TRUE(again.removeKey("Profile", "a=b"));
    EXPECT_FALSE(again.value("Profile", "a=b"));

    // Files written before keys were escaped read as they did, "%" and all.
    IniDocument old = IniDocument::parse("[P]\n50% off=1\na_b=2\n100%AB=3\n");
    EXPECT_EQ(old.value("P", "50% off"), "1");
    EXPECT_EQ(old.value("P", "a_b"), "2");
    EXPECT_EQ(old.keys("P"), (std::vector<std::string>{"50% off", "a_b", "100%AB"}));
    old.setValue("P", "50% off", "9");
    // Setting a legacy key rewrites only its value and leaves the other lines byte for byte as
    // they were.
    EXPECT_EQ(old.serialize(), "[P]\n50% off=9\na_b=2\n100%AB=3\n");
}

TEST_F(AtomicFileTest, AtomicWriteReplacesWholeFileAndKeepsMode) {
    auto path = sandbox.writeFile("f.cfg", "old contents that are longer");
    // A mode other than the default shows that the rewrite kept it.
    chmod(path.c_str(), 0600);
    // The new contents are shorter than the old, so a leftover tail would show if the file were
    // only overwritten in place.
    platform::Status written = platform::writeFileAtomically(path, "new");
    ASSERT_TRUE(written) << written.failure().message;
    EXPECT_EQ(orvtest::readFile(path), "new");
    struct stat st {};
    stat(path.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // No temporary file is left behind, also when the writer is abandoned.
    {
        // An AtomicFile that is opened and written but destroyed without finishing must leave the
        // target as it was.
        platform::AtomicFile file(path);
        ASSERT_TRUE(file.open());
        (void)file.write("partial");
    }
    EXPECT_EQ(orvtest::readFile(path), "new");
    // The work folder holds only f.cfg, so no temporary file remains.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(sandbox.work()), {}), 1);
    // A missing folder is an error, not a crash.
    EXPECT_FALSE(platform::writeFileAtomically(sandbox.work() / "no/such/f", "x"));
    // readWholeFile on a folder fails instead of returning contents.
    EXPECT_FALSE(platform::readWholeFile(sandbox.work()));
}

TEST_F(AtomicFileTest, AtomicWriteGoesThroughSymlinksAndKeepsTheOwner) {
    namespace fs = std::filesystem;
    auto real = sandbox.writeFile("real/settings.cfg", "old");
    chmod(real.c_str(), 0640);
    fs::create_directory(sandbox.work() / "links");
    // first holds a relative target that resolves from the links folder to real/settings.cfg, and
    // second points at first, making a two-step chain.
    fs::create_symlink("../real/settings.cfg", sandbox.work() / "links/first");
    fs::create_symlink(sandbox.work() / "links/first", sandbox.work() / "links/second");
    // Root may give the file away; the rewrite must keep it where it was.
    bool chowned = geteuid() == 0 && chown(real.c_str(), 65534, 65534) == 0;

    // Writing through the outer link must land in real/settings.cfg while both links stay links.
    ASSERT_TRUE(platform::writeFileAtomically(sandbox.work() / "links/second", "new"));
    EXPECT_TRUE(fs::is_symlink(sandbox.work() / "links/second"));
    EXPECT_TRUE(fs::is_symlink(sandbox.work() / "links/first"));
    EXPECT_EQ(orvtest::readFile(real), "new");
    struct stat st {};
    ASSERT_EQ(stat(real.c_str(), &st), 0);
    // The real file keeps mode 0640 after the rewrite.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // Ownership is checked only when the test ran as root and the chown to 65534 succeeded.
    if (chowned) {
        EXPECT_EQ(st.st_uid, 65534u);
        EXPECT_EQ(st.st_gid, 65534u);
    }
    // The real folder still holds one entry, so no temporary file remains beside the target.
    EXPECT_EQ(std::distance(fs::directory_iterator(sandbox.work() / "real"), {}), 1);

    // A dangling link gets its target made.
    fs::create_symlink("made.cfg", sandbox.work() / "links/dangling");
    // The dangling link's relative target "made.cfg" resolves in the links folder, and that file
    // is created there with the new contents.
    ASSERT_TRUE(platform::writeFileAtomically(sandbox.work() / "links/dangling", "fresh"));
    EXPECT_TRUE(fs::is_symlink(sandbox.work() / "links/dangling"));
    EXPECT_EQ(orvtest::readFile(sandbox.work() / "links/made.cfg"), "fresh");
}
