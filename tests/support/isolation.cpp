/*
 * Forks a child that may unshare its mounts, runs setup, hands the chosen trees to kNobody and
 * drops to that uid and gid, then runs fn, while the parent waits and returns the child's exit
 * code. Every isolation step that fails ends the child with kCannotIsolate, which callers read as
 * a skip.
 */
#include "support/isolation.h"

#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orvtest {

namespace {

constexpr uid_t kNobody = 65534;

bool handOver(const std::filesystem::path& tree) {
    std::error_code ec;
    // The tree's own root goes first, since the iterator below yields only entries beneath it;
    // lchown changes links themselves, not their targets.
    if (lchown(tree.c_str(), kNobody, kNobody) != 0) return false;
    for (auto it = std::filesystem::recursive_directory_iterator(tree, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (lchown(it->path().c_str(), kNobody, kNobody) != 0) return false;
    return !ec;
}

} // namespace

int runIsolated(const Isolation& how, const std::function<bool()>& setup, const std::function<int()>& fn) {
    pid_t child = fork();
    if (child < 0) return kCannotIsolate;
    if (child == 0) {
        if (how.mountNamespace) {
            // If a mount namespace alone is refused, a user namespace is tried together with it;
            // making "/" private keeps later mounts from reaching the parent.
            bool isolated = unshare(CLONE_NEWNS) == 0 || unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0;
            if (!isolated || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                _exit(kCannotIsolate);
        }
        if (setup && !setup()) _exit(kCannotIsolate);
        if (how.asUser && geteuid() == 0) {
            for (const auto& tree : how.asUserOwning) {
                if (!handOver(tree)) _exit(kCannotIsolate);
                // Temporary folders above the tree are often private to root: let the user pass.
                for (auto up = tree.parent_path(); !up.empty() && up != up.parent_path();
                     up = up.parent_path()) {
                    struct stat st {};
                    if (stat(up.c_str(), &st) == 0 && !(st.st_mode & S_IXOTH))
                        chmod(up.c_str(), (st.st_mode & 07777) | S_IXOTH);
                }
            }
            if (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
                setresuid(kNobody, kNobody, kNobody) != 0)
                _exit(kCannotIsolate);
        }
        int result = fn();
        // If fn itself returns kCannotIsolate, the child exits 1, so only isolation failures read
        // as a skip.
        _exit(result == kCannotIsolate ? 1 : result);
    }
    int status = 0;
    // A failed wait or a child killed by a signal counts as a failure (1), not a skip.
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return 1;
    return WEXITSTATUS(status);
}

} // namespace orvtest
