/*
 * Builds a per-test folder tree under the temp folder and points home, XDG, data, registry, temp
 * and backend variables at it. Each listed variable's earlier value is saved first, so the
 * destructor can restore or unset it before deleting the tree. Also holds the file-reading and
 * peer-tool helpers the tests share.
 */
#include "support/sandbox.h"

#include "support/system.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace orvtest {
namespace fs = std::filesystem;

namespace {
// Only these names are saved and restored, so a variable set below but missing from this list
// keeps its sandbox value after the destructor.
const char* const kVariables[] = {
    "HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "ORV_DATA_ROOT",
    "ORV_REGISTRY_DIR", "ORV_COMMON_AUTOSTART", "ORV_SYSTEM_UNIT_DIRS", "TMPDIR",
    // What the Windows backend reads for the same folders.
    "USERPROFILE", "APPDATA", "LOCALAPPDATA", "TEMP", "TMP", "ORV_REGISTRY_KEY", "ORV_WIN_INI"};
}

Sandbox::Sandbox() {
    root_ = makeUniqueFolder(fs::temp_directory_path(), "orv-sandbox-");
    for (const char* name : kVariables) {
        const char* old = std::getenv(name);
        // An absent variable is saved as nullopt so the destructor unsets it instead of setting
        // it.
        saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    std::map<std::string, fs::path> values = {
        {"HOME", home()},
        {"XDG_DATA_HOME", home() / ".local/share"},
        {"XDG_CONFIG_HOME", home() / ".config"},
        {"XDG_CACHE_HOME", home() / ".cache"},
        {"XDG_RUNTIME_DIR", root_ / "run"},
        {"ORV_DATA_ROOT", dataRoot()},
        {"ORV_REGISTRY_DIR", registryDir()},
        {"ORV_COMMON_AUTOSTART", root_ / "etc/xdg/autostart"},
        {"ORV_SYSTEM_UNIT_DIRS", root_ / "etc/systemd/user"},
        {"TMPDIR", root_ / "tmp"},
    };
    // merge leaves an entry in its source on a duplicate key, so the fixed values above win over
    // those from systemFolderVariables.
    values.merge(systemFolderVariables(home(), root_ / "tmp"));
    for (const auto& [name, value] : values) {
        // Each folder exists before its variable points at it.
        fs::create_directories(value);
        setEnvironment(name, value.string());
    }
    for (const auto& [name, value] : systemStoreVariables(root_))
        setEnvironment(name, value);
    // The XDG base directory rules ask for XDG_RUNTIME_DIR to be accessible only by its owner.
    fs::permissions(root_ / "run", fs::perms::owner_all);
    fs::create_directories(work());
}

Sandbox::~Sandbox() {
    // The environment is put back before the tree is removed.
    for (const auto& [name, value] : saved_) {
        if (value)
            setEnvironment(name, *value);
        else
            unsetEnvironment(name);
    }
    removeSystemStores(root_);
    std::error_code ec;
    // Tests may leave read-only folders behind; make them removable first.
    for (auto it = fs::recursive_directory_iterator(root_, fs::directory_options::skip_permission_denied, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Symlinked folders are left alone so no permissions change outside the tree.
        if (it->is_directory(ec) && !it->is_symlink(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    // Errors land in ec, so a failed removal never throws out of the destructor.
    fs::remove_all(root_, ec);
}

fs::path Sandbox::writeFile(const fs::path& relativeToWork, const std::string& content) {
    fs::path path = work() / relativeToWork;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

bool haveTool(const std::string& name) {
    // An empty whyNoPeerTools means peer tools may run; the tool then counts as present only when
    // the findToolCommand command exits 0.
    return whyNoPeerTools().empty() && runCommand(findToolCommand(name)) == 0;
}

std::string missingToolReason(const std::string& name) {
    std::string why = whyNoPeerTools();
    if (why.empty()) why = "it is not installed (./test.sh installs it)";
    return "peer tool '" + name + "' left out: " + why;
}

bool peerCheck(const std::string& name) {
    if (haveTool(name)) return true;
    // Printed in the bracket style of gtest's own lines, so the left-out check shows in the log
    // while the test goes on.
    std::printf("[ PEER     ] %s\n", missingToolReason(name).c_str());
    return false;
}

int runCommand(const std::string& command, std::string* output) {
    return runShell(command, output);
}

} // namespace orvtest
