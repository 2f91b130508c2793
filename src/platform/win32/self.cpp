/*
 * Answers two questions about the running process: whether one of its standard streams is attached
 * to a console, and the full path of its own executable.
 */
#include "platform/self.h"
#include "platform/win32/nt_calls.h"

namespace platform {

bool isTerminal(StandardStream stream) {
    DWORD which = stream == StandardStream::Input    ? STD_INPUT_HANDLE
                  : stream == StandardStream::Output ? STD_OUTPUT_HANDLE
                                                     : STD_ERROR_HANDLE;
    // A console answers GetConsoleMode; a pipe, a file or NUL does not (NUL would pass _isatty).
    DWORD mode = 0;
    HANDLE handle = GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

std::filesystem::path runningProgramPath() {
    std::wstring buffer(MAX_PATH, L'\0');
    // The buffer starts at MAX_PATH characters and doubles until the name fits; a result equal to
    // the buffer size means the name was cut short, and once the size passes 32768 the loop gives
    // up with an empty path.
    while (buffer.size() <= 32768) {
        DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return {};
        if (n < buffer.size()) {
            buffer.resize(n);
            return std::filesystem::path(buffer);
        }
        buffer.resize(buffer.size() * 2);
    }
    return {};
}

} // namespace platform
