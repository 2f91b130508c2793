/*
 * Fills a ComputerInfo from the os-release text (trying /etc, then /usr/lib), /proc/cpuinfo, uname
 * and the host name. The uname values fill the product and processor names only where the text
 * readers left them empty.
 */
#include "platform/system_info.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace platform {

namespace {
// Returns the whole file, or an empty string when it cannot be opened or is empty, because
// streaming a failed stream's buffer copies nothing.
std::string readText(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}
} // namespace

ComputerInfo computerInfo() {
    ComputerInfo info;
    std::string osRelease = readText("/etc/os-release");
    if (osRelease.empty()) osRelease = readText("/usr/lib/os-release");
    readOsRelease(osRelease, info);
    readCpuInfo(readText("/proc/cpuinfo"), info);
    utsname uts{};
    if (uname(&uts) == 0) {
        if (info.productName.empty()) info.productName = uts.sysname;
        std::string machine = uts.machine;
        // What counts is whether the system runs 64-bit programs, as on Windows.
        info.is64Bit = machine.find("64") != std::string::npos || machine == "s390x";
        if (info.processorName.empty()) info.processorName = machine;
    }
    char host[256] = {};
    // Passing one byte less than the zeroed buffer keeps a terminating zero even when a long name
    // is cut short.
    if (gethostname(host, sizeof host - 1) == 0) info.computerName = host;
    return info;
}

} // namespace platform
