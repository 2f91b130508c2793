#include "shell/helpers.h"

#include "platform/type_names.h"

std::string ConvertToDisplaySize(std::int64_t size) {
    // Rounding up must not overflow for sizes near the 64-bit limit.
    std::int64_t kb = size <= 0 ? 0 : size / 1024 + (size % 1024 != 0 ? 1 : 0);
    if (kb < 100000) return std::to_string(kb) + " KB";
    // Up to 1,023,999 KB the GB figure would read "0 GB" for nearly a gigabyte; stay in MB until it
    // reaches 1.
    if (kb < 1024000) return std::to_string(kb / 1024) + " MB";
    return std::to_string(kb / 1024000) + " GB";
}

std::string GetFileType(const std::string& path) {
    return platform::shellTypeName(path);
}
