/*
 * Tests shortcut reading in two ways. First, a Windows shell link is parsed from bytes the test
 * builds itself. Second, shortcut files of each kind on disk (symlinks, .desktop entries, .url
 * files and .lnk files) are read into a ShortcutInfo with a kind, status, target, arguments and
 * working folder. buildLink turns LinkParts into link bytes, setting a flag bit for each part
 * present and writing the parts in the fixed order a reader expects, so each case changes only
 * where the target is kept. The disk tests replace PATH in SetUp so that program lookup sees the
 * sandbox's bin folder plus an empty and a relative entry, and TearDown restores it.
 */
#include "platform/shortcuts.h"

#include "support/sandbox.h"
#include "support/system.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>

namespace {
namespace fs = std::filesystem;
using Kind = platform::ShortcutInfo::Kind;
using Status = platform::ShortcutInfo::Status;

// ---- a hand-built Windows shell link -------------------------------------------------

void put16(std::string& out, std::uint32_t v) {
    // Little-endian, low byte first: 0x0102 appends 0x02, then 0x01.
    out += char(v & 0xFF), out += char(v >> 8 & 0xFF);
}
void put32(std::string& out, std::uint32_t v) {
    // The low 16 bits go first, which keeps the whole value little-endian.
    put16(out, v & 0xFFFF), put16(out, v >> 16);
}
std::string wide(const std::string& ascii) {
    // Each byte is followed by a zero byte, which is UTF-16LE for ASCII text only.
    std::string out;
    for (char c : ascii)
        out += c, out += '\0';
    return out;
}

struct LinkParts {
    std::string localBase{};                           // LinkInfo with a local base path (ANSI)
    std::string shareName{};                           // LinkInfo with a network share instead
    std::string suffix{};                              // common path suffix
    std::string relative{}, workingDir{}, arguments{}; // string data (stored as UTF-16)
    std::string environmentTarget{};
    // On by default; the relative-path case turns it off so the link has no item list.
    bool idList = true;
};

std::string buildLink(const LinkParts& parts) {
    // Each optional part present adds its own bit to this flag value.
    std::uint32_t flags = 0x80; // IsUnicode
    bool info = !parts.localBase.empty() || !parts.shareName.empty();
    flags |= (parts.idList ? 0x01 : 0) | (info ? 0x02 : 0) | (!parts.relative.empty() ? 0x08 : 0) |
             (!parts.workingDir.empty() ? 0x10 : 0) | (!parts.arguments.empty() ? 0x20 : 0) |
             (!parts.environmentTarget.empty() ? 0x200 : 0);
    std::string out;
    put32(out, 0x4C);
    out += std::string("\x01\x14\x02\x00\x00\x00\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x46", 16);
    put32(out, flags);
    // After the size, the 16-byte id and the flags (4 + 16 + 4 = 24 bytes), zeros pad the header
    // to 0x4C = 76 bytes, so 52 zero bytes are added.
    out += std::string(0x4C - out.size(), '\0');
    if (parts.idList) {
        // The list size, 4, counts the item and the terminator that follow but not this size
        // field.
        put16(out, 4);
        out += std::string("\x02\x00\x00\x00", 4); // one two-byte item, then the terminator
    }
    if (info) {
        std::string body; // everything after the 0x1C-byte header
        // Exactly one of the local and network offsets gets set, and linkFlags (1 or 2) says which
        // one.
        std::uint32_t linkFlags = 0, volumeOff = 0, localOff = 0, netOff = 0;
        if (!parts.localBase.empty()) {
            linkFlags = 1;
            volumeOff = 0x1C;
            // The volume block is 17 bytes: four 32-bit fields plus an empty string. Its first
            // field, 0x11, is that length, and its fourth, 0x10, points at the string.
            put32(body, 0x11), put32(body, 3), put32(body, 0x1234), put32(body, 0x10), body += '\0';
            // After the 17-byte volume block the local path starts at 0x1C + 17 = 45.
            localOff = 0x1C + std::uint32_t(body.size());
            body += parts.localBase + '\0';
        } else {
            linkFlags = 2;
            netOff = 0x1C;
            std::string net;
            // Five 32-bit fields (0x14 = 20 bytes) come first, then the share name and its zero;
            // the third field, 0x14, points at the name right after the fields.
            put32(net, 0x14 + std::uint32_t(parts.shareName.size()) + 1), put32(net, 0), put32(net, 0x14),
                put32(net, 0), put32(net, 0);
            body += net + parts.shareName + '\0';
        }
        // The suffix is always written (empty if none was given), so suffixOff is always set.
        std::uint32_t suffixOff = 0x1C + std::uint32_t(body.size());
        body += parts.suffix + '\0';
        std::string head;
        // Seven 32-bit fields make up the 0x1C = 28-byte header; the first is the size of the
        // whole LinkInfo and the second the size of the header.
        put32(head, 0x1C + std::uint32_t(body.size())), put32(head, 0x1C), put32(head, linkFlags),
            put32(head, volumeOff), put32(head, localOff), put32(head, netOff), put32(head, suffixOff);
        out += head + body;
    }
    for (const std::string* s : {&parts.relative, &parts.workingDir, &parts.arguments})
        if (!s->empty()) put16(out, std::uint32_t(s->size())), out += wide(*s);
    if (!parts.environmentTarget.empty()) {
        std::string block;
        // The first field, 0x314, is the block's own length: 8 bytes for these two fields, 260
        // ANSI bytes and 520 UTF-16 bytes make 788.
        put32(block, 0x314), put32(block, 0xA0000001);
        std::string ansi = parts.environmentTarget;
        // Both copies are padded with zeros to a fixed width, and a longer target is cut to fit.
        ansi.resize(260, '\0');
        std::string uni = wide(parts.environmentTarget);
        uni.resize(520, '\0');
        out += block + ansi + uni;
    }
    put32(out, 0); // terminal block
    return out;
}

TEST(ShellLink, ReadsTheTargetFromEachPlaceALinkCanHoldIt) {
    struct Case {
        const char* what;
        LinkParts parts;
        std::string target, arguments, workingDir;
    };
    // Each case keeps its target in one place only. The byte 0xE9 in the ANSI path must come out
    // as the UTF-8 é of the expected target. A share and its suffix are joined with a backslash.
    const Case cases[] = {
        {"local path", {.localBase = "C:\\test\\a.txt"}, "C:\\test\\a.txt", "", ""},
        {"local path in the ANSI code page",
         {.localBase = "C:\\Caf\xE9\\x.exe", .workingDir = "C:\\Caf", .arguments = "/min \"a b\""},
         "C:\\Caf\u00E9\\x.exe",
         "/min \"a b\"",
         "C:\\Caf"},
        {"network share",
         {.shareName = "\\\\server\\share", .suffix = "dir\\x.exe"},
         "\\\\server\\share\\dir\\x.exe",
         "",
         ""},
        {"relative path only", {.relative = "..\\bin\\x.exe", .idList = false}, "..\\bin\\x.exe", "", ""},
        {"environment block",
         {.environmentTarget = "%windir%\\notepad.exe"},
         "%windir%\\notepad.exe",
         "",
         ""},
        {"no target at all", {}, "", "", ""},
    };
    // Every built link, even the one without any target, must load as a shell link; a missing
    // target just reads as empty.
    for (const Case& c : cases) {
        platform::ShortcutInfo info = platform::parseShellLink(buildLink(c.parts));
        EXPECT_EQ(info.kind, Kind::Lnk) << c.what;
        EXPECT_EQ(info.status, Status::Loaded) << c.what;
        EXPECT_EQ(info.target, c.target) << c.what;
        EXPECT_EQ(info.arguments, c.arguments) << c.what;
        EXPECT_EQ(info.workingDir, c.workingDir) << c.what;
    }
}

TEST(ShellLink, MalformedLinksAreUnreadableNeverACrash) {
    // The link has LinkInfo, a relative path and arguments, so the cuts below fall inside every
    // section.
    std::string good = buildLink({.localBase = "C:\\x.exe", .relative = "x.exe", .arguments = "-a"});
    // Every cut through the header, item list, LinkInfo or strings must be refused.
    std::size_t endOfStrings = good.size() - 4;
    // endOfStrings leaves out the 4-byte terminal block, so every cut from 0 bytes up to the last
    // string byte must be refused; cuts inside the terminal block are not tested.
    for (std::size_t cut = 0; cut < endOfStrings; ++cut)
        EXPECT_EQ(platform::parseShellLink(good.substr(0, cut)).status, Status::Unreadable) << cut;

    std::string wildOffset = good;
    // LinkInfo starts at 0x4C + 6, past the header and the six-byte item list. Its bytes 16 and 17
    // hold the low half of the local path offset, which turns 45 into 0xFFFF = 65535.
    wildOffset[0x4C + 6 + 16] = '\xFF'; // LocalBasePathOffset far past the end
    wildOffset[0x4C + 6 + 17] = '\xFF';
    EXPECT_EQ(platform::parseShellLink(wildOffset).status, Status::Unreadable);

    std::string notALink = good;
    notALink[4] = 'X'; // wrong class id
    EXPECT_EQ(platform::parseShellLink(notALink).status, Status::Unreadable);
    // Empty input is refused as well.
    EXPECT_EQ(platform::parseShellLink("").status, Status::Unreadable);
}

// ---- shortcut files on disk ------------------------------------------------------------

class Shortcuts : public orvtest::SandboxTest {
protected:
    void SetUp() override {
        // PATH is saved before it is replaced; TearDown puts it back, as an empty string if it was
        // not set.
        const char* path = std::getenv("PATH");
        savedPath_ = path ? path : "";
        fs::path bin = sandbox.work() / "bin";
        sandbox.writeFile("bin/myapp", "#!/bin/sh\n");
        // Only myapp gets execute permission; notexec keeps whatever mode writeFile gave it.
        fs::permissions(bin / "myapp", fs::perms::owner_all);
        sandbox.writeFile("bin/notexec", "data");
        // After the sandbox bin folder come an empty entry and a relative one, both of which
        // program lookup must skip.
        orvtest::setEnvironment("PATH", bin.string() + "::relative/bin");
    }
    void TearDown() override { orvtest::setEnvironment("PATH", savedPath_); }
    std::string at(const std::string& name) { return (sandbox.work() / name).string(); }

private:
    std::string savedPath_;
};

TEST_F(Shortcuts, EachKindOnDisk) {
    sandbox.writeFile("target.txt", "x");
    orvtest::makeSymlink(sandbox.work() / "target.txt", sandbox.work() / "absolute-link");
    orvtest::makeSymlink("target.txt", sandbox.work() / "relative-link");
    orvtest::makeSymlink("gone.txt", sandbox.work() / "dangling-link");
    orvtest::makeSymlink("loop", sandbox.work() / "loop");
    // Exec names a program without a path, so the expected target is the PATH match in bin. "%U"
    // is dropped from the arguments, and Path becomes the working folder.
    sandbox.writeFile("app.desktop", "[Desktop Entry]\nType=Application\nExec=myapp --open %U\nPath=/srv\n");
    // Here the quotes come off "/bin/sh", the doubled backslashes inside the quoted argument
    // become single ones, "100%%" becomes "100%" and "%f" is dropped.
    sandbox.writeFile("quoted.desktop",
                      "[Desktop Entry]\nExec=\"/bin/sh\" -c \"echo \\\\\"hi\\\\\"\" 100%% %f\n");
    // A program found nowhere on PATH is Broken but keeps its name as the target, and "%F" is
    // dropped.
    sandbox.writeFile("missing.desktop", "[Desktop Entry]\nExec=not-installed-anywhere %F\n");
    // notexec is on PATH but not executable, so this entry is Broken too.
    sandbox.writeFile("notexec.desktop", "[Desktop Entry]\nExec=notexec\n");
    // An entry with no Exec line reads as Unreadable.
    sandbox.writeFile("noexec.desktop", "[Desktop Entry]\nName=Nothing\n");
    // A Type=Link entry takes its URL as the target.
    sandbox.writeFile("link.desktop", "[Desktop Entry]\nType=Link\nURL=https://example.org/\n");
    // Extensions match in any letter case, as "site.URL" and "app.LNK" show.
    sandbox.writeFile("site.URL", "[InternetShortcut]\r\nURL=https://example.org/a?b=c\r\n");
    // The byte 0xE9 must come out as the UTF-8 é of the expected target.
    sandbox.writeFile("ansi.url", "[InternetShortcut]\r\nURL=file:///C:/caf\xE9\r\n");
    // A .url file without a URL line is Unreadable.
    sandbox.writeFile("empty.url", "[InternetShortcut]\r\nIconIndex=0\r\n");
    sandbox.writeFile("app.LNK", buildLink({.localBase = "C:\\Program Files\\App\\app.exe"}));
    // A .lnk file that does not parse still has kind Lnk, but is Unreadable.
    sandbox.writeFile("junk.lnk", "not a link at all");
    sandbox.writeFile("plain.txt", "x");
    // A folder named like a link, a plain file and a missing path all count as NotShortcut.
    fs::create_directories(sandbox.work() / "folder.lnk");

    struct Case {
        std::string name;
        Kind kind;
        Status status;
        std::string target, arguments;
    };
    // Symlink targets are expected as absolute paths under work, whether the link was written
    // absolute or relative. A dangling link keeps the path it points at, and a loop names itself.
    const std::string work = sandbox.work().string();
    const Case cases[] = {
        {"absolute-link", Kind::Symlink, Status::Loaded, work + "/target.txt", ""},
        {"relative-link", Kind::Symlink, Status::Loaded, work + "/target.txt", ""},
        {"dangling-link", Kind::Symlink, Status::Broken, work + "/gone.txt", ""},
        {"loop", Kind::Symlink, Status::Broken, work + "/loop", ""},
        {"app.desktop", Kind::Desktop, Status::Loaded, work + "/bin/myapp", "--open"},
        {"quoted.desktop", Kind::Desktop, Status::Loaded, "/bin/sh", "-c \"echo \\\"hi\\\"\" 100%"},
        {"missing.desktop", Kind::Desktop, Status::Broken, "not-installed-anywhere", ""},
        {"notexec.desktop", Kind::Desktop, Status::Broken, "notexec", ""},
        {"noexec.desktop", Kind::Desktop, Status::Unreadable, "", ""},
        {"link.desktop", Kind::Desktop, Status::Loaded, "https://example.org/", ""},
        {"site.URL", Kind::Url, Status::Loaded, "https://example.org/a?b=c", ""},
        {"ansi.url", Kind::Url, Status::Loaded, "file:///C:/caf\u00E9", ""},
        {"empty.url", Kind::Url, Status::Unreadable, "", ""},
        {"app.LNK", Kind::Lnk, Status::Loaded, "C:\\Program Files\\App\\app.exe", ""},
        {"junk.lnk", Kind::Lnk, Status::Unreadable, "", ""},
        {"plain.txt", Kind::None, Status::NotShortcut, "", ""},
        {"folder.lnk", Kind::None, Status::NotShortcut, "", ""},
        {"does-not-exist.lnk", Kind::None, Status::NotShortcut, "", ""},
    };
    for (const Case& c : cases) {
        platform::ShortcutInfo info = platform::readShortcut(at(c.name));
        EXPECT_EQ(info.kind, c.kind) << c.name;
        EXPECT_EQ(info.status, c.status) << c.name;
        EXPECT_EQ(info.target, c.target) << c.name;
        EXPECT_EQ(info.arguments, c.arguments) << c.name;
    }
    EXPECT_EQ(platform::readShortcut(at("app.desktop")).workingDir, "/srv");
}

TEST_F(Shortcuts, ProgramsAreFoundOnlyInAbsolutePathFolders) {
    // A bare name is found only in a PATH folder where it is executable; an absolute path comes
    // back as given.
    EXPECT_EQ(platform::findProgram("myapp"), at("bin/myapp"));
    EXPECT_EQ(platform::findProgram("notexec"), "");
    EXPECT_EQ(platform::findProgram(at("bin/myapp")), at("bin/myapp"));
    // "::relative/bin" in PATH: neither the current folder nor a relative one is searched.
    fs::path cwd = fs::current_path();
    // From the work folder, both the empty PATH entry and "relative/bin" lead to an executable
    // relprog, so the result stays empty only because such entries are skipped.
    fs::current_path(sandbox.work());
    for (const char* planted : {"relprog", "relative/bin/relprog"}) {
        sandbox.writeFile(planted, "#!/bin/sh\n");
        fs::permissions(sandbox.work() / planted, fs::perms::owner_all);
    }
    EXPECT_EQ(platform::findProgram("relprog"), "");
    // The checks above are EXPECTs, not ASSERTs, so this line always runs and puts back the
    // earlier working folder.
    fs::current_path(cwd);
}

} // namespace
