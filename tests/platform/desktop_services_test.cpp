/*
 * Tests the desktop, session and process services in two settings. While a FakeServicesGuard
 * lives, platform::desktop(), sessionControl() and processes() return fakes that record each
 * request and answer as scripted; after it is destroyed, the real services are back. The real
 * process tests fork children that wait in pause(), end them through the service, and confirm by
 * waitpid that the expected signal arrived. terminateListed is checked to signal a pid only while
 * it still runs the very program and start time that were listed.
 */
#include "platform/desktop.h"
#include "platform/fakes.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(FakeServices, RecordRequestsWhileInstalledAndStepAsideAfter) {
    {
        platform::FakeServicesGuard fakes;
        EXPECT_TRUE(platform::desktop().openPath("/data/a.txt"));
        EXPECT_TRUE(platform::desktop().revealInFileManager("/data/b.txt"));
        // Setting result to false makes the fake desktop's later calls fail, as the next two
        // checks show, while they are still recorded.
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
    // Once the guard is destroyed, the accessors must return the real services again, so no fake
    // type is behind them.
    EXPECT_EQ(dynamic_cast<platform::FakeDesktop*>(&platform::desktop()), nullptr);
    EXPECT_EQ(dynamic_cast<platform::FakeSessionControl*>(&platform::sessionControl()), nullptr);
}

TEST(FakeServices, ProcessesEndAsScripted) {
    platform::FakeServicesGuard fakes;
    fakes.processes().list = {{10, "firefox-esr"}, {11, "chrome"}, {12, "init"}};
    // terminateResults overrides the answer for one pid; a pid not in list fails anyway, as 99
    // shows.
    fakes.processes().terminateResults[12] = false; // not ours to end

    EXPECT_TRUE(platform::processes().terminate(10));
    EXPECT_FALSE(platform::processes().terminate(12));
    EXPECT_FALSE(platform::processes().terminate(99));
    // Every request is recorded, whether it succeeded or not.
    EXPECT_EQ(fakes.processes().terminated, (std::vector<int>{10, 12, 99}));
    std::vector<int> left;
    for (const auto& p : platform::processes().snapshot())
        left.push_back(p.pid);
    // Only the pid that was ended leaves the list; the refused 12 and the unknown 99 change
    // nothing.
    EXPECT_EQ(left, (std::vector<int>{11, 12}));
}

TEST(RealProcesses, ListsThisProcessByItsExecutableName) {
    std::string self = std::filesystem::read_symlink("/proc/self/exe").filename().string();
    bool found = false;
    // found ends true only if this pid is listed under the file name of the running executable.
    for (const auto& p : platform::processes().snapshot())
        if (p.pid == getpid()) found = p.executableName == self;
    EXPECT_TRUE(found) << self;
}

