/*
 * Tests three shell pieces: BusyLocks, which changes registered controls while busy and puts them
 * back afterwards; ClosingSteps, which runs named shutdown steps one at a time; and
 * loadStringListFile, which reads a list of lines from a file. Controls are faked through three
 * callbacks, so the tests never need real widgets.
 */
#include "shell/busy_locks.h"
#include "shell/closing_steps.h"
#include "shell/string_list_file.h"

#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {
using Kind = shell::BusyLocks::Kind;

// A control with one boolean property (enabled, or down for a toggle button).
struct FakeControl {
    bool state;
    // Read through the third callback; once false, the locks must leave this control alone.
    bool alive = true;
    shell::ControlSwitch wire() {
        // Read, write, and alive callbacks capture this, so the FakeControl must outlive any lock
        // or unlock that uses them.
        return {[this] { return state; }, [this](bool v) { state = v; }, [this] { return alive; }};
    }
};

// Each row gives a lock kind, the state before locking, and the state expected while locked.
TEST(BusyLocks, LockChangesEachControlAndUnlockPutsBackWhatItFound) {
    struct Case {
        Kind kind;
        bool before;
        bool whileBusy;
    } cases[] = {
        {Kind::Disable, true, false},      {Kind::Disable, false, false}, // already disabled stays disabled
        {Kind::Enable, false, true},       {Kind::Enable, true, true},
        {Kind::KeepDownState, true, true}, {Kind::KeepDownState, false, false},
    };
    for (const Case& c : cases) {
        FakeControl control{c.before};
        // A fresh control and lock set per row, so no state from one row leaks into the next.
        shell::BusyLocks locks;
        locks.add("c", c.kind, control.wire());
        locks.lock();
        EXPECT_EQ(control.state, c.whileBusy);
        // The toggle button may be pressed while busy (the tool presses "Flat"); its old state comes back.
        if (c.kind == Kind::KeepDownState) control.state = !c.before;
        locks.unlock();
        EXPECT_EQ(control.state, c.before);
    }
}

// After two locks, a single unlock restores the states seen by the first lock, not the false ones
// the second lock found.
TEST(BusyLocks, SecondLockDoesNotRecordTheLockedStateAndGoneControlsAreSkipped) {
    FakeControl a{true}, gone{true};
    shell::BusyLocks locks;
    locks.add("a", Kind::Disable, a.wire());
    locks.add("gone", Kind::Disable, gone.wire());
    locks.lock();
    locks.lock(); // a nested caller
    // Marked dead between lock and unlock, so unlock must not call its setter and the false set by
    // lock remains.
    gone.alive = false;
    locks.unlock();
    EXPECT_TRUE(a.state);
    EXPECT_FALSE(gone.state); // not touched once gone
    // A control registered while locked is locked at once and restored with the others.
    FakeControl late{true};
    locks.lock();
    locks.add("late", Kind::Disable, late.wire());
    EXPECT_FALSE(late.state);
    locks.unlock();
    EXPECT_TRUE(late.state);
    EXPECT_FALSE(locks.locked());
}

// run returns false when the installed step throws, and the exception does not escape.
TEST(ClosingSteps, RunInTheCallersOrderAndAFailingStepDoesNotStopTheNext) {
    shell::ClosingSteps steps;
    std::string log;
    steps.set(shell::ClosingStep::WriteBackArchiveList, [&] {
        log += "a";
        throw std::runtime_error("disk full");
    });
    steps.set(shell::ClosingStep::SaveDuplicateLists, [&] { log += "s"; });
    EXPECT_FALSE(steps.run(shell::ClosingStep::WriteBackArchiveList));
    EXPECT_TRUE(steps.run(shell::ClosingStep::ExpireRescueBackups)); // not installed: nothing to do
    EXPECT_TRUE(steps.run(shell::ClosingStep::SaveDuplicateLists));
    // Both installed steps ran, in the order run was called.
    EXPECT_EQ(log, "as");
}

class ListFileTest : public orvtest::SandboxTest {};

// Each row's name says which encoding the bytes use; the expected lines are UTF-8, with line ends
// and any byte order mark removed.
TEST_F(ListFileTest, DecodesByByteOrderMarkAndFallsBackToWindows1252) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> lines;
    } cases[] = {
        {"utf8-bom", "\xEF\xBB\xBF*.tmp\r\n*.b\xC3\xA4k\r\n", {"*.tmp", "*.b\xC3\xA4k"}},
        {"utf16le", std::string("\xFF\xFE*\0.\0t\0\r\0\n\0~\0\xE4\0", 16), {"*.t", "~\xC3\xA4"}},
        {"utf16be", std::string("\xFE\xFF\0*\0\n\x20\xAC", 8), {"*", "\xE2\x82\xAC"}},
        {"cp1252", "caf\xE9\n\x80uro\n", {"caf\xC3\xA9", "\xE2\x82\xACuro"}},
        {"plain-utf8-no-last-newline", "a\nb\xC3\xA9", {"a", "b\xC3\xA9"}},
    };
    for (const Case& c : cases) {
        // Each row gets its own file, named after the row, inside the sandbox.
        auto path = sandbox.writeFile(c.name, c.bytes);
        EXPECT_EQ(shell::loadStringListFile(path), c.lines) << c.name;
    }
    // A file that does not exist gives an empty list, not an error.
    EXPECT_TRUE(shell::loadStringListFile(sandbox.work() / "missing").empty());
}
} // namespace
