#pragma once
// Small helpers every tool of the suite shares.
#include <cstdint>
#include <string>

// A byte count as the suite shows sizes: "%d KB" below 100000 KB, "%d MB" (KB div
// 1024) below 1,024,000 KB, else "%d GB" (KB div 1,024,000). KB rounds up; negative
// sizes show as 0 KB.
std::string ConvertToDisplaySize(std::int64_t size);

// The shell's type name of a file, asked by its extension only (the file need not
// exist), at most 80 characters.
std::string GetFileType(const std::string& path);
