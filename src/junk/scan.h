#pragma once
// The junk scan: runs rule steps in order, each only when its check box is
// checked at the moment the scan reaches it, and builds one category per step
// that found files. Synchronous; the observer hears about progress and is asked
// often whether to stop, which is where a window lets its events run.
#include "junk/records.h"
#include "junk/rules.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace junk {

class ScanObserver {
public:
    virtual ~ScanObserver() = default;
    virtual void stepStarted(const JunkStep&) {}
    // The step's files were found; total records are being built.
    virtual void collecting(std::size_t /*total*/) {}
    virtual void collected(std::size_t /*done*/) {}
    // A category was appended to the result.
    virtual void categoryAdded(const JunkResult&) {}
    // Asked while walking and for every record; true ends the scan.
    virtual bool cancelled() { return false; }
};

enum class ScanEnd {
    Completed, // every step ran
    Cancelled, // the observer asked to stop: the result is empty
};

using BoxChecked = std::function<bool(const std::string& box)>;

// Clears result and fills it. A cancelled scan leaves it empty.
ScanEnd runJunkScan(const std::vector<JunkStep>& steps, const BoxChecked& isChecked, JunkResult& result,
                    ScanObserver& observer);

// Sorts paths as the scan lists them: ascending, case ignored.
bool pathLess(const std::string& a, const std::string& b);

} // namespace junk
