#pragma once
// For as long as it lives, writes by this process beyond `bytes` into any file
// fail (EFBIG) instead of succeeding: a stand-in for a full or failing disk.
#include <csignal>
#include <sys/resource.h>

namespace orvtest {

class WriteLimit {
public:
    explicit WriteLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN); // the failed write returns an error instead of ending us
        struct rlimit tight = old_;
        tight.rlim_cur = bytes;
        active_ = ::setrlimit(RLIMIT_FSIZE, &tight) == 0;
    }
    ~WriteLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    WriteLimit(const WriteLimit&) = delete;
    WriteLimit& operator=(const WriteLimit&) = delete;
    bool active() const { return active_; }

private:
    struct rlimit old_ {};
    void (*oldHandler_)(int) = nullptr;
    bool active_ = false;
};

} // namespace orvtest
