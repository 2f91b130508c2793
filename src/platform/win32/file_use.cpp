#include "platform/file_use.h"
#include "platform/win32/nt_calls.h"

namespace platform {

// Windows keeps no count of a file's handles a program may read; a second open
// without sharing would fail on our own handle too, so it cannot tell here.
OpenElsewhere openElsewhere(const File&) {
    return OpenElsewhere::Unknown;
}

Status flushData(File& file) {
    if (FlushFileBuffers(reinterpret_cast<HANDLE>(file.nativeHandle()))) return {};
    return win32::systemFailure("flush", file.path());
}

} // namespace platform
