#include "platform/file_use.h"
#include "platform/posix/fd_calls.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

OpenElsewhere openElsewhere(const File& file) {
    const int fd = static_cast<int>(file.nativeHandle());
    if (fd < 0) return OpenElsewhere::Unknown;
    // Someone opening the file while the lease is held breaks it with a signal
    // to us: SIGIO would end the program, SIGURG is ignored unless handled.
    if (::fcntl(fd, F_SETSIG, SIGURG) != 0) return OpenElsewhere::Unknown;
    if (::fcntl(fd, F_SETLEASE, F_WRLCK) == 0) {
        ::fcntl(fd, F_SETLEASE, F_UNLCK);
        ::fcntl(fd, F_SETSIG, 0);
        return OpenElsewhere::No;
    }
    const int error = errno;
    ::fcntl(fd, F_SETSIG, 0);
    return error == EAGAIN || error == EBUSY ? OpenElsewhere::Yes : OpenElsewhere::Unknown;
}

Status flushData(File& file) {
    const int fd = static_cast<int>(file.nativeHandle());
    if (::fdatasync(fd) == 0) return {};
    return systemFailure("write", file.path());
}

} // namespace platform
