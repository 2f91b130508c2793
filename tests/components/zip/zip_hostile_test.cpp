// Archives built to cost memory or disk out of all proportion to their size:
// overlapping entries, huge declared directories, impossible part numbers.
#include "zip_support.h"

#include <atomic>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace ziptest;

namespace {

// Each test writes hostile.zip in the work folder. build() requires python3 through
// ORV_REQUIRE_TOOL and runs a Python body that writes the archive to path.
class ZipHostileTest : public orvtest::SandboxTest {
protected:
    void SetUp() override {
        fs::create_directories(sandbox.work());
        archive = sandbox.work() / "hostile.zip";
    }
    // Builds the archive with a Python body that has `struct`, `zipfile`, `io` and `path`.
    void build(const std::string& body) {
        ORV_REQUIRE_TOOL("python3");
        std::string out;
        // The prefix imports the modules and binds path from the first script argument, so bodies
        // only need to write to path. A nonzero exit fails the test and shows the script's output.
        ASSERT_EQ(python("import struct, zipfile, io, sys\npath = sys.argv[1]\n" + body, archive, &out), 0)
            << out;
    }
    fs::path archive;
};

// One real entry, then `copies` central records naming other files but pointing at its data.
const char* kSharedRecords = R"(
buf = io.BytesIO()
with zipfile.ZipFile(buf, 'w', zipfile.ZIP_STORED) as z:
    z.writestr('one.bin', b'x' * 65536)
data = buf.getvalue()
end = data.rfind(b'PK\x05\x06')
cd_size, cd_off = struct.unpack('<II', data[end + 12:end + 20])
record = data[cd_off:cd_off + cd_size]
name_len = struct.unpack('<H', record[28:30])[0]
records = [record]
for i in range(COPIES):
    name = ('c%05d.bin' % i).encode()
    rec = record[:28] + struct.pack('<H', len(name)) + record[30:46] + name + record[46 + name_len:]
    records.append(rec)
cd = b''.join(records)
out = data[:cd_off] + cd + struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, len(records), len(records), len(cd), cd_off, 0)
open(path, 'wb').write(out)
)";

// With 300 copies, 301 central records all point at the one 64 KiB entry's data. Opening must
// report Damaged with "overlap" in the message and list no entries, and a later Extract must fail
// without writing c00000.bin.
TEST_F(ZipHostileTest, EntriesSharingDataAreRefusedBeforeAnythingIsWritten) {
    std::string body = kSharedRecords;
    // COPIES is six letters long; replacing it with 300 sets the script's loop count.
    body.replace(body.find("COPIES"), 6, "300");
    build(body);
    zip::ZipMaster z;
    zip::Error error = z.setZipFileName(archive.string());
    EXPECT_EQ(error.code, zip::ErrorCode::Damaged) << error.message;
    EXPECT_NE(error.message.find("overlap"), std::string::npos) << error.message;
    EXPECT_EQ(z.count(), 0);
    z.extrBaseDir = (sandbox.work() / "out").string();
    z.extrOptions = zip::ExtrDirNames | zip::ExtrForceDirs;
    EXPECT_TRUE(z.Extract());
    EXPECT_FALSE(fs::exists(sandbox.work() / "out" / "c00000.bin"));
}

TEST_F(ZipHostileTest, ImpossiblePartNumbersAreDamageNotArithmetic) {
    // A Zip64 end record whose "this disk" would overflow or wrap a count of parts.
    for (const char* disk : {"0x7fffffff", "0xfffffffe", "0xffff"}) {
        // DISK is prepended as a Python variable that the body puts into its Zip64 end record. The
        // classic end record is filled with maximum values, so a reader has to follow the Zip64
        // locator to reach it.
        build(std::string("DISK = ") + disk + R"(
buf = io.BytesIO()
with zipfile.ZipFile(buf, 'w') as z:
    z.writestr('a.txt', b'hello')
data = bytearray(buf.getvalue())
end = data.rfind(b'PK\x05\x06')
entries, cd_size, cd_off = struct.unpack('<HII', data[end + 10:end + 20])
e64 = struct.pack('<IQHHIIQQQQ', 0x06064b50, 44, 45, 45, DISK, 0, entries, entries, cd_size, cd_off)
loc = struct.pack('<IIQI', 0x07064b50, 0, end, 1)
tail = struct.pack('<IHHHHIIH', 0x06054b50, 0xffff, 0xffff, 0xffff, 0xffff, 0xffffffff, 0xffffffff, 0)
open(path, 'wb').write(bytes(data[:end]) + e64 + loc + tail)
)");
        // Every value must make opening fail and leave zero entries, without a crash.
        zip::ZipMaster z;
        zip::Error error = z.setZipFileName(archive.string());
        EXPECT_TRUE(error) << disk;
        EXPECT_EQ(z.count(), 0) << disk;
    }
}

