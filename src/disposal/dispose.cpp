/*
 * Decides, for each marked duplicate, whether it may go, and then removes the ones that may.
 * dispose builds one Disposer whose run first indexes whole-marked groups and the unmarked copies
 * of each group, then gives every marked member a Skipped report. Each marked file is then
 * admitted or given a reason, an archive is written when the action asks for one, and the
 * survivors are removed after a final check. Candidates point into result_.files, which is fully
 * filled before any pointer is taken and never grows afterwards, so those pointers stay valid
 * until run returns.
 */
#include "disposal/dispose.h"

#include <algorithm>
#include <map>
#include <memory>
#include <unordered_map>

namespace disposal {

bool writesArchive(Action action) {
    // Rescue counts as writing an archive too: the rescue backup is written through the same
    // archive step as a zip.
    return action == Action::Rescue || action == Action::ZipThenRecycle || action == Action::ZipThenPermanent;
}

// Paths come out in the report order, which is the order the marked members were given.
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

// A std::map keyed by group gives ascending output, which wholeGroup's binary_search relies on.
// Each group's flag is the AND of its members' marks: group 3 with one marked and one unmarked
// member gives false, group 5 with both marked gives true, so the result is [5].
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

namespace {

// The item opened for reading through its checked folder, if it still is the file recorded.
std::optional<platform::File> openVerified(const platform::ItemIdentity& item) {
    // The item is checked three times: its folder chain is verified, the name is opened inside
    // that verified folder, and the opened file's identity is compared with the record, so a file
    // swapped in between check and open is refused.
    auto verified = platform::VerifiedItem::open(item);
    if (!verified) return std::nullopt;
    auto file = verified->folder().openFile(verified->name(), platform::OpenMode::Read);
    if (!file) return std::nullopt;
    auto id = file->identity();
    if (!id || !(*id == item.identity)) return std::nullopt;
    return std::move(*file);
}

} // namespace

// Both files are read in 64 KiB chunks at the same offset. A failed read, a differing count or
// differing bytes gives false. The first chunk shorter than kChunk on both sides ends with true.
// For example, two 100,000-byte files read 65,536 bytes and then 34,464 bytes each. Two empty
// files read 0 bytes each at once and compare equal.
bool sameFileContents(const platform::ItemIdentity& a, const platform::ItemIdentity& b) {
    auto fa = openVerified(a), fb = openVerified(b);
    if (!fa || !fb) return false;
    constexpr std::size_t kChunk = 1 << 16;
    auto bufA = std::make_unique<char[]>(kChunk), bufB = std::make_unique<char[]>(kChunk);
    for (std::uint64_t offset = 0;; offset += kChunk) {
        auto na = fa->readAt(offset, bufA.get(), kChunk);
        auto nb = fb->readAt(offset, bufB.get(), kChunk);
        if (!na || !nb || *na != *nb || !std::equal(bufA.get(), bufA.get() + *na, bufB.get())) return false;
        if (*na < kChunk) return true;
    }
}

// A scanned record is returned unchanged. Otherwise the file is recorded by its path now, and on
// failure the code and path are kept while the message becomes a reason clause.
platform::Result<platform::ItemIdentity> memberItem(const Member& m) {
    if (m.scanned) return *m.scanned;
    auto item = platform::recordNamedItem(m.path);
    if (!item)
        return platform::Failure(item.failure().code, "it cannot be examined: " + item.failure().message,
                                 m.path);
    return item;
}

namespace {

using platform::ItemIdentity;
using platform::VerifiedItem;

// One marked file on its way out.
struct Candidate {
    const Member* member = nullptr;
    // Points into result_.files; a reason set through it is what the caller sees for this file.
    FileReport* report = nullptr;
    ItemIdentity item;               // as scanned, or as found when the command started
    const Member* partner = nullptr; // the copy that stays
    // The partner's record, checked again with stillThere just before this file is removed.
    ItemIdentity partnerItem;
};

// Empty when the item can still be reached and is still the one recorded.
std::string stillThere(const ItemIdentity& item) {
    auto verified = VerifiedItem::open(item);
    // The failure message is used directly as the reason clause in the report.
    return verified ? std::string() : verified.failure().message;
}

class Disposer {
public:
    Disposer(const DisposalRequest& request, DisposalObserver& observer)
        : request_(request), observer_(observer) {}

    DisposalResult run() {
        // Stays sorted ascending, as wholeGroupsMarked returns it, for binary_search.
        whole_ = wholeGroupsMarked(request_.members);
        // The copies that stay, by group: looking through every member for each
        // marked file took seconds on a list of 200,000.
        for (const auto& m : request_.members)
            if (!m.marked) unmarked_[m.group].push_back(&m);
        // Every report is created before any reference to one is taken; pushing later could move
        // the vector and leave Candidate::report dangling.
        for (const auto& m : request_.members)
            if (m.marked) result_.files.push_back({m.path, m.group, FileOutcome::Skipped, {}});
        // Advances only on marked members, so it walks result_.files in step with the loop below.
        std::size_t index = 0;
        for (const auto& m : request_.members) {
            if (!m.marked) continue;
            FileReport& report = result_.files[index++];
            // Cancelling here removes nothing: every report still without a reason, admitted ones
            // included, gets "cancelled".
            if (observer_.cancelled()) return cancel();
            observer_.tick();
            Candidate c{&m, &report, {}, nullptr, {}};
            if (std::string why = admit(c); !why.empty())
                report.reason = why;
            else
                candidates_.push_back(c);
        }
        // When the archive cannot be written, run returns before remove, so no file is touched.
        if (writesArchive(request_.action) && !archive()) return std::move(result_);
        remove();
        return std::move(result_);
    }

private:
    bool wholeGroup(int group) const { return std::binary_search(whole_.begin(), whole_.end(), group); }
    // Losing every copy needs both the user's consent and every member of the group being marked.
    bool allowedToLoseAll(int group) const { return request_.allowLastCopy && wholeGroup(group); }

