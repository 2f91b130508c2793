#include "platform/desktop.h"
#include "platform/fakes.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(FakeServices, RecordRequestsWhileInstalledAndStepAsideAfter) {
    {
        platform::FakeServicesGuard fakes;
        EXPECT_TRUE(platform::desktop().openPath("/data/a.txt"));
        EXPECT_TRUE(platform::desktop().revealInFileManager("/data/b.txt"));
        fakes.desktop().result = false;
        EXPECT_FALSE(platform::desktop().openUrl("https://example.org/"));
        EXPECT_FALSE(platform::desktop().playSound("/snd/lid.wav"));
        using Call = platform::FakeDesktop::Call;
        EXPECT_EQ(fakes.desktop().calls, (std::vector<Call>{{"openPath", "/data/a.txt"},
                                                            {"reveal", "/data/b.txt"},
                                                            {"openUrl", "https://example.org/"},
                                                            {"playSound", "/snd/lid.wav"}}));

        EXPECT_TRUE(platform::sessionControl().logOff());
        EXPECT_TRUE(platform::sessionControl().restart());
        EXPECT_EQ(fakes.session().logOffCalls, 1);
        EXPECT_EQ(fakes.session().restartCalls, 1);
    }
    EXPECT_EQ(dynamic_cast<platform::FakeDesktop*>(&platform::desktop()), nullptr);
    EXPECT_EQ(dynamic_cast<platform::FakeSessionControl*>(&platform::sessionControl()), nullptr);
}

TEST(FakeServices, ProcessesEndAsScripted) {
    platform::FakeServicesGuard fakes;
    fakes.processes().list = {{10, "firefox-esr"}, {11, "chrome"}, {12, "init"}};
    fakes.processes().terminateResults[12] = false; // not ours to end

    EXPECT_TRUE(platform::processes().terminate(10));
    EXPECT_FALSE(platform::processes().terminate(12));
    EXPECT_FALSE(platform::processes().terminate(99));
    EXPECT_EQ(fakes.processes().terminated, (std::vector<int>{10, 12, 99}));
    std::vector<int> left;
    for (const auto& p : platform::processes().snapshot())
        left.push_back(p.pid);
    EXPECT_EQ(left, (std::vector<int>{11, 12}));
}

TEST(RealProcesses, ListsThisProcessByItsExecutableName) {
    std::string self = std::filesystem::read_symlink("/proc/self/exe").filename().string();
    bool found = false;
    for (const auto& p : platform::processes().snapshot())
        if (p.pid == getpid()) found = p.executableName == self;
    EXPECT_TRUE(found) << self;
}

TEST(RealProcesses, EndsOnlyTheProcessItIsGiven) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        pause();
        _exit(0);
    }
    EXPECT_TRUE(platform::processes().terminate(child));
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    EXPECT_FALSE(platform::processes().terminate(child)) << "already gone";

    // Pid 0 would signal a whole process group: try it inside a child that is
    // alone in its own group, so a mistake could only end that child.
    pid_t probe = fork();
    ASSERT_GE(probe, 0);
    if (probe == 0) {
        setpgid(0, 0);
        _exit(platform::processes().terminate(0) ? 1 : 0);
    }
    ASSERT_EQ(waitpid(probe, &status, 0), probe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(RealDesktop, RefusesWhatItCannotPlayOrOpen) {
    EXPECT_FALSE(platform::desktop().playSound("/nonexistent/sound.wav"));
    EXPECT_FALSE(platform::desktop().openUrl("--help"));
    EXPECT_FALSE(platform::desktop().openPath(""));
}

} // namespace
