#include "support/system.h"

#include <array>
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

int runShell(const std::string& command, std::string* output) {
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return -1;
    std::array<char, 4096> buffer{};
    std::string text;
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        text.append(buffer.data(), n);
    int status = pclose(pipe);
    if (output) *output = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string findToolCommand(const std::string& name) {
    return "command -v '" + name + "' >/dev/null 2>&1";
}

} // namespace orvtest
