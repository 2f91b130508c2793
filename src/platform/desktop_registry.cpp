/*
 * Holds one shared instance each of the Desktop, Processes and SessionControl services. Each slot
 * starts with a do-nothing object that reports failure or an empty snapshot, so callers can use a
 * service before a backend is installed. A set function replaces the instance, and passing null
 * restores the do-nothing object instead of leaving the slot empty.
 */
#include "platform/desktop.h"

namespace platform {

namespace {

// Stands in until a real backend is installed: does nothing and reports failure.
class NullDesktop : public Desktop {
public:
    bool openPath(const std::string&) override { return false; }
    bool openUrl(const std::string&) override { return false; }
    bool revealInFileManager(const std::string&) override { return false; }
    bool playSound(const std::string&) override { return false; }
};

class NullProcesses : public Processes {
public:
    std::vector<ProcessInfo> snapshot() override { return {}; }
    bool terminate(int) override { return false; }
};

class NullSessionControl : public SessionControl {
public:
    bool logOff() override { return false; }
    bool restart() override { return false; }
};

// The function-local static is built on first use, and each Service/Null pair gets its own slot.
// install assigns through this same reference.
template <class Service, class Null> std::shared_ptr<Service>& slot() {
    static std::shared_ptr<Service> current = std::make_shared<Null>();
    return current;
}

template <class Service, class Null> void install(std::shared_ptr<Service> service) {
    // A null service falls back to a fresh Null object, so the getters above never dereference an
    // empty pointer.
    slot<Service, Null>() = service ? std::move(service) : std::make_shared<Null>();
}

} // namespace

Desktop& desktop() {
    return *slot<Desktop, NullDesktop>();
}
Processes& processes() {
    return *slot<Processes, NullProcesses>();
}
SessionControl& sessionControl() {
    return *slot<SessionControl, NullSessionControl>();
}

void setDesktop(std::shared_ptr<Desktop> service) {
    install<Desktop, NullDesktop>(std::move(service));
}
void setProcesses(std::shared_ptr<Processes> service) {
    install<Processes, NullProcesses>(std::move(service));
}
void setSessionControl(std::shared_ptr<SessionControl> service) {
    install<SessionControl, NullSessionControl>(std::move(service));
}

} // namespace platform
