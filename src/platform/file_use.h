#pragma once
// Whether an open file is open anywhere else too, where the system can tell.
#include "platform/file.h"

namespace platform {

enum class OpenElsewhere {
    No,      // only this handle has the file open
    Yes,     // another handle (usually another program) has it open
    Unknown, // the system cannot tell here (not the owner, or the file system does not say)
};

// Asks without waiting and without changing the file. On Linux a write lease
// is granted only when no other handle has the file open; it is let go at once.
OpenElsewhere openElsewhere(const File& file);

} // namespace platform
