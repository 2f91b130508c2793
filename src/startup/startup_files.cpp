#include "startup/startup_files.h"

#include "platform/atomic_file.h"
#include "platform/file_info.h"
#include "platform/paths.h"

namespace startup {

namespace {
// Autostart files are a few hundred bytes; anything this large is not one.
constexpr std::uint64_t kLargestStartupFile = 1 << 20;
} // namespace

std::optional<std::string> readStartupFile(const std::filesystem::path& path) {
    std::error_code ec;
    auto details = platform::fileDetails(path, ec, true);
    if (!details || details->kind != platform::FileKind::Regular || details->size > kLargestStartupFile)
        return std::nullopt;
    std::string text;
    if (!platform::readWholeFile(path, text, ec)) return std::nullopt;
    return text;
}

bool entryExists(const std::filesystem::path& path) {
    std::error_code ec;
    return platform::fileDetails(path, ec, false).has_value();
}

std::string freeName(const std::filesystem::path& folder, const std::string& name) {
    if (!entryExists(folder / name)) return name;
    std::string ext = platform::extensionPart(name);
    std::string stem = name.substr(0, name.size() - ext.size());
    for (int n = 2;; ++n) {
        std::string candidate = stem + " (" + std::to_string(n) + ")" + ext;
        if (!entryExists(folder / candidate)) return candidate;
    }
}

} // namespace startup
