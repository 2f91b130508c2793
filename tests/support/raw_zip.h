#pragma once
// Zip archives laid out byte by byte, for forms our writer never makes but peers do
// (names as raw bytes, several entries under one name, link entries, DOS names,
// more entries than the classic end record counts), so a test holds its archive
// itself instead of asking a peer tool for it. Header-only: the program links zlib
// and the CRC through the zip component.
#include "components/crc/crc32.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>
#include <zlib.h>

namespace orvtest {

struct RawEntry {
    std::string name; // stored as these bytes
    std::string data;
    bool deflate = false;
    std::uint16_t flags = 0;                        // general purpose bits, e.g. 0x800 for UTF-8 names
    std::uint16_t madeBy = (3 << 8) | 20;           // system (3 = Unix, 0 = DOS) and version 2.0
    std::uint32_t externalAttributes = 0600u << 16; // a Unix mode in the high half
};

// A Unix entry of that mode (e.g. 0120777 for a link, whose data is its target).
inline RawEntry rawUnixEntry(std::string name, std::string data, std::uint32_t mode) {
    RawEntry e{std::move(name), std::move(data)};
    e.externalAttributes = mode << 16;
    return e;
}

namespace rawzip {
inline void put16(std::string& out, std::uint32_t v) {
    out.push_back(static_cast<char>(v & 0xff));
    out.push_back(static_cast<char>((v >> 8) & 0xff));
}
inline void put32(std::string& out, std::uint32_t v) {
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}
inline void put64(std::string& out, std::uint64_t v) {
    put32(out, static_cast<std::uint32_t>(v));
    put32(out, static_cast<std::uint32_t>(v >> 32));
}
inline std::string rawDeflate(const std::string& data) {
    z_stream s{};
    if (deflateInit2(&s, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    std::string out(deflateBound(&s, static_cast<uLong>(data.size())), '\0');
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    s.avail_in = static_cast<uInt>(data.size());
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = static_cast<uInt>(out.size());
    int status = deflate(&s, Z_FINISH);
    out.resize(s.total_out);
    deflateEnd(&s);
    if (status != Z_STREAM_END) throw std::runtime_error("deflate did not finish");
    return out;
}
} // namespace rawzip

// The archive's bytes: local headers and data, the central directory, and the end
// records (Zip64 ones, as Python's zipfile writes them, past 65,535 entries).
inline std::string rawZip(const std::vector<RawEntry>& entries) {
    using namespace rawzip;
    std::string out, directory;
    const std::uint32_t dosTime = (12u << 11), dosDate = ((2020u - 1980u) << 9) | (1u << 5) | 1u;
    for (const RawEntry& e : entries) {
        const std::uint32_t offset = static_cast<std::uint32_t>(out.size());
        const std::string body = e.deflate ? rawDeflate(e.data) : e.data;
        const std::uint32_t crc = crc::crc32(e.data);
        const std::uint16_t method = e.deflate ? 8 : 0;
        auto common = [&](std::string& to) {
            put16(to, 20); // version needed
            put16(to, e.flags);
            put16(to, method);
            put16(to, dosTime);
            put16(to, dosDate);
            put32(to, crc);
            put32(to, static_cast<std::uint32_t>(body.size()));
            put32(to, static_cast<std::uint32_t>(e.data.size()));
            put16(to, static_cast<std::uint32_t>(e.name.size()));
            put16(to, 0); // extra field
        };
        put32(out, 0x04034b50);
        common(out);
        out += e.name;
        out += body;
        put32(directory, 0x02014b50);
        put16(directory, e.madeBy);
        common(directory);
        put16(directory, 0); // comment
        put16(directory, 0); // disk
        put16(directory, 0); // internal attributes
        put32(directory, e.externalAttributes);
        put32(directory, offset);
        directory += e.name;
    }
    const std::uint64_t directoryOffset = out.size(), count = entries.size();
    out += directory;
    const bool zip64 = count > 0xffff;
    if (zip64) {
        const std::uint64_t recordOffset = out.size();
        put32(out, 0x06064b50);
        put64(out, 44); // size of the rest of this record
        put16(out, 45);
        put16(out, 45);
        put32(out, 0);
        put32(out, 0);
        put64(out, count);
        put64(out, count);
        put64(out, directory.size());
        put64(out, directoryOffset);
        put32(out, 0x07064b50);
        put32(out, 0);
        put64(out, recordOffset);
        put32(out, 1);
    }
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, zip64 ? 0xffff : static_cast<std::uint32_t>(count));
    put16(out, zip64 ? 0xffff : static_cast<std::uint32_t>(count));
    put32(out, static_cast<std::uint32_t>(directory.size()));
    put32(out, static_cast<std::uint32_t>(directoryOffset));
    put16(out, 0);
    return out;
}

// Writes rawZip(entries) to path (its folder must exist).
inline void writeRawZip(const std::filesystem::path& path, const std::vector<RawEntry>& entries) {
    std::ofstream(path, std::ios::binary) << rawZip(entries);
}

} // namespace orvtest
