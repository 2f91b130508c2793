// No fork and no mount namespaces here: the isolated parts of tests skip.
#include "support/isolation.h"

namespace orvtest {

int runIsolated(const Isolation&, const std::function<bool()>&, const std::function<int()>&) {
    return kCannotIsolate;
}

} // namespace orvtest
