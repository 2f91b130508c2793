// The directory reader takes any bytes as an archive: it must answer with a
// directory or an error, never crash, hang or allocate without bound.
#include "components/zip/zip_master.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = "/tmp/fuzz_zip_directory." + std::to_string(getpid()) + ".zip";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    zip::ZipMaster z;
    if (!z.setZipFileName(path)) {
        std::uint64_t total = 0;
        for (const auto& e : z.entries())
            total += e.FileName.size() + (e.isFolder() ? 1 : 0) + (e.isSymlink() ? 1 : 0);
        (void)total;
        (void)z.dirOnlyCount();
    }
    ::unlink(path.c_str());
    return 0;
}
