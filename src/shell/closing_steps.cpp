/*
 * ClosingSteps keeps one optional function per step in an array indexed by the enum's value. run()
 * calls it, catches and logs any exception under the step's number, and returns false only when
 * the step threw.
 */
#include "shell/closing_steps.h"

#include "platform/failure.h"

#include <exception>
#include <string>

namespace shell {

void ClosingSteps::set(ClosingStep step, std::function<void()> work) {
    steps_[int(step)] = std::move(work);
}

bool ClosingSteps::has(ClosingStep step) const {
    return bool(steps_[int(step)]);
}

bool ClosingSteps::run(ClosingStep step) noexcept {
    auto& work = steps_[int(step)];
    // A step never installed counts as success.
    if (!work) return true;
    try {
        work();
        return true;
    } catch (const std::exception& e) {
        platform::debugLog("closing step " + std::to_string(int(step)), e.what());
    } catch (...) {
        platform::debugLog("closing step " + std::to_string(int(step)), "unknown failure");
    }
    return false;
}

} // namespace shell
