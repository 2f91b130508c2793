#pragma once
// The shell's special folders, mapped to their Linux counterparts. Every value
// can be overridden through the environment, which is how tests sandbox them.
#include <filesystem>

namespace platform {

enum class KnownFolder {
    DataRoot,       // machine-wide application data: $ORV_DATA_ROOT, else $XDG_DATA_HOME
    Profile,        // the user's profile: $HOME
    RoamingAppData, // $XDG_CONFIG_HOME (default ~/.config)
    LocalAppData,   // $XDG_DATA_HOME (default ~/.local/share)
    Cache,          // $XDG_CACHE_HOME (default ~/.cache)
    Temp,           // $TMPDIR, else /tmp
    UserStartup,    // $XDG_CONFIG_HOME/autostart
    CommonStartup,  // $ORV_COMMON_AUTOSTART, else /etc/xdg/autostart
    RegistryStore,  // $ORV_REGISTRY_DIR, else $XDG_CONFIG_HOME/verlane
    SystemDrive,    // the root of the system drive: "/"
};

// The folder's path without a trailing separator (the root stays "/").
// Empty when it cannot be worked out (no $HOME and no passwd entry).
std::filesystem::path knownFolder(KnownFolder which);

// Creates the folder and all its missing parents. True when it exists afterwards.
bool ensureFolder(const std::filesystem::path& folder);

} // namespace platform
