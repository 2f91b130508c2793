#pragma once
// The controls a long operation locks while the busy window is shown. Tools add
// their controls once; lock() changes each as its entry says and remembers what
// it found, and unlock() puts back exactly that, so a control that was already
// disabled before stays disabled afterwards.
#include <functional>
#include <string>
#include <vector>

namespace shell {

// How one property of a control is reached: read it, and set it.
struct ControlSwitch {
    std::function<bool()> get; // nullptr or returning false when the control is gone
    std::function<void(bool)> set;
    std::function<bool()> alive; // nullptr: always there
};

class BusyLocks {
public:
    enum class Kind {
        Disable,       // disabled while busy (the usual case)
        Enable,        // enabled while busy (a "Cancel" button)
        KeepDownState, // a toggle button: its down state is remembered and put back (the "Flat" rule)
    };

    // Adds a control under a name (for tests and for removing it again).
    void add(const std::string& name, Kind kind, ControlSwitch control);
    void remove(const std::string& name);
    // Locking twice in a row does nothing the second time, so a nested caller
    // cannot make the "before" state a locked one.
    void lock();
    void unlock();
    bool locked() const { return locked_; }
    std::vector<std::string> names() const;

private:
    struct Entry {
        std::string name;
        Kind kind;
        ControlSwitch control;
        bool saved = false;   // the state found at lock()
        bool changed = false; // lock() touched it
    };
    static bool alive(const Entry& e) { return !e.control.alive || e.control.alive(); }
    std::vector<Entry> entries_;
    bool locked_ = false;
};

} // namespace shell