// truncate makes the file sparse, so it takes little disk space. The records at its end claim a
// million entries over almost the whole file, starting at offset 0.
TEST_F(ZipHostileTest, HugeDeclaredDirectoryCostsNeitherMemoryNorACrash) {
    // A sparse 2 GiB file whose end record declares all of it as the directory.
    build(R"(
size = 2 * 1024 ** 3
with open(path, 'wb') as f:
    f.truncate(size)
    cd_size = size - 200
    e64_off = size - 98 - 22
    f.seek(e64_off)
    f.write(struct.pack('<IQHHIIQQQQ', 0x06064b50, 44, 45, 45, 0, 0, 1000000, 1000000, cd_size - 100, 0))
    f.write(struct.pack('<IIQI', 0x07064b50, 0, e64_off, 1))
    f.write(struct.pack('<IHHHHIIH', 0x06054b50, 0xffff, 0xffff, 0xffff, 0xffff, 0xffffffff, 0xffffffff, 0))
)");
    // In a child with little address space: an allocation of the declared size would kill it.
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit this test sets";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    // GCC defines __SANITIZE_ADDRESS__, while clang reports AddressSanitizer through
    // __has_feature, so both are checked.
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit this test sets";
#endif
#endif
    // The child caps its address space at 1 GiB, half the declared directory size, and opens the
    // archive. It exits 0 only on Damaged, so a crash or a failed allocation shows up as a signal
    // or another code.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        struct rlimit limit {};
        limit.rlim_cur = limit.rlim_max = 1024ull * 1024 * 1024;
        setrlimit(RLIMIT_AS, &limit);
        zip::ZipMaster z;
        zip::Error error = z.setZipFileName(archive.string());
        // _exit ends the forked child without running the atexit handlers and gtest teardown it
        // inherited from the parent.
        _exit(error.code == zip::ErrorCode::Damaged ? 0 : 3);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // The child passes only if it exited normally with code 0; death by a signal fails WIFEXITED.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

// Raw entries: (name, data, unix mode or None), written with names kept as given.
const char* kPutHelper = R"(
def build(entries):
    with zipfile.ZipFile(path, 'w') as z:
        for name, data, mode in entries:
            zi = zipfile.ZipInfo('x'); zi.filename = name
            if mode: zi.create_system = 3; zi.external_attr = mode << 16
            z.writestr(zi, data)
)";

// target is an empty folder under work. extract() opens the archive and unpacks it into target
// with folder names and overwrite, and rec collects the messages.
class ZipExtractEscapeTest : public ZipHostileTest {
protected:
    void SetUp() override {
        ZipHostileTest::SetUp();
        target = sandbox.work() / "target";
        fs::create_directories(target);
        z.setObserver(&rec);
    }
    zip::Error extract() {
        // Opening must succeed; only the extraction of these archives is under test.
        EXPECT_FALSE(z.setZipFileName(archive.string()));
        z.extrBaseDir = target.string();
        z.extrOptions = zip::ExtrDirNames | zip::ExtrOverWrite;
        return z.Extract();
    }
    // Every link below target must resolve inside it.
    void linksStayInside() {
        // root is canonical, so paths compare after any links above target are resolved.
        // weakly_canonical then follows each link's chain, and a result not starting with root has
        // left target.
        std::string root = fs::canonical(target).string();
        for (auto it = fs::recursive_directory_iterator(target); it != fs::recursive_directory_iterator();
             ++it) {
            if (!it->is_symlink()) continue;
            std::error_code ec;
            fs::path real = fs::weakly_canonical(it->path(), ec);
            EXPECT_EQ(real.string().rfind(root, 0), 0u) << it->path() << " -> " << real;
            // Links to folders are not descended into, so the walk does not follow an escaping
            // link out of target.
            if (it->is_directory()) it.disable_recursion_pending();
        }
    }
    fs::path target;
    zip::ZipMaster z;
    Recorder rec;
};

