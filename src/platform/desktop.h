#pragma once
// Services that reach outside the suite and that tests cannot sandbox: opening
// files and web addresses, showing a file in the file manager, sounds, the
// process list, logging off and restarting. The real backend is installed by
// default; tests install the recording fakes of tests/support/platform/fakes.h instead.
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
};

// The process list and ending a process.
class Processes {
public:
    virtual ~Processes() = default;
    virtual std::vector<ProcessInfo> snapshot() = 0;
    // Asks the process to end (SIGTERM). False when it does not exist or may not be ended.
    virtual bool terminate(int pid) = 0;
};

// Ending the user's session or restarting the machine.
class SessionControl {
public:
    virtual ~SessionControl() = default;
    virtual bool logOff() = 0;
    virtual bool restart() = 0;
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
