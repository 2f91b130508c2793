#include "bench.h"

#include <cstdlib>

namespace bench {

bool makeTempFolder(std::string& pattern) {
    return mkdtemp(pattern.data()) != nullptr;
}

void setEnv(const char* name, const std::string& value) {
    setenv(name, value.c_str(), 1);
}

void unsetEnv(const char* name) {
    unsetenv(name);
}

} // namespace bench
