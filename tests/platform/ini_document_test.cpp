#include "platform/atomic_file.h"
#include "platform/ini_document.h"

#include "support/sandbox.h"

#include <sys/stat.h>

using AtomicFileTest = orvtest::SandboxTest;

using platform::IniDocument;

TEST(IniDocument, KeepsCommentsUnknownLinesAndOrder) {
    const std::string text =
        "; top comment\n[General]\nA=1\n# note\n  b = two words  \ngarbage line\n\n[Other]\nx=\n";
    IniDocument doc = IniDocument::parse(text);
    EXPECT_EQ(doc.serialize(), text);
    EXPECT_EQ(doc.value("general", "a"), "1");
    EXPECT_EQ(doc.value("General", "B"), "two words");
    EXPECT_EQ(doc.value("Other", "x"), "");
    EXPECT_FALSE(doc.value("Other", "y"));
    EXPECT_EQ(doc.sections(), (std::vector<std::string>{"General", "Other"}));

    doc.setValue("General", "A", "3");
    doc.setValue("General", "new", "v");
    doc.setValue("Fresh", "k", "line1\nline2=evil");
    doc.removeKey("Other", "x");
    doc.setValue("Odd]Name", "k", "1");
    doc.setValue("Odd]Name", "k", "2");
    EXPECT_EQ(doc.sections().size(), 4u);
    IniDocument again = IniDocument::parse(doc.serialize());
    EXPECT_EQ(again.value("General", "A"), "3");
    EXPECT_EQ(again.value("General", "new"), "v");
    EXPECT_EQ(again.value("Fresh", "k"), "line1 line2=evil"); // a value can never inject a key
    EXPECT_FALSE(again.value("Fresh", "line2"));
    EXPECT_EQ(again.keys("Other").size(), 0u);
    EXPECT_NE(doc.serialize().find("garbage line\n"), std::string::npos);
    // The new key sits before the blank line that ends its section.
    EXPECT_NE(doc.serialize().find("new=v\n\n[Other]"), std::string::npos);
}

TEST(IniDocument, CrLfBomAndOddInput) {
    IniDocument doc = IniDocument::parse("\xEF\xBB\xBF[S]\r\nk=v\r\n");
    EXPECT_EQ(doc.value("S", "k"), "v");
    EXPECT_EQ(doc.serialize(), "\xEF\xBB\xBF[S]\r\nk=v\r\n");
    for (std::string odd : {std::string("\0\0[\0]=\n", 7), std::string("[unclosed\n=novalue\n[]\n"),
                            std::string(1000, '['), std::string("\xEF\xBB\xBF\xEF\xBB\xBF[]\nk=1\n")}) {
        IniDocument d = IniDocument::parse(odd);
        EXPECT_EQ(IniDocument::parse(d.serialize()).serialize(), d.serialize());
    }
}

TEST_F(AtomicFileTest, AtomicWriteReplacesWholeFileAndKeepsMode) {
    auto path = sandbox.writeFile("f.cfg", "old contents that are longer");
    chmod(path.c_str(), 0600);
    std::error_code ec;
    ASSERT_TRUE(platform::writeFileAtomically(path, "new", ec)) << ec.message();
    EXPECT_EQ(orvtest::readFile(path), "new");
    struct stat st {};
    stat(path.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // No temporary file is left behind, also when the writer is abandoned.
    {
        platform::AtomicFile file(path);
        ASSERT_TRUE(file.open(ec));
        file.write("partial", ec);
    }
    EXPECT_EQ(orvtest::readFile(path), "new");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(sandbox.work()), {}), 1);
    // A missing folder is an error, not a crash.
    EXPECT_FALSE(platform::writeFileAtomically(sandbox.work() / "no/such/f", "x", ec));
    std::string out;
    EXPECT_FALSE(platform::readWholeFile(sandbox.work(), out, ec));
}