// Whatever happens to the escaping links, Extract must report an error, while the plain ok.txt and
// the link in -> ok.txt must still come out as given.
TEST_F(ZipExtractEscapeTest, LinksThroughEarlierLinksCannotLeave) {
    // Each text stays inside when read alone; through `d -> .` they lead out.
    for (const char* entries : {"('d', '.', 0o120777), ('e', 'd/..', 0o120777)",
                                "('d', '.', 0o120777), ('d/d/d/x', '../../..', 0o120777)",
                                "('d', '.', 0o120777), ('f', 'd/d/../../..', 0o120777)"}) {
        // target is emptied for each case so that links from one case cannot affect the next.
        fs::remove_all(target);
        fs::create_directories(target);
        build(std::string(kPutHelper) + "build([" + entries +
              ", ('ok.txt', 'fine', None), ('in', 'ok.txt', 0o120777)])\n");
        EXPECT_TRUE(extract()) << entries;
        linksStayInside();
        EXPECT_EQ(orvtest::readFile(target / "ok.txt"), "fine");
        EXPECT_EQ(fs::read_symlink(target / "in"), "ok.txt");
    }
}

// A second thread keeps swapping target/sub between the real folder and a link to outside while
// 400 files are extracted into sub. None of them may land in outside.
TEST_F(ZipExtractEscapeTest, FolderSwappedForALinkWhileExtractingKeepsEverythingInside) {
    std::string entries = "build([";
    for (int i = 0; i < 400; ++i)
        entries += "('sub/f" + std::to_string(i) + ".txt', 'data', None),";
    build(std::string(kPutHelper) + entries + "])\n");
    fs::path outside = sandbox.work() / "outside";
    fs::create_directories(outside);
    fs::create_directories(target / "sub");
    std::atomic<bool> stop{false};
    // Each pass moves sub aside, puts a link in its place, yields, then restores the folder.
    // Errors are ignored because extraction may be creating the same paths at the same moment.
    std::thread swapper([&] {
        while (!stop) {
            std::error_code ec;
            fs::rename(target / "sub", target / "real", ec);
            fs::create_directory_symlink(outside, target / "sub", ec);
            std::this_thread::yield();
            fs::remove(target / "sub", ec);
            fs::rename(target / "real", target / "sub", ec);
        }
    });
    (void)extract();
    stop = true;
    swapper.join();
    // gtest evaluates the streamed message only on failure, that is only when outside has an entry
    // to dereference.
    EXPECT_TRUE(fs::is_empty(outside)) << fs::begin(fs::directory_iterator(outside))->path();
}

// The first entry's name climbs out and holds a newline and an escape byte. A file already at
// ok/in.orvzip-link must survive while the link ok/in is made, so the link's temporary cannot take
// that fixed name.
TEST_F(ZipExtractEscapeTest, NamesAreShownEscapedAndLinkTemporariesAreUnpredictable) {
    build(std::string(kPutHelper) + R"(
build([('../evil\n\x1b[2Jname.txt', 'bad', None), ('ok/in', 'fine.txt', 0o120777), ('ok/fine.txt', 'f', None)])
)");
    fs::create_directories(target / "ok");
    sandbox.writeFile("target/ok/in.orvzip-link", "keep");
    EXPECT_TRUE(extract());
    std::string messages = rec.allMessages();
    // Messages must show the newline and the escape byte as backslash text, and contain no raw
    // escape byte.
    EXPECT_NE(messages.find("evil\\n\\x1b[2Jname.txt"), std::string::npos) << messages;
    EXPECT_EQ(messages.find('\x1b'), std::string::npos);
    EXPECT_EQ(messages.find("\n\x1b"), std::string::npos);
    EXPECT_EQ(orvtest::readFile(target / "ok/in.orvzip-link"), "keep");
    EXPECT_EQ(fs::read_symlink(target / "ok/in"), "fine.txt");
}

} // namespace
