// Every entry of a fuzzed archive is extracted to memory and tested: damage must
// come back as an error value, and nothing may grow past the declared size.
#include "components/zip/zip_master.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {
struct Answers : zip::ZipObserver {
    std::optional<std::string> password(zip::PasswordPurpose, const std::string&, int attempt) override {
        if (attempt > 0) return std::nullopt;
        return std::string("secret");
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = "/tmp/fuzz_zip_extract." + std::to_string(getpid()) + ".zip";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    zip::ZipMaster z;
    Answers answers;
    z.setObserver(&answers);
    if (z.setZipFileName(path)) {
        ::unlink(path.c_str());
        return 0;
    }
    // By index: names may repeat, and each entry is checked against its own size.
    for (int i = 0; i < z.count() && i < 64; ++i) {
        const auto& e = z.entries()[static_cast<std::size_t>(i)];
        std::string out;
        zip::Error error = z.ExtractEntryToMemory(i, out);
        if (!error && out.size() != e.UncompressedSize)
            std::abort(); // success must mean exactly the declared bytes
    }
    (void)z.Test();
    ::unlink(path.c_str());
    return 0;
}
