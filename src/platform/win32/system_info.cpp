/*
 * Gathers a description of the machine from the registry and system calls: product name, release
 * text, processor name and vendor, native bitness and DNS host name. Each value that cannot be
 * read is left empty, except the product name, which falls back to Windows.
 */
#include "platform/system_info.h"
#include "platform/win32/nt_calls.h"

namespace platform {

namespace {
std::string registryText(HKEY root, const wchar_t* key, const wchar_t* value) {
    wchar_t buffer[512];
    DWORD size = sizeof buffer;
    // size is in bytes; a value longer than the buffer fails the call and yields an empty string.
    if (RegGetValueW(root, key, value, RRF_RT_REG_SZ, nullptr, buffer, &size) != ERROR_SUCCESS) return {};
    return win32::fromWide(buffer);
}
} // namespace

ComputerInfo computerInfo() {
    ComputerInfo info;
    const wchar_t* current = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
    info.productName = registryText(HKEY_LOCAL_MACHINE, current, L"ProductName");
    if (info.productName.empty()) info.productName = "Windows";
    info.servicePack = registryText(HKEY_LOCAL_MACHINE, current, L"DisplayVersion");
    // CSDVersion is read only when DisplayVersion is empty or missing.
    if (info.servicePack.empty()) info.servicePack = registryText(HKEY_LOCAL_MACHINE, current, L"CSDVersion");
    const wchar_t* cpu = L"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0";
    info.processorName = registryText(HKEY_LOCAL_MACHINE, cpu, L"ProcessorNameString");
    info.processorVendor = registryText(HKEY_LOCAL_MACHINE, cpu, L"VendorIdentifier");
    SYSTEM_INFO system{};
    // The native info reports the machine's processor even for a 32-bit process under WOW64, so
    // is64Bit describes the system, not this process.
    GetNativeSystemInfo(&system);
    info.is64Bit = system.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64 ||
                   system.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_ARM64;
    wchar_t name[256];
    DWORD size = 256;
    // On success, size holds the name's length without the terminator, so the string is built from
    // exactly that many characters.
    if (GetComputerNameExW(ComputerNameDnsHostname, name, &size))
        info.computerName = win32::fromWide({name, size});
    return info;
}

} // namespace platform