TEST(RealProcesses, EndsOnlyTheProcessItIsGiven) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child waits in pause() until a signal arrives, so only a signal sent by terminate
        // ends it.
        pause();
        _exit(0);
    }
    EXPECT_TRUE(platform::processes().terminate(child));
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // terminate is expected to send SIGTERM, and the child, with no handler, dies by that signal.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    // After waitpid reaped the child its pid no longer exists, so a second terminate must fail.
    EXPECT_FALSE(platform::processes().terminate(child)) << "already gone";

    // Pid 0 would signal a whole process group: try it inside a child that is
    // alone in its own group, so a mistake could only end that child.
    pid_t probe = fork();
    ASSERT_GE(probe, 0);
    if (probe == 0) {
        // setpgid makes the probe the only member of a new process group, so a signal sent to pid
        // 0 could reach only the probe.
        setpgid(0, 0);
        // Exit 0 means terminate(0) was refused. Had it sent SIGTERM, the probe would die by the
        // signal and fail the WIFEXITED check.
        _exit(platform::processes().terminate(0) ? 1 : 0);
    }
    ASSERT_EQ(waitpid(probe, &status, 0), probe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// The process as listed, from a fresh snapshot.
platform::ProcessInfo listed(pid_t pid) {
    for (const auto& p : platform::processes().snapshot())
        if (p.pid == pid) return p;
    // Returns an empty ProcessInfo when the pid is not listed; callers compare its pid to tell.
    return {};
}

bool stillRuns(pid_t pid) {
    int status = 0;
    // With WNOHANG, waitpid returns 0 only while the child still runs; an ended child is reaped
    // and gives its pid.
    return waitpid(pid, &status, WNOHANG) == 0;
}

TEST(RealProcesses, ListsTheExecutablePathAndStartTime) {
    auto self = listed(getpid());
    EXPECT_EQ(self.executablePath, std::filesystem::read_symlink("/proc/self/exe").string());
    // startTime is only checked to be nonzero, since the test fixes no unit for it.
    EXPECT_GT(self.startTime, 0u);
}

// A listed pid that now runs something else (another program, or one started
// later) is never signalled; the very process listed is.
TEST(RealProcesses, EndsAListedProcessOnlyWhileItsPidRunsThatVeryProcess) {
    struct Case {
        const char* what;
        std::function<void(platform::ProcessInfo&)> change;
        platform::Termination expected;
    };
    // Each row alters one field of a fresh listing, and either alteration must make
    // terminateListed treat the pid as Gone.
    const Case cases[] = {
        {"the process listed", [](platform::ProcessInfo&) {}, platform::Termination::Asked},
        {"started at another moment", [](platform::ProcessInfo& p) { ++p.startTime; },
         platform::Termination::Gone},
        {"another program", [](platform::ProcessInfo& p) { p.executablePath = "/usr/bin/firefox"; },
         platform::Termination::Gone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            pause();
            _exit(0);
        }
        auto record = listed(child);
        ASSERT_EQ(record.pid, child);
        c.change(record);
        EXPECT_EQ(platform::processes().terminateListed(record), c.expected);
        int status = 0;
        if (c.expected == platform::Termination::Asked) {
            ASSERT_EQ(waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
            // The same record, once its process was reaped, names a pid that no longer runs, so
            // the answer is Gone.
            EXPECT_EQ(platform::processes().terminateListed(record), platform::Termination::Gone);
        } else {
            EXPECT_TRUE(stillRuns(child)) << "a process that was not the one listed was ended";
            // A child the service did not end is killed and reaped here so it does not outlive the
            // case.
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
        }
    }
}

// The pid of a listed program now runs another one (exec keeps the pid): it is left alone.
TEST(RealProcesses, APidThatNowRunsAnotherProgramIsLeftAlone) {
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(go[1]);
        char c;
        // The child execs sleep only after the parent has listed it, so the record names the test
        // program while the pid later runs sleep.
        if (read(go[0], &c, 1) == 1) execlp("sleep", "sleep", "30", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(go[0]);
    auto record = listed(child); // still this test program
    ASSERT_EQ(record.pid, child);
    ASSERT_EQ(write(go[1], "x", 1), 1);
    close(go[1]);
    // Polls for up to about five seconds until the listing shows sleep under this pid.
    for (int i = 0; i < 500 && listed(child).executableName != "sleep"; ++i)
        usleep(10000);
    ASSERT_EQ(listed(child).executableName, "sleep");

    // The pid is the same but its executable changed, so terminateListed must not signal it.
    EXPECT_EQ(platform::processes().terminateListed(record), platform::Termination::Gone);
    EXPECT_TRUE(stillRuns(child));
    int status = 0;
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
}

TEST(FakeServices, AListedProcessIsEndedOnlyWhileItsPidRunsTheSameProgram) {
    platform::FakeServicesGuard fakes;
    platform::ProcessInfo chrome{4242, "chrome", "/opt/google/chrome/chrome", 100};
    // Same pid, but another program and start time, so the chrome that was listed counts as gone.
    fakes.processes().list = {{4242, "bash", "/usr/bin/bash", 900}};
    EXPECT_EQ(platform::processes().terminateListed(chrome), platform::Termination::Gone);
    fakes.processes().list = {chrome};
    // The pid now runs the listed program but terminate is refused, so the result is Refused
    // rather than Gone.
    fakes.processes().terminateResults[4242] = false;
    EXPECT_EQ(platform::processes().terminateListed(chrome), platform::Termination::Refused);
    fakes.processes().terminateResults.clear();
    EXPECT_EQ(platform::processes().terminateListed(chrome), platform::Termination::Asked);
    // Only the two calls where the pid matched reached terminate; the Gone case sent nothing.
    EXPECT_EQ(fakes.processes().terminated, (std::vector<int>{4242, 4242}));
}

TEST(RealDesktop, RefusesWhatItCannotPlayOrOpen) {
    EXPECT_FALSE(platform::desktop().playSound("/nonexistent/sound.wav"));
    // A URL starting with "--", and an empty path below, must be refused as well.
    EXPECT_FALSE(platform::desktop().openUrl("--help"));
    EXPECT_FALSE(platform::desktop().openPath(""));
}

} // namespace
