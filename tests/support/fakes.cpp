/*
 * Out-of-line parts of the recording fakes. Each desktop request is appended to calls and answered
 * with result. Termination is scripted against list. The guard installs its three fakes when built
 * and hands nullptr to each setter when destroyed.
 */
#include "platform/fakes.h"

#include <algorithm>

namespace platform {

bool FakeDesktop::record(const char* action, const std::string& argument) {
    calls.push_back({action, argument});
    return result;
}

bool FakeProcesses::terminate(int pid) {
    terminated.push_back(pid);
    auto it = std::find_if(list.begin(), list.end(), [pid](const ProcessInfo& p) { return p.pid == pid; });
    auto scripted = terminateResults.find(pid);
    // A scripted answer for the pid wins over whether it is listed: pid 7 listed with
    // terminateResults[7] = false returns false and stays on the list.
    bool ok = scripted != terminateResults.end() ? scripted->second : it != list.end();
    if (ok && it != list.end()) list.erase(it);
    return ok;
}

FakeServicesGuard::FakeServicesGuard()
    : desktop_(std::make_shared<FakeDesktop>()), processes_(std::make_shared<FakeProcesses>()),
      session_(std::make_shared<FakeSessionControl>()) {
    setDesktop(desktop_);
    setProcesses(processes_);
    setSessionControl(session_);
}

FakeServicesGuard::~FakeServicesGuard() {
    setDesktop(nullptr);
    setProcesses(nullptr);
    setSessionControl(nullptr);
}

} // namespace platform
