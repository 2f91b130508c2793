/*
 * POSIX side of the test support's system services: environment changes go straight to setenv and
 * unsetenv, and folders and links use the standard calls. The sandbox hooks for system folders and
 * stores return nothing and do nothing, because on this system environment variables redirect
 * those places.
 */
#include "support/system.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <sys/wait.h>

namespace orvtest {

void setEnvironment(const std::string& name, const std::string& value) {
    setenv(name.c_str(), value.c_str(), 1);
}

void unsetEnvironment(const std::string& name) {
    unsetenv(name.c_str());
}

std::filesystem::path makeUniqueFolder(const std::filesystem::path& parent, const std::string& prefix) {
    // mkdtemp replaces the six X characters in place, so the pattern string itself becomes the new
    // folder's path.
    std::string pattern = (parent / (prefix + "XXXXXX")).string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a folder in " + parent.string());
    return pattern;
}

std::map<std::string, std::filesystem::path> systemFolderVariables(const std::filesystem::path&,
                                                                   const std::filesystem::path&) {
    return {};
}

std::map<std::string, std::string> systemStoreVariables(const std::filesystem::path&) {
    return {};
}

void removeSystemStores(const std::filesystem::path&) {}

FILE* openShellPipe(const std::string& command) {
    return popen(command.c_str(), "r");
}

int closeShellPipe(FILE* pipe) {
    int status = pclose(pipe);
    // A command that did not exit normally, for example one ended by a signal, gives -1 instead of
    // an exit code.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void makeSymlink(const std::filesystem::path& target, const std::filesystem::path& link) {
    std::filesystem::create_symlink(target, link);
}

std::string findToolCommand(const std::string& name) {
    // The single quotes keep the name as one shell word; command -v exits zero only when the name
    // resolves.
    return "command -v '" + name + "' >/dev/null 2>&1";
}

std::string whyNoPeerTools() {
    return "";
}

} // namespace orvtest
