/*
 * Supplies shell folders as an empty, default-constructed ShellFolders value.
 */
#include "platform/shell_folders.h"

namespace platform {

ShellFolders shellFolders() {
    return {};
}

} // namespace platform
