// File::dataRanges on real files: the stretches that hold data, the holes left
// out, and the read position left where it was.
#include "platform/file.h"
#include "support/sandbox.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

class FileDataRangesTest : public orvtest::SandboxTest {};

TEST_F(FileDataRangesTest, HolesAreLeftOutAndEveryWrittenByteIsInARange) {
    // An 8 MiB file with data at its start, at 4 MiB and in its last 3 bytes; in the sparse case
    // everything else is left unwritten.
    const std::uint64_t size = 8u << 20;
    const std::vector<std::pair<std::uint64_t, std::size_t>> written = {
        {0, 100}, {4u << 20, 10}, {size - 3, 3}};
    struct Case {
        const char* name;
        bool sparse;
    } cases[] = {{"sparse.bin", true}, {"dense.bin", false}, {"empty.bin", false}};
    std::string noHoles;
    for (const auto& c : cases) {
        const fs::path file = sandbox.work() / c.name;
        fs::create_directories(sandbox.work());
        if (c.sparse) {
            // resize_file extends the empty file without writing to it, which on file systems with
            // sparse support leaves a hole.
            std::ofstream(file).close();
            fs::resize_file(file, size);
            std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
            for (const auto& [offset, length] : written) {
                out.seekp(static_cast<std::streamoff>(offset));
                out << std::string(length, 'D');
            }
        } else {
            // dense.bin holds 5000 written bytes and empty.bin none; neither has holes.
            std::ofstream(file) << std::string(std::string(c.name) == "empty.bin" ? 0 : 5000, 'D');
        }
        auto opened = platform::File::open(file.string(), platform::OpenMode::Read);
        ASSERT_TRUE(opened) << opened.failure().message;
        platform::File& f = *opened;
        char first = 0;
        // One byte is read first, so the read at the end shows whether dataRanges left the
        // position after it.
        ASSERT_TRUE(f.read(&first, 1));
        auto ranges = f.dataRanges();
        ASSERT_TRUE(ranges) << ranges.failure().message;
        std::uint64_t total = 0, end = 0;
        for (const auto& r : *ranges) {
            // Each range must start at or after the previous end, so the ranges are sorted and
            // never overlap.
            EXPECT_GE(r.offset, end) << c.name << ": ranges are in order and apart";
            EXPECT_GT(r.length, 0u) << c.name;
            total += r.length;
            end = r.offset + r.length;
        }
        const std::uint64_t length = fs::file_size(file);
        EXPECT_LE(end, length) << c.name;
        if (c.sparse) {
            // A file system that cannot tell holes from data reports one range, the whole file.
            const bool wholeFile = ranges->size() == 1 && total == length;
            if (wholeFile)
                noHoles = "this file system reports the whole of a file with holes as data (Windows "
                          "makes a file sparse only when it is marked so, and Wine reports no holes)";
            else
                EXPECT_LT(total, length / 2) << "the holes are not data";
            for (const auto& [offset, count] : written) {
                bool inside = false;
                for (const auto& r : *ranges)
                    inside = inside || (offset >= r.offset && offset + count <= r.offset + r.length);
                EXPECT_TRUE(inside) << "written at " << offset;
            }
        } else {
            EXPECT_EQ(total, length) << c.name;
        }
        // Reading goes on where it was.
        char second = 0;
        auto got = f.read(&second, 1);
        ASSERT_TRUE(got);
        // For the 5000-byte and 8 MiB files the next read gets one byte; empty.bin has nothing to
        // read, so it gets 0.
        EXPECT_EQ(*got, length > 1 ? 1u : 0u) << c.name;
    }
    // The skip comes only after every case ran, so the dense and empty checks still count.
    if (!noHoles.empty()) GTEST_SKIP() << noHoles;
}

} // namespace
