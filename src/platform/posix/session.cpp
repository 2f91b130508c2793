// Boot markers are small files in the user's runtime folder holding the id of
// the boot they were set in; a marker from an earlier boot counts as absent.
#include "platform/session.h"
#include "platform/atomic_file.h"
#include "platform/known_folders.h"

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace fs = std::filesystem;

namespace {

std::string bootId() {
    if (auto read = readWholeFile("/proc/sys/kernel/random/boot_id")) {
        std::string& id = *read;
        while (!id.empty() && (id.back() == '\n' || id.back() == ' '))
            id.pop_back();
        if (!id.empty()) return id;
    }
    // Without a boot id the boot time does the same job.
    if (auto read = readWholeFile("/proc/stat")) {
        const std::string& stat = *read;
        auto at = stat.find("\nbtime ");
        if (at != std::string::npos) return stat.substr(at + 1, stat.find('\n', at + 1) - at - 1);
    }
    return "unknown";
}

// A folder only this user can enter: $XDG_RUNTIME_DIR/verlane, else a 0700
// folder of ours in the temp folder. Empty when neither is safe to use.
fs::path markerFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    fs::path folder = runtime && *runtime == '/'
                          ? fs::path(runtime) / "verlane"
                          : knownFolder(KnownFolder::Temp) / ("verlane-" + std::to_string(getuid()));
    ::mkdir(folder.c_str(), 0700);
    // Someone else's folder (or a symlink) in a shared temp folder is not ours to trust.
    struct stat st {};
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() ||
        (st.st_mode & 077) != 0)
        return {};
    return folder;
}

// The marker's file name: the lower-cased name with every byte outside
// [a-z0-9._-] written as %XX, so any name is one safe file name.
std::string fileNameFor(std::string_view name) {
    static const char* hex = "0123456789abcdef";
    std::string out = "marker-";
    for (unsigned char c : name) {
        if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

fs::path markerPath(std::string_view name) {
    fs::path folder = markerFolder();
    return folder.empty() ? fs::path() : folder / fileNameFor(name);
}

} // namespace

bool bootMarkerExists(std::string_view name) {
    fs::path path = markerPath(name);
    if (path.empty()) return false;
    auto content = readWholeFile(path);
    return content && *content == bootId();
}

bool setBootMarker(std::string_view name) {
    fs::path path = markerPath(name);
    return !path.empty() && writeFileAtomically(path, bootId());
}

bool removeBootMarker(std::string_view name) {
    fs::path path = markerPath(name);
    if (path.empty()) return false;
    std::error_code ec;
    fs::remove(path, ec);
    return !fs::exists(fs::symlink_status(path, ec));
}

} // namespace platform
