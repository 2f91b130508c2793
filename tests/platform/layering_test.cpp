// Engines stay portable: system headers only in their backend, Qt only in windows.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <string>

namespace fs = std::filesystem;

namespace {

// Folders (below src/) whose code may show windows or wire the program together.
bool mayUseQt(const std::string& rel) {
    // A prefix counts only at the start of the path, because rfind with position 0 looks nowhere
    // else. So "platform/posix/" may use Qt, while "platform/win32/" may not.
    for (const char* prefix : {"app/", "companion/", "findui/", "shell/", "platform/posix/"})
        if (rel.rfind(prefix, 0) == 0) return true;
    // A folder named ui at any depth may use Qt: "ui/x.cpp" matches at the start,
    // "core/ui/view.cpp" through the "/ui/" search.
    return rel.find("/ui/") != std::string::npos || rel.rfind("ui/", 0) == 0;
}

TEST(Layering, SystemHeadersOnlyInTheBackendAndQtOnlyInWindows) {
    // The source root comes only from ORV_SOURCE_DIR, so without it the test fails instead of
    // passing on an empty walk.
    const char* root = std::getenv("ORV_SOURCE_DIR");
    ASSERT_NE(root, nullptr);
    fs::path src = fs::path(root) / "src";
    ASSERT_TRUE(fs::is_directory(src));
    // Each pattern is anchored at line start with spaces allowed around "#", so an include written
    // after "//" on the same line does not count.
    const std::regex system(R"(^\s*#\s*include\s*<(unistd\.h|fcntl\.h|sys/[^>]*)>)");
    const std::regex qt(R"(^\s*#\s*include\s*<Q)");
    const std::regex windows(
        R"(^\s*#\s*include\s*<(windows|winternl|winioctl|bcrypt|shellapi|shlobj|tlhelp32)\.h>)");
    const std::regex openssl(R"(^\s*#\s*include\s*<openssl/)");
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
        std::string ext = entry.path().extension().string();
        // Only .cpp, .h and .in files are counted and checked.
        if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h" && ext != ".in")) continue;
        ++files;
        // generic_string gives "/" separators on every system, which the prefix checks rely on.
        std::string rel = fs::relative(entry.path(), src).generic_string();
        std::ifstream in(entry.path());
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            // Only the POSIX backend may include system and OpenSSL headers; the Win32 backend
            // alone may include the listed Windows headers.
            if (rel.rfind("platform/posix/", 0) != 0) {
                EXPECT_FALSE(std::regex_search(line, system))
                    << "src/" << rel << ":" << number << ": " << line;
            }
            if (rel.rfind("platform/win32/", 0) != 0) {
                EXPECT_FALSE(std::regex_search(line, windows))
                    << "src/" << rel << ":" << number << ": " << line;
            }
            if (rel.rfind("platform/posix/", 0) != 0) {
                EXPECT_FALSE(std::regex_search(line, openssl))
                    << "src/" << rel << ":" << number << ": " << line;
            }
            if (!mayUseQt(rel)) {
                EXPECT_FALSE(std::regex_search(line, qt)) << "src/" << rel << ":" << number << ": " << line;
            }
        }
    }
    // More than 50 files must be seen, so a root pointing at the wrong, nearly empty folder cannot
    // pass unnoticed.
    EXPECT_GT(files, 50);
}

} // namespace
