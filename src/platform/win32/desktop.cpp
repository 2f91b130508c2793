// The shell, the process list and the session on Windows: ShellExecuteW,
// Toolhelp32 snapshots and ExitWindowsEx.
#include "platform/desktop.h"
#include "platform/service_backends.h"
#include "platform/win32/nt_calls.h"

#include <shellapi.h>
#include <tlhelp32.h>

namespace platform::backend {

using namespace win32;

namespace {

// Converts a UTF-8 path to wide characters and turns each forward slash into a backslash, so
// "C:/a/b.txt" becomes L"C:\a\b.txt" for the shell calls that take native paths.
std::wstring backslashed(std::string_view path) {
    std::wstring w = toWide(path);
    for (auto& c : w)
        if (c == L'/') c = L'\\';
    return w;
}

// Runs ShellExecuteW with no owner window and no working folder. The call returns a pseudo-handle
// whose integer value carries the result, so it is cast to an integer before the test.
bool shellOpen(const std::wstring& what, const wchar_t* parameters = nullptr, const wchar_t* verb = L"open") {
    auto rc = reinterpret_cast<std::intptr_t>(
        ShellExecuteW(nullptr, verb, what.c_str(), parameters, nullptr, SW_SHOWNORMAL));
    return rc > 32; // ShellExecute's own success test
}

class ShellDesktop : public Desktop {
public:
    bool openPath(const std::string& path) override { return shellOpen(backslashed(path)); }
    // The URL is passed as given, with no slash conversion, because its slashes are part of the
    // address.
    bool openUrl(const std::string& url) override { return shellOpen(toWide(url)); }
    bool revealInFileManager(const std::string& path) override {
        // Explorer's parameters are /select, followed by the quoted native path, so the containing
        // folder opens with that entry selected; the quotes keep a path with spaces as one
        // argument.
        std::wstring parameters = L"/select,\"" + backslashed(path) + L"\"";
        return shellOpen(L"explorer.exe", parameters.c_str());
    }
    bool playSound(const std::string& wavePath) override {
        // MessageBeep when no sound file: the shell's own sound.
        return wavePath.empty() ? MessageBeep(MB_OK) : shellOpen(backslashed(wavePath), nullptr, L"play");
    }
};

// Returns the creation time as the raw 64-bit FILETIME value, with the high word shifted up 32
// bits and joined to the low word. It returns 0 when the process cannot be opened or its times
// cannot be read.
std::uint64_t startTimeOf(DWORD pid) {
    HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!h) return 0;
    FILETIME created{}, exited{}, kernel{}, user{};
    std::uint64_t t = 0;
    if (GetProcessTimes(h, &created, &exited, &kernel, &user))
        t = (static_cast<std::uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
    CloseHandle(h);
    return t;
}

// The size goes in as the buffer's capacity in characters and comes back as the count written,
// without the terminator, which is why {buffer, size} is converted. It returns an empty string on
// any failure.
std::string imagePathOf(DWORD pid) {
    HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!h) return {};
    wchar_t buffer[MAX_PATH * 4];
    DWORD size = MAX_PATH * 4;
    std::string path =
        QueryFullProcessImageNameW(h, 0, buffer, &size) ? fromWide({buffer, size}) : std::string();
    CloseHandle(h);
    return path;
}

class ToolhelpProcesses : public Processes {
public:
    // Walks one Toolhelp snapshot of the processes; dwSize must be set before Process32FirstW or
    // the walk fails. Each entry opens its process twice more, once for the path and once for the
    // start time. A process that cannot be opened is still listed, with an empty path and a start
    // time of 0. The result is an empty vector if the snapshot fails.
    std::vector<ProcessInfo> snapshot() override {
        std::vector<ProcessInfo> out;
        HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
        if (snap == INVALID_HANDLE_VALUE) return out;
        PROCESSENTRY32W entry{};
        entry.dwSize = sizeof entry;
        for (BOOL more = Process32FirstW(snap, &entry); more; more = Process32NextW(snap, &entry)) {
            ProcessInfo info;
            info.pid = static_cast<int>(entry.th32ProcessID);
            info.executableName = fromWide(entry.szExeFile);
            info.executablePath = imagePathOf(entry.th32ProcessID);
            info.startTime = startTimeOf(entry.th32ProcessID);
            out.push_back(std::move(info));
        }
        CloseHandle(snap);
        return out;
    }
    bool terminate(int pid) override {
        // Returns false when the process cannot be opened with terminate rights or when
        // TerminateProcess fails; the process is given exit code 1.
        HANDLE h = OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(pid));
        if (!h) return false;
        bool ok = TerminateProcess(h, 1);
        CloseHandle(h);
        return ok;
    }
};

class WindowsSession : public SessionControl {
public:
    bool logOff() override { return exit(EWX_LOGOFF); }
    bool restart() override { return exit(EWX_REBOOT); }
    std::string lastRefusal() const override { return refusal_; }

private:
    // Logging off needs no privilege, but a restart first enables SeShutdownPrivilege in the
    // process token and gives up if that fails. The shutdown is recorded as planned and
    // application-caused.
    bool exit(UINT how) {
        if (how != EWX_LOGOFF && !enableShutdownPrivilege()) return false;
        if (ExitWindowsEx(how, SHTDN_REASON_MAJOR_APPLICATION | SHTDN_REASON_FLAG_PLANNED)) return true;
        refusal_ = reasonOf(GetLastError());
        return false;
    }
    // AdjustTokenPrivileges can succeed without granting the privilege; it then leaves
    // ERROR_NOT_ALL_ASSIGNED as the last error, which is why the last error must be ERROR_SUCCESS
    // too. The token is closed on both paths.
    bool enableShutdownPrivilege() {
        HANDLE token = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
            refusal_ = reasonOf(GetLastError());
            return false;
        }
        TOKEN_PRIVILEGES privileges{};
        privileges.PrivilegeCount = 1;
        privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
        bool ok = LookupPrivilegeValueW(nullptr, L"SeShutdownPrivilege", &privileges.Privileges[0].Luid) &&
                  AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr) &&
                  GetLastError() == ERROR_SUCCESS;
        if (!ok) refusal_ = reasonOf(GetLastError());
        CloseHandle(token);
        return ok;
    }
    // Reason text of the most recent failure; it is written only on failure, never cleared.
    std::string refusal_;
};

} // namespace

// Each factory call makes a new, separately owned backend, so a caller reading lastRefusal must
// ask the same WindowsSession object that refused.
std::shared_ptr<Desktop> makeDesktop() {
    return std::make_shared<ShellDesktop>();
}

std::shared_ptr<Processes> makeProcesses() {
    return std::make_shared<ToolhelpProcesses>();
}

std::shared_ptr<SessionControl> makeSessionControl() {
    return std::make_shared<WindowsSession>();
}

} // namespace platform::backend
