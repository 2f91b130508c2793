// The real desktop backend, run against stand-in tools on PATH that only write
// down their arguments: nothing is opened on the machine.
#include "platform/desktop.h"

#include "support/sandbox.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace {
namespace fs = std::filesystem;

class DesktopBackend : public orvtest::SandboxTest {
protected:
    void SetUp() override {
        const char* path = std::getenv("PATH");
        savedPath_ = path ? path : "";
        log_ = sandbox.root() / "tools.log";
        tool("xdg-open", 0);
        tool("dbus-send", 1); // no file manager answers
        setenv("PATH", (sandbox.root() / "bin").c_str(), 1);
        setenv("ORV_TEST_LOG", log_.c_str(), 1);
    }
    void TearDown() override {
        setenv("PATH", savedPath_.c_str(), 1);
        unsetenv("ORV_TEST_LOG");
    }

    // Waits (without a deadline worth asserting) until the log holds `lines` lines.
    std::string logAfter(std::size_t lines) {
        for (int i = 0; i < 1000; ++i) {
            std::string text = orvtest::readFile(log_);
            if (std::size_t(std::count(text.begin(), text.end(), '\n')) >= lines) return text;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return orvtest::readFile(log_);
    }

    // Children of this process that ended but were never reaped.
    static int zombieChildren() {
        int zombies = 0;
        DIR* dir = opendir("/proc");
        while (dirent* e = dir ? readdir(dir) : nullptr) {
            std::ifstream stat(std::string("/proc/") + e->d_name + "/stat");
            std::string line;
            if (!std::getline(stat, line) || line.rfind(')') == std::string::npos) continue;
            char state = 0;
            int ppid = 0;
            if (sscanf(line.c_str() + line.rfind(')') + 1, " %c %d", &state, &ppid) == 2 &&
                ppid == getpid() && state == 'Z')
                ++zombies;
        }
        if (dir) closedir(dir);
        return zombies;
    }

private:
    void tool(const std::string& name, int exitCode) {
        fs::path file = sandbox.root() / "bin" / name;
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "#!/bin/sh\nprintf '" << name << "' >> \"$ORV_TEST_LOG\"\n"
                            << "for a in \"$@\"; do printf ' [%s]' \"$a\" >> \"$ORV_TEST_LOG\"; done\n"
                            << "echo >> \"$ORV_TEST_LOG\"\nexit " << exitCode << "\n";
        fs::permissions(file, fs::perms::owner_all);
    }
    std::string savedPath_;
    fs::path log_;
};

TEST_F(DesktopBackend, HandsEachArgumentOverWhole) {
    fs::path cwd = fs::current_path();
    fs::current_path(sandbox.work());
    EXPECT_TRUE(platform::desktop().openPath("-rel dir/a;b $(x).txt"));
    fs::current_path(cwd);
    std::string log = logAfter(1);
    EXPECT_EQ(log, "xdg-open [" + (sandbox.work() / "-rel dir/a;b $(x).txt").string() + "]\n");

    EXPECT_TRUE(platform::desktop().openUrl("https://example.org/?a=1&b='2'"));
    EXPECT_NE(logAfter(2).find("xdg-open [https://example.org/?a=1&b='2']\n"), std::string::npos);
}

TEST_F(DesktopBackend, RevealFallsBackToTheFolderAndLeavesNoZombies) {
    fs::path file = sandbox.work() / "a,b'c.txt";
    EXPECT_TRUE(platform::desktop().revealInFileManager(file.string()));
    std::string log = logAfter(2);
    EXPECT_NE(log.find("[array:string:file://" + sandbox.work().string() + "/a%2Cb%27c.txt]"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("xdg-open [" + sandbox.work().string() + "]\n"), std::string::npos) << log;

    int zombies = 0;
    for (int i = 0; i < 500 && (zombies = zombieChildren()) > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(zombies, 0);
}

} // namespace