    // Why the file may not go, or "" when it may.
    std::string admit(Candidate& c) {
        // Checks run from cheapest to dearest, and the first refusal becomes the file's reason.
        if (c.member->inArchive) return kInArchiveReason;
        auto item = memberItem(*c.member);
        if (!item) return item.failure().message;
        if (item->kind != platform::FileKind::Regular) return "it is not a plain file";
        // The size is compared even for scanned records, so a file grown or shrunk since the scan
        // is refused.
        if (item->size != c.member->recordSize) return "it changed since the scan (its size differs)";
        if (std::string why = stillThere(*item); !why.empty()) return why;
        c.item = std::move(*item);
        // A consented whole group needs no partner, so c.partner stays null and remove skips the
        // partner check.
        if (allowedToLoseAll(c.member->group)) return {};
        // Stands in for a group that has no unmarked member, so the loop below runs zero times.
        static const std::vector<const Member*> none;
        auto stay = unmarked_.find(c.member->group);
        for (const Member* staying : stay == unmarked_.end() ? none : stay->second) {
            const Member& other = *staying;
            if (other.inArchive) continue;
            auto kept = memberItem(other);
            // A partner must be a separate regular file of the same size that can still be
            // reached. Matching identity means it is the same file under another name, which would
            // leave no second copy.
            if (!kept || kept->kind != platform::FileKind::Regular || kept->identity == c.item.identity ||
                kept->size != c.item.size || !stillThere(*kept).empty())
                continue;
            // Bytes are compared only when the scan did not already compare contents.
            if (!request_.contentsCompared && !sameFileContents(c.item, *kept)) continue;
            c.partner = &other;
            c.partnerItem = std::move(*kept);
            return {};
        }
        // The reason depends on whether every copy is marked (no consent given) or the unmarked
        // copies all failed the checks.
        return wholeGroup(c.member->group) ? "every copy of it is marked"
                                           : "no other copy of it remains in its group";
    }

    bool archive() {
        std::vector<std::string> paths;
        for (const auto& c : candidates_)
            paths.push_back(c.member->path);
        // Nothing reaches remove in this case, and each skipped file already carries its reason.
        if (paths.empty()) return true; // nothing may go: each file says why
        rescue::NewArchiveResult written =
            rescue::writeNewArchive(paths, request_.archiveTarget, request_.archiveMode, &observer_);
        // On failure every candidate is told why and the status is set. Returning false stops run
        // before anything is removed.
        if (!written.ok) {
            result_.status = written.failure;
            result_.cancelled = written.cancelled;
            for (auto& c : candidates_)
                c.report->reason = "not zipped: " + written.failure.message;
            return false;
        }
        result_.archivePath = written.archivePath;
        std::vector<Candidate> held;
        // Reports are matched to candidates by index, one entry of written.files per path in the
        // order the paths were given.
        for (std::size_t i = 0; i < candidates_.size(); ++i) {
            if (written.files[i].held)
                held.push_back(candidates_[i]);
            else
                candidates_[i].report->reason = "not zipped: " + written.files[i].reason;
        }
        // Only files the finished archive holds stay candidates for removal.
        candidates_ = std::move(held);
        return true;
    }

    void remove() {
        // Recycle and ZipThenRecycle go to the trash. Permanent, Rescue and ZipThenPermanent
        // delete for good.
        const bool toTrash = request_.action == Action::Recycle || request_.action == Action::ZipThenRecycle;
        for (std::size_t i = 0; i < candidates_.size(); ++i) {
            Candidate& c = candidates_[i];
            // The current file and every later one stay Skipped with reason "cancelled"; files
            // already removed keep their outcome.
            if (observer_.cancelled()) {
                result_.cancelled = true;
                for (std::size_t j = i; j < candidates_.size(); ++j)
                    candidates_[j].report->reason = "cancelled";
                return;
            }
            observer_.removing(i, candidates_.size(), c.member->path);
            observer_.tick();
            // The partner is checked again just before removal; if it has gone or changed, this
            // file stays.
            if (c.partner) {
                if (std::string why = stillThere(c.partnerItem); !why.empty()) {
                    c.report->reason = "its remaining copy " + c.partner->path + " " + why;
                    continue;
                }
            }
            // The candidate is opened by its record again, so a file replaced since admit is
            // refused rather than removed.
            auto verified = VerifiedItem::open(c.item);
            if (!verified) {
                c.report->reason = verified.failure().message;
                continue;
            }
            platform::Status gone = toTrash ? verified->trash() : verified->remove();
            if (gone) {
                c.report->outcome = FileOutcome::Removed;
            } else {
                c.report->outcome = FileOutcome::Failed;
                c.report->reason = gone.failure().message;
            }
        }
    }

    // Reached only from the admit loop. Reports that already hold a reason keep it.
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
    std::unordered_map<int, std::vector<const Member*>> unmarked_;
    std::vector<Candidate> candidates_;
};

} // namespace

// One Disposer per call; it holds the request and observer only by reference, for the duration of
// the call.
DisposalResult dispose(const DisposalRequest& request, DisposalObserver& observer) {
    return Disposer(request, observer).run();
}

} // namespace disposal
