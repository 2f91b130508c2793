/*
 * BusyLocks keeps named controls, each with a kind and getter, setter and liveness hooks. lock()
 * saves every live control's state and forces it by kind; unlock() restores only entries that lock
 * changed and that are still alive. add() replaces an entry of the same name and applies the lock
 * at once if locked.
 */
#include "shell/busy_locks.h"

#include <algorithm>

namespace shell {

void BusyLocks::add(const std::string& name, Kind kind, ControlSwitch control) {
    // Removing first keeps each name at most once.
    remove(name);
    Entry e{name, kind, std::move(control)};
    // A control added while locked is locked at once, so unlock() treats it like the others.
    if (locked_ && alive(e) && kind != Kind::KeepDownState) {
        e.saved = e.control.get();
        e.control.set(kind == Kind::Enable);
        e.changed = true;
    }
    entries_.push_back(std::move(e));
}

void BusyLocks::remove(const std::string& name) {
    entries_.erase(
        std::remove_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.name == name; }),
        entries_.end());
}

void BusyLocks::lock() {
    if (locked_) return;
    locked_ = true;
    for (Entry& e : entries_) {
        e.changed = false;
        // A dead control keeps changed false, so unlock() leaves it alone.
        if (!alive(e)) continue;
        e.saved = e.control.get();
        e.changed = true;
        // KeepDownState entries are only saved here, never set.
        if (e.kind != Kind::KeepDownState) e.control.set(e.kind == Kind::Enable);
    }
}

void BusyLocks::unlock() {
    if (!locked_) return;
    locked_ = false;
    for (Entry& e : entries_) {
        if (e.changed && alive(e)) e.control.set(e.saved);
        e.changed = false;
    }
}

std::vector<std::string> BusyLocks::names() const {
    std::vector<std::string> out;
    for (const Entry& e : entries_)
        out.push_back(e.name);
    return out;
}

} // namespace shell
