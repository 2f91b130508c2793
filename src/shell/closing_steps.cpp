#include "shell/closing_steps.h"

namespace shell {

void ClosingSteps::set(ClosingStep step, std::function<void()> work) {
    steps_[int(step)] = std::move(work);
}

bool ClosingSteps::has(ClosingStep step) const {
    return bool(steps_[int(step)]);
}

bool ClosingSteps::run(ClosingStep step) noexcept {
    auto& work = steps_[int(step)];
    if (!work) return true;
    try {
        work();
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace shell
