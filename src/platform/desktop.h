#pragma once
// Services that reach outside the suite and that tests cannot sandbox: opening
// files and web addresses, showing a file in the file manager, sounds, the
// process list, logging off and restarting. The real backend is installed by
// default; tests install the recording fakes of tests/support/platform/fakes.h instead.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// Opening things with the user's default programs.
class Desktop {
public:
    virtual ~Desktop() = default;
    // Opens a file or folder with its default application (xdg-open). False when it could not be started.
    virtual bool openPath(const std::string& path) = 0;
    // The same, and failed() is called (on another thread, maybe much later) when
    // the opener started but reported that nothing could open the file.
    virtual bool openPathWatched(const std::string& path, std::function<void()> failed) {
        (void)failed;
        return openPath(path);
    }
    // Opens a web address in the default browser.
    virtual bool openUrl(const std::string& url) = 0;
    // Shows the file selected in the file manager, or at least opens its folder.
    virtual bool revealInFileManager(const std::string& path) = 0;
    // Plays a wave file without waiting for it to end.
    virtual bool playSound(const std::string& wavePath) = 0;
};

struct ProcessInfo {
    int pid = 0;
    std::string executableName; // file name of the executable ("firefox-esr"), or the command name
    // Full path of the executable; empty when hidden (another user's process).
    std::string executablePath = {};
    std::uint64_t startTime = 0; // when it started, in clock ticks after boot (0: unknown)
};

// True when two listings show the same process (a reused pid differs in program or start time).
inline bool sameProcess(const ProcessInfo& a, const ProcessInfo& b) {
    return a.pid == b.pid && a.executableName == b.executableName && a.executablePath == b.executablePath &&
           a.startTime == b.startTime;
}

// What became of a request to end a listed process.
enum class Termination {
    Asked,   // the process listed was asked to end
    Gone,    // it no longer runs (its pid may now be another program's, which was left alone)
    Refused, // it runs but may not be ended
};

// The process list and ending a process.
class Processes {
public:
    virtual ~Processes() = default;
    virtual std::vector<ProcessInfo> snapshot() = 0;
    // Asks the process to end (SIGTERM). False when it does not exist or may not be ended.
    virtual bool terminate(int pid) = 0;
    // Asks a process from an earlier snapshot to end, only while its pid still runs that
    // program, started at that moment: a pid freed and reused since is never signalled.
    virtual Termination terminateListed(const ProcessInfo& listed) {
        for (const ProcessInfo& now : snapshot())
            if (now.pid == listed.pid) {
                if (!sameProcess(now, listed)) return Termination::Gone;
                return terminate(listed.pid) ? Termination::Asked : Termination::Refused;
            }
        return Termination::Gone;
    }
};

// Ending the user's session or restarting the machine. Both only ask: other
// programs may still save their work or refuse. False when the request was
// refused or could not be made; lastRefusal() then says why.
class SessionControl {
public:
    virtual ~SessionControl() = default;
    virtual bool logOff() = 0;
    virtual bool restart() = 0;
    virtual std::string lastRefusal() const { return {}; }
};

// The services in use. They start as the real backend.
Desktop& desktop();
Processes& processes();
SessionControl& sessionControl();

// Replaces a service (tests). Passing nullptr restores the real backend.
void setDesktop(std::shared_ptr<Desktop> service);
void setProcesses(std::shared_ptr<Processes> service);
void setSessionControl(std::shared_ptr<SessionControl> service);

} // namespace platform
