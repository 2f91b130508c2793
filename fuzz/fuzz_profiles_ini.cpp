// The Firefox profiles.ini reader takes any bytes; the profile it chooses is
// always strictly below the Firefox folder (relative entries) or the home
// folder (absolute ones), and its caches below the cache folder.
#include "junk/places.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace {

bool strictlyBelow(const std::string& path, const std::string& folder) {
    std::string normal = std::filesystem::path(path).lexically_normal().string();
    std::string base = folder + "/";
    return normal.size() > base.size() && normal.compare(0, base.size(), base) == 0 &&
           normal.find("/../") == std::string::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string home = "/home/u";
    const std::string root = home + "/.mozilla/firefox";
    const std::string cacheRoot = home + "/.cache/mozilla/firefox";
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto profile = junk::firefoxProfileFromIni(text, root, cacheRoot, home);
    if (!profile) return 0;
    if (profile->cacheFolder.empty()) {
        if (!strictlyBelow(profile->folder, home)) std::abort();
    } else if (!strictlyBelow(profile->folder, root) || !strictlyBelow(profile->cacheFolder, cacheRoot)) {
        std::abort();
    }
    return 0;
}
