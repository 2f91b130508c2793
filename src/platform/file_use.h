#pragma once
// More about an open file than File itself offers: whether it is open anywhere
// else too (where the system can tell), and pushing only its contents to the disk.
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

// Pushes the file's contents to the disk, with its size but not its times
// (cheaper than File::flush when the same bytes are overwritten again and again).
Status flushData(File& file);

} // namespace platform
