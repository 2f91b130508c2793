/*
 * Pulls the bytes of a named section out of a little-endian ELF file for use as an icon.
 * smallFileIcon checks that the path is a regular file and reads the identification bytes. It then
 * uses the class byte to pick the 32- or 64-bit header types. findSection reads the ELF header and
 * the section-name table, then walks the section headers comparing names. Every offset and size
 * taken from the file is checked against the file size before use, and any failed check gives no
 * icon instead of an error.
 */
#include "platform/file_icon.h"

#include <elf.h>

#include <cstring>
#include <fstream>

namespace platform {

namespace {
// Reads count bytes at offset; false when the file is shorter.
bool readAt(std::ifstream& in, std::uint64_t offset, void* out, std::size_t count) {
    in.seekg(static_cast<std::streamoff>(offset));
    // Succeeds only when all count bytes arrived; a read cut short at end of file leaves gcount
    // below count.
    return in.read(static_cast<char*>(out), static_cast<std::streamsize>(count)) &&
           static_cast<std::size_t>(in.gcount()) == count;
}

template <class Ehdr, class Shdr>
std::optional<std::string> findSection(std::ifstream& in, std::uint64_t fileSize, const char* wanted) {
    Ehdr eh{};
    // Rejects a header whose entry size does not match this layout, that has no sections, whose
    // name-table index is out of range, or whose section table would run past the file's end;
    // dividing instead of multiplying keeps e_shoff plus e_shnum times the entry size from
    // overflowing.
    if (!readAt(in, 0, &eh, sizeof eh) || eh.e_shentsize != sizeof(Shdr) || eh.e_shnum == 0 ||
        eh.e_shstrndx >= eh.e_shnum || eh.e_shoff > fileSize ||
        eh.e_shnum > (fileSize - eh.e_shoff) / sizeof(Shdr))
        return std::nullopt;
    Shdr names{};
    if (!readAt(in, eh.e_shoff + std::uint64_t(eh.e_shstrndx) * sizeof(Shdr), &names, sizeof names) ||
        names.sh_offset > fileSize || names.sh_size > fileSize - names.sh_offset)
        return std::nullopt;
    // Section names are offsets into this table; c_str adds a terminating zero, so strcmp stops
    // inside the string even if the table's last name has none.
    std::string table(names.sh_size, '\0');
    if (!readAt(in, names.sh_offset, table.data(), table.size())) return std::nullopt;
    for (unsigned i = 0; i < eh.e_shnum; ++i) {
        Shdr sh{};
        if (!readAt(in, eh.e_shoff + std::uint64_t(i) * sizeof(Shdr), &sh, sizeof sh)) return std::nullopt;
        // The first section with the wanted name decides the result: if it fails the checks below,
        // later sections of the same name are never looked at.
        if (sh.sh_name >= table.size() || std::strcmp(table.c_str() + sh.sh_name, wanted) != 0) continue;
        // An icon is a few kilobytes; anything large is not ours.
        if (sh.sh_type == SHT_NOBITS || sh.sh_offset > fileSize || sh.sh_size > fileSize - sh.sh_offset ||
            sh.sh_size == 0 || sh.sh_size > (1u << 20))
            return std::nullopt;
        std::string data(sh.sh_size, '\0');
        if (!readAt(in, sh.sh_offset, data.data(), data.size())) return std::nullopt;
        return data;
    }
    return std::nullopt;
}
} // namespace

std::optional<std::string> smallFileIcon(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    std::uint64_t size = std::filesystem::file_size(file, ec);
    if (ec) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    unsigned char ident[EI_NIDENT] = {};
    if (!in || !readAt(in, 0, ident, sizeof ident) || std::memcmp(ident, ELFMAG, SELFMAG) != 0 ||
        ident[EI_DATA] != ELFDATA2LSB)
        return std::nullopt;
    // Only little-endian files reach here; the class byte picks the header layout, and any other
    // class gives no icon.
    if (ident[EI_CLASS] == ELFCLASS64) return findSection<Elf64_Ehdr, Elf64_Shdr>(in, size, kIconSection);
    if (ident[EI_CLASS] == ELFCLASS32) return findSection<Elf32_Ehdr, Elf32_Shdr>(in, size, kIconSection);
    return std::nullopt;
}

} // namespace platform
