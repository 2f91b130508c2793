// The real desktop services on Linux: freedesktop.org tools started by argv
// (never through a shell), /proc for the process list, the session manager or
// logind for ending the session.
#include "platform/service_backends.h"
#include "platform/shortcuts.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace platform {
namespace fs = std::filesystem;

namespace {

// Starts a program without a shell, detached into its own session, with
// stdin on /dev/null and stdout on /dev/null, or stdout and stderr on output
// when given. Returns its pid, or -1 when it could not start.
pid_t spawn(const std::vector<std::string>& argv, int output = -1) {
    if (argv.empty() || argv[0].empty()) return -1;
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (output < 0) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    } else {
        posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, output, STDERR_FILENO);
    }
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGCHLD);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// Reaps the child on a detached thread so it never lingers as a zombie, then
// hands its exit status to the follow-up (if any).
void reapLater(pid_t pid, std::function<void(int)> then = {}) {
    std::thread([pid, then = std::move(then)] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (then) then(status);
    }).detach();
}

bool succeeded(int status) {
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool startDetached(const std::vector<std::string>& argv) {
    pid_t pid = spawn(argv);
    if (pid < 0) return false;
    reapLater(pid);
    return true;
}

std::string absolute(const std::string& path) {
    std::error_code ec;
    fs::path p = fs::absolute(path, ec);
    return ec ? path : p.lexically_normal().string();
}

// A file:// URI with every byte outside the unreserved set percent-encoded, so
// commas and quotes cannot split the D-Bus argument lists below.
std::string fileUri(const std::string& absolutePath) {
    static const char* hex = "0123456789ABCDEF";
    std::string uri = "file://";
    for (unsigned char c : absolutePath) {
        bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (alnum || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri;
}

class PosixDesktop : public Desktop {
public:
    bool openPath(const std::string& path) override { return openPathWatched(path, {}); }

    bool openPathWatched(const std::string& path, std::function<void()> failed) override {
        // An absolute path cannot be taken for an option of xdg-open.
        pid_t pid = path.empty() ? -1 : spawn({"xdg-open", absolute(path)});
        if (pid < 0) return false;
        reapLater(pid, [failed = std::move(failed)](int status) {
            if (!succeeded(status) && failed) failed();
        });
        return true;
    }

    bool openUrl(const std::string& url) override {
        return !url.empty() && url.front() != '-' && startDetached({"xdg-open", url});
    }

    bool revealInFileManager(const std::string& path) override {
        if (path.empty()) return false;
        std::string full = absolute(path);
        std::string folder = fs::path(full).parent_path().string();
        std::string uri = fileUri(full);
        std::vector<std::string> call;
        if (std::string tool = findProgram("dbus-send"); !tool.empty())
            call = {tool,
                    "--session",
                    "--print-reply",
                    "--dest=org.freedesktop.FileManager1",
                    "--type=method_call",
                    "/org/freedesktop/FileManager1",
                    "org.freedesktop.FileManager1.ShowItems",
                    "array:string:" + uri,
                    "string:"};
        else if (std::string gdbus = findProgram("gdbus"); !gdbus.empty())
            call = {gdbus,
                    "call",
                    "--session",
                    "--dest",
                    "org.freedesktop.FileManager1",
                    "--object-path",
                    "/org/freedesktop/FileManager1",
                    "--method",
                    "org.freedesktop.FileManager1.ShowItems",
                    "['" + uri + "']",
                    "''"}; // GVariant text of the empty startup id
        pid_t pid = call.empty() ? -1 : spawn(call);
        if (pid < 0) return openPath(folder);
        // No file manager answering on the bus: open the folder instead.
        reapLater(pid, [folder](int status) {
            if (!succeeded(status)) startDetached({"xdg-open", folder});
        });
        return true;
    }

    bool playSound(const std::string& wavePath) override {
        std::error_code ec;
        if (wavePath.empty() || !fs::is_regular_file(wavePath, ec)) return false;
        for (const char* player : {"paplay", "aplay"}) {
            std::string tool = findProgram(player);
            if (tool.empty()) continue;
            if (std::string(player) == "aplay") return startDetached({tool, "-q", "--", absolute(wavePath)});
            return startDetached({tool, absolute(wavePath)});
        }
        return false;
    }
};

std::string readSmallFile(const std::string& path) {
    std::string out;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return out;
    char buffer[256];
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) out.assign(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    return out;
}

// The start time of a process (field 22 of /proc/PID/stat), 0 when it cannot be read.
std::uint64_t startTimeOf(const std::string& procDir) {
    std::string stat;
    int fd = ::open((procDir + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char buffer[1024];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        stat.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    // The command name (field 2) may hold blanks and parentheses: count from its last ')'.
    std::size_t at = stat.rfind(')');
    if (at == std::string::npos) return 0;
    const char* p = stat.c_str() + at + 1;
    for (int field = 3; field < 22; ++field) {
        while (*p == ' ')
            ++p;
        while (*p && *p != ' ')
            ++p;
    }
    char* end = nullptr;
    unsigned long long ticks = std::strtoull(p, &end, 10);
    return end == p ? 0 : ticks;
}

class PosixProcesses : public Processes {
public:
    std::vector<ProcessInfo> snapshot() override {
        std::vector<ProcessInfo> out;
        DIR* dir = opendir("/proc");
        if (!dir) return out;
        while (dirent* entry = readdir(dir)) {
            char* end = nullptr;
            long pid = std::strtol(entry->d_name, &end, 10);
            if (pid <= 0 || *end != '\0') continue;
            ProcessInfo info = describe(static_cast<int>(pid));
            if (!info.executableName.empty()) out.push_back(std::move(info));
        }
        closedir(dir);
        return out;
    }

    bool terminate(int pid) override {
        // 0 and negative ids name whole process groups: never ours to end.
        return pid > 0 && ::kill(pid, SIGTERM) == 0;
    }

    Termination terminateListed(const ProcessInfo& listed) override {
        if (listed.pid <= 0) return Termination::Gone;
        // A pidfd holds on to one process: once it is checked to be the one listed, the
        // signal cannot reach a newcomer that took the pid in between.
        int pidfd = static_cast<int>(syscall(SYS_pidfd_open, listed.pid, 0));
        if (pidfd < 0 && errno == ESRCH) return Termination::Gone;
        ProcessInfo now = describe(listed.pid);
        if (!sameProcess(now, listed)) {
            if (pidfd >= 0) ::close(pidfd);
            return Termination::Gone;
        }
        int result = pidfd >= 0 ? static_cast<int>(syscall(SYS_pidfd_send_signal, pidfd, SIGTERM, nullptr, 0))
                                : ::kill(listed.pid, SIGTERM); // a kernel without pidfds
        int err = errno;
        if (pidfd >= 0) ::close(pidfd);
        if (result == 0) return Termination::Asked;
        return err == ESRCH ? Termination::Gone : Termination::Refused;
    }

private:
    static ProcessInfo describe(int pid) {
        ProcessInfo info;
        info.pid = pid;
        std::string procDir = "/proc/" + std::to_string(pid);
        info.executablePath = executablePath(procDir);
        if (!info.executablePath.empty()) {
            info.executableName = info.executablePath.substr(info.executablePath.rfind('/') + 1);
        } else {
            // Other users' processes hide their executable; their command name still shows.
            std::string comm = readSmallFile(procDir + "/comm");
            while (!comm.empty() && (comm.back() == '\n' || comm.back() == '\0'))
                comm.pop_back();
            info.executableName = comm;
        }
        info.startTime = startTimeOf(procDir);
        return info;
    }

    static std::string executablePath(const std::string& procDir) {
        char target[4096];
        ssize_t n = readlink((procDir + "/exe").c_str(), target, sizeof target - 1);
        if (n <= 0) return {};
        std::string exe(target, static_cast<std::size_t>(n));
        const std::string deleted = " (deleted)";
        if (exe.size() > deleted.size() &&
            exe.compare(exe.size() - deleted.size(), deleted.size(), deleted) == 0)
            exe.resize(exe.size() - deleted.size());
        return exe;
    }
};

// Runs a short command to its end with its output captured; true when it exited with 0.
bool runCaptured(const std::vector<std::string>& argv, std::string& output) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    pid_t pid = spawn(argv, fds[1]);
    close(fds[1]);
    output.clear();
    char buffer[4096];
    for (ssize_t n; pid >= 0 && (n = read(fds[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        output.append(buffer, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    if (pid < 0) return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return succeeded(status);
}

// A desktop session manager and its polite requests: each lets running
// programs save their work or object before the session ends.
struct SessionManager {
    const char* name;
    const char* path;
    const char* interface;
    std::vector<std::string> logOff; // method, then its signature and arguments
    std::vector<std::string> restart;
};

const std::vector<SessionManager>& sessionManagers() {
    static const std::vector<SessionManager> managers = {
        // GNOME, Cinnamon, MATE, Budgie: mode 1 = no second question, inhibitors respected.
        {"org.gnome.SessionManager",
         "/org/gnome/SessionManager",
         "org.gnome.SessionManager",
         {"Logout", "u", "1"},
         {"Reboot"}},
        {"org.kde.Shutdown", "/Shutdown", "org.kde.Shutdown", {"logout"}, {"logoutAndReboot"}},
        {"org.xfce.SessionManager",
         "/org/xfce/SessionManager",
         "org.xfce.Session.Manager",
         {"Logout", "bb", "false", "true"},
         {"Restart", "b", "true"}},
        {"org.lxqt.session", "/LXQtSession", "org.lxqt.session", {"logout"}, {"reboot"}},
    };
    return managers;
}

// Asks the session manager over D-Bus where one answers, else logind, which
// may ask for the user's password (interactive authorisation) and honours
// the blocks other programs have set. Never forces anything.
class PosixSession : public SessionControl {
public:
    bool logOff() override {
        return ask(&SessionManager::logOff, [](std::vector<std::string>& call) {
            const char* id = std::getenv("XDG_SESSION_ID");
            if (!id || !*id) return false;
            call.insert(call.end(), {"TerminateSession", "s", id});
            return true;
        });
    }
    bool restart() override {
        return ask(&SessionManager::restart, [](std::vector<std::string>& call) {
            call.insert(call.end(), {"Reboot", "b", "true"});
            return true;
        });
    }
    std::string lastRefusal() const override { return refusal_; }

private:
    template <class Fallback> bool ask(std::vector<std::string> SessionManager::*request, Fallback logind) {
        refusal_.clear();
        std::string busctl = findProgram("busctl");
        if (busctl.empty()) return refuse("busctl, which asks the session to end, is not installed");
        std::string output;
        for (const SessionManager& m : sessionManagers()) {
            if (!runCaptured({busctl, "--user", "call", "org.freedesktop.DBus", "/org/freedesktop/DBus",
                              "org.freedesktop.DBus", "NameHasOwner", "s", m.name},
                             output) ||
                output.find("true") == std::string::npos)
                continue;
            std::vector<std::string> call = {busctl, "--user", "call", m.name, m.path, m.interface};
            const auto& args = m.*request;
            call.insert(call.end(), args.begin(), args.end());
            // The manager answered: its no is the answer, never a reason to force it.
            return runCaptured(call, output) ||
                   refuse(std::string(m.name) + " refused: " + firstLine(output));
        }
        std::vector<std::string> call = {busctl,
                                         "--system",
                                         "--allow-interactive-authorization=yes",
                                         "call",
                                         "org.freedesktop.login1",
                                         "/org/freedesktop/login1",
                                         "org.freedesktop.login1.Manager"};
        if (!logind(call)) return refuse("no session manager answered and the session has no id");
        return runCaptured(call, output) || refuse("logind refused: " + firstLine(output));
    }
    static std::string firstLine(const std::string& text) {
        std::string line = text.substr(0, text.find('\n'));
        return line.empty() ? "no reason given" : line;
    }
    bool refuse(const std::string& why) {
        refusal_ = why;
        return false;
    }
    std::string refusal_;
};

} // namespace

namespace backend {
std::shared_ptr<Desktop> makeDesktop() {
    return std::make_shared<PosixDesktop>();
}
std::shared_ptr<Processes> makeProcesses() {
    return std::make_shared<PosixProcesses>();
}
std::shared_ptr<SessionControl> makeSessionControl() {
    return std::make_shared<PosixSession>();
}
} // namespace backend

} // namespace platform
