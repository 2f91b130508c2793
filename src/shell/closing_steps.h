#pragma once
// The house-keeping the main window does when it closes, in a fixed order. The
// shell owns the order; each tool fills in its own step. A step that throws is
// dropped (and written to the debug log) and the next one still runs: nothing
// may stop the program closing.
#include <array>
#include <functional>
#include <string>

namespace shell {

enum class ClosingStep {
    WriteBackArchiveList, // the archive list shown on the Zip Manager page
    EmptyTemp,            // the Temp data folder
    SaveDuplicateLists,   // when "Automatically save duplicate lists on exit" is on
    ExpireRescueBackups,  // when "Keep backups for" is on
};
inline constexpr int kClosingStepCount = 4;

class ClosingSteps {
public:
    // Installs (or with nullptr removes) the work of one step.
    void set(ClosingStep step, std::function<void()> work);
    bool has(ClosingStep step) const;
    // Runs the step if installed; true when it ran without throwing.
    bool run(ClosingStep step) noexcept;

private:
    std::array<std::function<void()>, kClosingStepCount> steps_;
};

} // namespace shell
