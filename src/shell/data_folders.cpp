#include "shell/data_folders.h"

#include "platform/failure.h"
#include "platform/file_ops.h"
#include "platform/known_folders.h"

namespace shell {
namespace fs = std::filesystem;

fs::path dataRoot() {
    return platform::knownFolder(platform::KnownFolder::DataRoot);
}

fs::path dataFolder(DataFolder folder) {
    fs::path root = dataRoot();
    if (root.empty()) return {};
    fs::path base = root / "ORV10";
    fs::path path;
    switch (folder) {
    case DataFolder::System:
        path = base / "System";
        break;
    case DataFolder::Duplicates:
        path = base / "System" / "Duplicates";
        break;
    case DataFolder::Rescue:
        path = base / "System" / "Rescue";
        break;
    case DataFolder::Archives:
        path = base / "Archives";
        break;
    case DataFolder::Temp:
        path = base / "Temp";
        break;
    case DataFolder::Default:
        path = base / "Default";
        break;
    }
    platform::ensureFolder(path);
    return path;
}

fs::path settingsFile() {
    fs::path system = dataFolder(DataFolder::System);
    return system.empty() ? fs::path() : system / "ORV10.cfg";
}

int emptyTempFolder() {
    fs::path temp = dataFolder(DataFolder::Temp);
    if (temp.empty()) return 0;
    platform::FileOpFailure failure;
    std::size_t left = 0;
    if (platform::emptyFolder(temp.string(), failure, &left)) return 0;
    platform::debugLog("Emptying Temp", failure.path + " " + failure.reason);
    return left ? static_cast<int>(left) : 1;
}

} // namespace shell
