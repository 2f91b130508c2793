#include "disposal/dispose.h"

#include "platform/file_ops.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

namespace fs = std::filesystem;

namespace disposal {

bool writesArchive(Action action) {
    return action == Action::Rescue || action == Action::ZipThenRecycle || action == Action::ZipThenPermanent;
}

std::vector<std::string> DisposalResult::removedPaths() const {
    std::vector<std::string> out;
    for (const auto& f : files)
        if (f.outcome == FileOutcome::Removed) out.push_back(f.path);
    return out;
}

std::size_t DisposalResult::count(FileOutcome outcome) const {
    return static_cast<std::size_t>(
        std::count_if(files.begin(), files.end(), [&](const FileReport& f) { return f.outcome == outcome; }));
}

std::vector<int> wholeGroupsMarked(const std::vector<Member>& members) {
    std::map<int, bool> all;
    for (const auto& m : members) {
        auto [it, fresh] = all.emplace(m.group, m.marked);
        if (!fresh) it->second = it->second && m.marked;
    }
    std::vector<int> out;
    for (const auto& [group, whole] : all)
        if (whole) out.push_back(group);
    return out;
}

bool sameFileContents(const std::string& a, const std::string& b) {
    std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
    if (!fa || !fb) return false;
    constexpr std::size_t kChunk = 1 << 16;
    auto bufA = std::make_unique<char[]>(kChunk), bufB = std::make_unique<char[]>(kChunk);
    for (;;) {
        fa.read(bufA.get(), kChunk);
        fb.read(bufB.get(), kChunk);
        std::streamsize na = fa.gcount(), nb = fb.gcount();
        if (na != nb || !std::equal(bufA.get(), bufA.get() + na, bufB.get())) return false;
        if (na < static_cast<std::streamsize>(kChunk)) return fa.eof() && fb.eof();
    }
}

namespace {

using rescue::FileIdentity;

bool sameInode(const FileIdentity& a, const FileIdentity& b) {
    return a.device == b.device && a.inode == b.inode;
}

// One marked file on its way out.
struct Candidate {
    const Member* member = nullptr;
    FileReport* report = nullptr;
    FileIdentity identity;           // taken when the command started
    const Member* partner = nullptr; // the copy that stays
    std::optional<FileIdentity> partnerIdentity;
};

class Disposer {
public:
    Disposer(const DisposalRequest& request, DisposalObserver& observer)
        : request_(request), observer_(observer) {}

    DisposalResult run() {
        whole_ = wholeGroupsMarked(request_.members);
        for (const auto& m : request_.members)
            if (m.marked) result_.files.push_back({m.path, m.group, FileOutcome::Skipped, {}});
        std::size_t index = 0;
        for (const auto& m : request_.members) {
            if (!m.marked) continue;
            FileReport& report = result_.files[index++];
            if (observer_.cancelled()) return cancel();
            observer_.tick();
            Candidate c{&m, &report, {}, nullptr, std::nullopt};
            if (std::string why = admit(c); !why.empty())
                report.reason = why;
            else
                candidates_.push_back(c);
        }
        if (writesArchive(request_.action) && !archive()) return std::move(result_);
        remove();
        return std::move(result_);
    }

private:
    bool wholeGroup(int group) const { return std::binary_search(whole_.begin(), whole_.end(), group); }
    bool allowedToLoseAll(int group) const { return request_.allowLastCopy && wholeGroup(group); }

    // Why the file may not go, or "" when it may.
    std::string admit(Candidate& c) {
        auto now = rescue::identityOf(c.member->path);
        if (!now) return "it no longer exists or is not a plain file";
        if (now->size != c.member->recordSize) return "it changed since the scan (its size differs)";
        if (c.member->scanned && !(*c.member->scanned == *now)) return "it changed since the scan";
        c.identity = *now;
        if (allowedToLoseAll(c.member->group)) return {};
        for (const auto& other : request_.members) {
            if (other.marked || other.group != c.member->group) continue;
            auto id = rescue::identityOf(other.path);
            if (!id || sameInode(*id, *now) || id->size != now->size) continue;
            if (!request_.contentsCompared && !sameFileContents(c.member->path, other.path)) continue;
            c.partner = &other;
            c.partnerIdentity = id;
            return {};
        }
        return wholeGroup(c.member->group) ? "every copy of it is marked"
                                           : "no other copy of it remains in its group";
    }

    // Re-checked just before removal: the file and its remaining copy are as they were.
    std::string stillValid(const Candidate& c) const {
        auto now = rescue::identityOf(c.member->path);
        if (!now || !(*now == c.identity)) return "it changed or vanished while the command ran";
        if (c.partner) {
            auto id = rescue::identityOf(c.partner->path);
            if (!id || !(*id == *c.partnerIdentity)) return "its remaining copy changed or vanished";
        }
        return {};
    }

    bool archive() {
        std::vector<std::string> paths;
        for (const auto& c : candidates_)
            paths.push_back(c.member->path);
        if (paths.empty()) return true; // nothing may go: each file says why
        rescue::NewArchiveResult written =
            rescue::writeNewArchive(paths, request_.archiveTarget, request_.archiveMode, &observer_);
        if (!written.ok) {
            result_.error = written.error;
            result_.cancelled = written.cancelled;
            for (auto& c : candidates_)
                c.report->reason = "not zipped: " + written.error;
            return false;
        }
        result_.archivePath = written.archivePath;
        std::vector<Candidate> held;
        for (std::size_t i = 0; i < candidates_.size(); ++i) {
            if (written.files[i].held)
                held.push_back(candidates_[i]);
            else
                candidates_[i].report->reason = "not zipped: " + written.files[i].reason;
        }
        candidates_ = std::move(held);
        return true;
    }

    void remove() {
        const bool toTrash = request_.action == Action::Recycle || request_.action == Action::ZipThenRecycle;
        for (std::size_t i = 0; i < candidates_.size(); ++i) {
            Candidate& c = candidates_[i];
            if (observer_.cancelled()) {
                result_.cancelled = true;
                for (std::size_t j = i; j < candidates_.size(); ++j)
                    candidates_[j].report->reason = "cancelled";
                return;
            }
            observer_.removing(i, candidates_.size(), c.member->path);
            observer_.tick();
            if (std::string why = stillValid(c); !why.empty()) {
                c.report->reason = why;
                continue;
            }
            if (toTrash) {
                platform::FileOpFailure failure;
                if (platform::moveToTrash(c.member->path, failure)) {
                    c.report->outcome = FileOutcome::Removed;
                } else {
                    c.report->outcome = FileOutcome::Failed;
                    c.report->reason =
                        failure.reason.empty() ? "it could not be moved to the Recycle Bin" : failure.reason;
                }
                continue;
            }
            std::error_code error;
            // remove() unlinks a file and never empties a folder: only the checked file goes.
            if (fs::remove(c.member->path, error)) {
                c.report->outcome = FileOutcome::Removed;
            } else {
                c.report->outcome = FileOutcome::Failed;
                c.report->reason = "it could not be deleted: " + error.message();
            }
        }
    }

    DisposalResult cancel() {
        result_.cancelled = true;
        for (auto& f : result_.files)
            if (f.reason.empty()) f.reason = "cancelled";
        return std::move(result_);
    }

    const DisposalRequest& request_;
    DisposalObserver& observer_;
    DisposalResult result_;
    std::vector<int> whole_;
    std::vector<Candidate> candidates_;
};

} // namespace

DisposalResult dispose(const DisposalRequest& request, DisposalObserver& observer) {
    return Disposer(request, observer).run();
}

} // namespace disposal
