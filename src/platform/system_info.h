#pragma once
// What the main window's top panel tells about the computer: the operating
// system, the processor and the computer's name.
#include <string>

namespace platform {

struct ComputerInfo {
    std::string productName;     // "Debian GNU/Linux"
    std::string servicePack;     // version text ("12 (bookworm)"); may be empty
    std::string processorName;   // "Intel(R) Core(TM) i7-8550U CPU @ 1.80GHz"
    std::string processorVendor; // "GenuineIntel"
    bool is64Bit = false;        // the operating system runs 64-bit programs
    std::string computerName;    // host name
};

// Asks the system; fields it cannot find stay empty.
ComputerInfo computerInfo();

// The Linux backend's readers, for its tests: fill the fields found in the
// text of /etc/os-release and /proc/cpuinfo.
void readOsRelease(const std::string& text, ComputerInfo& info);
void readCpuInfo(const std::string& text, ComputerInfo& info);

} // namespace platform
