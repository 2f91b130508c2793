/*
 * Hands out the Desktop, Processes and SessionControl services, each held in a Slot. A Slot makes
 * the backend on first use and lets tests replace it through the set functions. get returns a
 * reference to the object held in the slot's shared_ptr, so that reference stays valid only until
 * a later set replaces the object.
 */
#include "platform/desktop.h"
#include "platform/service_backends.h"

#include <mutex>

namespace platform {

namespace {

// One slot per service. The real backend is made on first use and again when a
// test hands back nullptr.
template <class Service> class Slot {
public:
    explicit Slot(std::shared_ptr<Service> (*make)()) : make_(make) {}
    Service& get() {
        std::lock_guard lock(mutex_);
        if (!current_) current_ = make_();
        return *current_;
    }
    void set(std::shared_ptr<Service> service) {
        std::lock_guard lock(mutex_);
        // nullptr puts back a freshly made backend, not the one made before.
        current_ = service ? std::move(service) : make_();
    }

private:
    std::shared_ptr<Service> (*make_)();
    std::shared_ptr<Service> current_;
    std::mutex mutex_;
};

Slot<Desktop>& desktopSlot() {
    // Made on the first call; the static's initialization runs once even with several threads.
    static Slot<Desktop> slot(&backend::makeDesktop);
    return slot;
}
Slot<Processes>& processesSlot() {
    static Slot<Processes> slot(&backend::makeProcesses);
    return slot;
}
Slot<SessionControl>& sessionSlot() {
    static Slot<SessionControl> slot(&backend::makeSessionControl);
    return slot;
}

} // namespace

Desktop& desktop() {
    return desktopSlot().get();
}
Processes& processes() {
    return processesSlot().get();
}
SessionControl& sessionControl() {
    return sessionSlot().get();
}

void setDesktop(std::shared_ptr<Desktop> service) {
    desktopSlot().set(std::move(service));
}
void setProcesses(std::shared_ptr<Processes> service) {
    processesSlot().set(std::move(service));
}
void setSessionControl(std::shared_ptr<SessionControl> service) {
    sessionSlot().set(std::move(service));
}

} // namespace platform
