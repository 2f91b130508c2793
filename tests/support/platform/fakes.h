#pragma once
// Recording stand-ins for the services of platform/desktop.h, for engine and
// window tests: nothing is opened, played, ended or logged off; every request
// is written down so a test can compare what was asked with what it expected.
#include "platform/desktop.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class FakeDesktop : public Desktop {
public:
    struct Call {
        std::string action; // "openPath", "openUrl", "reveal" or "playSound"
        std::string argument;
        bool operator==(const Call&) const = default;
    };
    std::vector<Call> calls;
    bool result = true; // what every request answers

    bool openPath(const std::string& path) override { return record("openPath", path); }
    bool openUrl(const std::string& url) override { return record("openUrl", url); }
    bool revealInFileManager(const std::string& path) override { return record("reveal", path); }
    bool playSound(const std::string& wavePath) override { return record("playSound", wavePath); }

private:
    bool record(const char* action, const std::string& argument);
};

// A scripted process list. terminate() succeeds for a listed pid (and takes it
// off the list) unless terminateResults says otherwise for that pid.
class FakeProcesses : public Processes {
public:
    std::vector<ProcessInfo> list;
    std::map<int, bool> terminateResults;
    std::vector<int> terminated; // every pid asked to end, in order

    std::vector<ProcessInfo> snapshot() override { return list; }
    bool terminate(int pid) override;
};

class FakeSessionControl : public SessionControl {
public:
    int logOffCalls = 0;
    int restartCalls = 0;
    bool result = true;

    bool logOff() override { return ++logOffCalls, result; }
    bool restart() override { return ++restartCalls, result; }
};

// Installs fresh fakes for its lifetime and puts the real services back after.
class FakeServicesGuard {
public:
    FakeServicesGuard();
    ~FakeServicesGuard();
    FakeServicesGuard(const FakeServicesGuard&) = delete;
    FakeServicesGuard& operator=(const FakeServicesGuard&) = delete;

    FakeDesktop& desktop() { return *desktop_; }
    FakeProcesses& processes() { return *processes_; }
    FakeSessionControl& session() { return *session_; }

private:
    std::shared_ptr<FakeDesktop> desktop_;
    std::shared_ptr<FakeProcesses> processes_;
    std::shared_ptr<FakeSessionControl> session_;
};

} // namespace platform
