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
        // A missing PATH is saved as empty, so TearDown then sets PATH to an empty string rather
        // than leaving it unset.
        savedPath_ = path ? path : "";
        log_ = sandbox.root() / "tools.log";
        tool("xdg-open", 0);
        // Exit code 1 makes the file manager call fail, so the backend's fallback runs.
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
            // Each tool call writes one line, so the newline count tells how many calls have
            // finished. The wait is needed because the log may not be written yet when the call
            // returns.
            if (std::size_t(std::count(text.begin(), text.end(), '\n')) >= lines) return text;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // After about ten seconds (1000 tries of 10 ms) the log is returned as it is, so a missing
        // line shows up as a failed comparison rather than a hang.
        return orvtest::readFile(log_);
    }

    // Children of this process that ended but were never reaped.
    static int zombieChildren() {
        int zombies = 0;
        DIR* dir = opendir("/proc");
        // Every /proc entry is tried; entries with no readable stat file fail the getline check
        // and are skipped.
        while (dirent* e = dir ? readdir(dir) : nullptr) {
            std::ifstream stat(std::string("/proc/") + e->d_name + "/stat");
            std::string line;
            if (!std::getline(stat, line) || line.rfind(')') == std::string::npos) continue;
            char state = 0;
            int ppid = 0;
            // The command name in stat sits in parentheses and may itself hold spaces or ')'.
            // Parsing therefore starts after the last ')', where the state letter and the parent
            // pid follow.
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
        // Each argument is logged in its own brackets, so an argument that was split or expanded
        // on the way would show as several bracketed pieces.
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
    // A relative path is given from inside the work folder, so the expected log line shows the
    // backend turned it into an absolute path.
    fs::current_path(sandbox.work());
    // The name starts with '-' and holds spaces, ';' and $(x); the expected log shows it arriving
    // unchanged as a single argument.
    EXPECT_TRUE(platform::desktop().openPath("-rel dir/a;b $(x).txt"));
    fs::current_path(cwd);
    std::string log = logAfter(1);
    EXPECT_EQ(log, "xdg-open [" + (sandbox.work() / "-rel dir/a;b $(x).txt").string() + "]\n");

    EXPECT_TRUE(platform::desktop().openUrl("https://example.org/?a=1&b='2'"));
    // find is used rather than equality because the log still holds the first call's line.
    EXPECT_NE(logAfter(2).find("xdg-open [https://example.org/?a=1&b='2']\n"), std::string::npos);
}

TEST_F(DesktopBackend, RevealFallsBackToTheFolderAndLeavesNoZombies) {
    fs::path file = sandbox.work() / "a,b'c.txt";
    EXPECT_TRUE(platform::desktop().revealInFileManager(file.string()));
    std::string log = logAfter(2);
    // The file URI passed to dbus-send must percent-encode the comma and the quote, as %2C and
    // %27.
    EXPECT_NE(log.find("[array:string:file://" + sandbox.work().string() + "/a%2Cb%27c.txt]"),
              std::string::npos)
        << log;
    // dbus-send exits 1, so the backend falls back to opening the containing folder with xdg-open.
    EXPECT_NE(log.find("xdg-open [" + sandbox.work().string() + "]\n"), std::string::npos) << log;

    int zombies = 0;
    // Polls for up to about five seconds, since a child can end a moment after the call returns
    // and only then be reaped.
    for (int i = 0; i < 500 && (zombies = zombieChildren()) > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(zombies, 0);
}

// busctl stand-in: NameHasOwner answers true for the names in $ORV_TEST_OWNERS;
// any other call prints $ORV_TEST_ANSWER and exits with $ORV_TEST_EXIT.
class SessionBackend : public DesktopBackend {
protected:
    void SetUp() override {
        DesktopBackend::SetUp();
        fs::path file = sandbox.root() / "bin" / "busctl";
        std::ofstream(file)
            << "#!/bin/sh\nprintf 'busctl' >> \"$ORV_TEST_LOG\"\n"
            << "for a in \"$@\"; do printf ' [%s]' \"$a\" >> \"$ORV_TEST_LOG\"; done\n"
            << "echo >> \"$ORV_TEST_LOG\"\n"
            << "case \"$*\" in *NameHasOwner*)\n"
            << "  for o in $ORV_TEST_OWNERS; do case \"$*\" in *\" $o\") echo 'b true'; exit 0;; esac; done\n"
            << "  echo 'b false'; exit 0;; esac\n"
            << "echo \"$ORV_TEST_ANSWER\"; exit \"${ORV_TEST_EXIT:-0}\"\n";
        fs::permissions(file, fs::perms::owner_all);
        // The session id that the login1 TerminateSession fallback must name, as the last case
        // expects.
        setenv("XDG_SESSION_ID", "7", 1);
    }
    void TearDown() override {
        for (const char* name : {"ORV_TEST_OWNERS", "ORV_TEST_ANSWER", "ORV_TEST_EXIT", "XDG_SESSION_ID"})
            unsetenv(name);
        DesktopBackend::TearDown();
    }
    std::string calls() { return orvtest::readFile(sandbox.root() / "tools.log"); }
};

TEST_F(SessionBackend, AsksTheSessionManagerAndTakesItsNoForAnAnswer) {
    struct Case {
        const char* owners;
        int exitCode;
        bool restart;
        const char* expectedCall;
    } cases[] = {
        {"org.gnome.SessionManager", 0, false,
         "[org.gnome.SessionManager] [/org/gnome/SessionManager] [org.gnome.SessionManager] [Logout] [u] "
         "[1]"},
        {"org.kde.Shutdown", 0, true, "[org.kde.Shutdown] [/Shutdown] [org.kde.Shutdown] [logoutAndReboot]"},
        {"org.xfce.SessionManager", 1, false, "[Logout] [bb] [false] [true]"},
        {"", 0, true,
         "[--system] [--allow-interactive-authorization=yes] [call] [org.freedesktop.login1] "
         "[/org/freedesktop/login1] [org.freedesktop.login1.Manager] [Reboot] [b] [true]"},
        {"", 1, false, "[org.freedesktop.login1.Manager] [TerminateSession] [s] [7]"},
    };
    for (const auto& c : cases) {
        // The log is emptied before each case so the checks see only that case's calls.
        std::ofstream(sandbox.root() / "tools.log", std::ios::trunc).close();
        setenv("ORV_TEST_OWNERS", c.owners, 1);
        setenv("ORV_TEST_EXIT", std::to_string(c.exitCode).c_str(), 1);
        setenv("ORV_TEST_ANSWER", "Call failed: Operation inhibited", 1);
        platform::SessionControl& session = platform::sessionControl();
        bool accepted = c.restart ? session.restart() : session.logOff();
        std::string log = calls();
        EXPECT_EQ(accepted, c.exitCode == 0) << log;
        EXPECT_NE(log.find(c.expectedCall), std::string::npos) << log;
        // When a desktop session manager is present, login1 must never be tried, even after that
        // manager refused.
        if (*c.owners) {
            EXPECT_EQ(log.find("login1"), std::string::npos) << "a refusal was overridden: " << log;
        }
        if (c.exitCode != 0) {
            EXPECT_NE(session.lastRefusal().find("inhibited"), std::string::npos);
        }
        EXPECT_EQ(log.find("terminate-session"), std::string::npos);
    }
}

} // namespace
