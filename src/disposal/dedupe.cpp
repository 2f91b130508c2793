/*
 * Replaces marked duplicates with links or clones of a copy that stays, one marked member at a
 * time. Replacer first collects each group's unmarked members, in order, as candidates to keep. It
 * then walks the marked members and writes one report for each one, with a reason whenever it is
 * left alone. The first replacement on each device opens a Volume and reads its free space, and
 * the end of the run reads it again to compute freedBytes. The free functions prepare input:
 * linkedElsewhere finds marked files that also have names outside their group, clonesPossible
 * probes for clone support, and membersOfList marks a saved list.
 */
#include "disposal/dedupe.h"

#include "platform/item_action.h"
#include "platform/paths.h"

#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace disposal {

std::size_t ReplaceResult::replacedCount() const {
    std::size_t n = 0;
    // replaced is a bool, so each replaced file adds 1.
    for (const auto& f : files)
        n += f.replaced;
    return n;
}

std::vector<std::string> ReplaceResult::replacedPaths() const {
    std::vector<std::string> out;
    for (const auto& f : files)
        if (f.replaced) out.push_back(f.path);
    return out;
}

namespace {

using platform::ItemIdentity;
using platform::VerifiedItem;

// One file system the command touches: a handle on it, its free space before, and
// whether it makes clones.
struct Volume {
    platform::Directory folder;
    // This is empty when free space could not be read, and then the volume is left out of
    // freedBytes.
    std::optional<std::uint64_t> before;
    // This is probed only for Clone requests, and it stays false when the folder could not be
    // opened.
    bool clones = false;
};

class Replacer {
public:
    Replacer(const ReplaceRequest& request, DisposalObserver& observer)
        : request_(request), observer_(observer) {}

    ReplaceResult run() {
        // staying_ keeps pointers into request_.members, so the request must outlive the run.
        // Member order is kept so that the first suitable unmarked member wins.
        for (const auto& m : request_.members)
            if (!m.marked) staying_[m.group].push_back(&m);
        std::unordered_set<std::string> elsewhere;
        // When the person has not agreed, marked files with links outside their group are skipped
        // with a reason instead of replaced.
        if (!request_.replaceLinkedElsewhere)
            for (auto& path : linkedElsewhere(request_.members))
                elsewhere.insert(std::move(path));
        // This is the total n passed to observer.removing(i, n, path).
        std::size_t count = 0;
        for (const auto& m : request_.members)
            count += m.marked;
        std::size_t index = 0;
        for (const auto& m : request_.members) {
            if (!m.marked) continue;
            ReplaceReport report{m.path, m.group, false, {}, {}};
            // After cancellation, each remaining marked file still gets a report, so files keeps
            // one entry per marked file.
            if (result_.cancelled || observer_.cancelled()) {
                result_.cancelled = true;
                report.reason = "cancelled";
            } else {
                // index advances for every marked file, including skipped ones.
                observer_.removing(index, count, m.path);
                observer_.tick();
                if (elsewhere.count(m.path))
                    report.reason =
                        "it has other hard links outside its group, so replacing it frees nothing";
                else
                    replace(m, report);
            }
            ++index;
            result_.files.push_back(std::move(report));
        }
        // Only volumes with a before reading count, and a failed after reading adds nothing. The
        // signed difference can be negative when others write there.
        for (auto& [device, volume] : volumes_) {
            if (!volume.before) continue;
            if (auto after = platform::freeSpaceIn(volume.folder))
                result_.freedBytes +=
                    static_cast<std::int64_t>(*after) - static_cast<std::int64_t>(*volume.before);
        }
        // replaceDuplicates builds a fresh Replacer for each call and runs it once, so moving
        // result_ out is its last use.
        return std::move(result_);
    }

private:
    void replace(const Member& m, ReplaceReport& report) {
        // Members inside an archive cannot be replaced on disk.
        if (m.inArchive) {
            report.reason = kInArchiveReason;
            return;
        }
        auto item = memberItem(m);
        if (!item) {
            report.reason = item.failure().message;
            return;
        }
        if (item->kind != platform::FileKind::Regular) {
            report.reason = "it is not a plain file";
            return;
        }
        // This guards against the file changing since the list was made.
        if (item->size != m.recordSize) {
            report.reason = "content changed: its size is no longer the listed one";
            return;
        }
        // The copy that stays: the first unmarked member on the same file system.
        const Member* partner = nullptr;
        std::optional<ItemIdentity> partnerItem;
        bool otherDevice = false;
        // This static empty vector lets the loop run when the group has no unmarked member.
        static const std::vector<const Member*> none;
        auto stay = staying_.find(m.group);
        // Archived, unreadable or non-regular candidates are skipped, as are those whose size
        // differs from the marked file.
        for (const Member* other : stay == staying_.end() ? none : stay->second) {
            if (other->inArchive) continue;
            auto kept = memberItem(*other);
            if (!kept || kept->kind != platform::FileKind::Regular || kept->size != item->size) continue;
            // The same identity means both names already share one file, so nothing is left to
            // free.
            if (kept->identity == item->identity) {
                report.reason = "it already shares its file with " + other->path;
                return;
            }
            // A copy on another device is only remembered for choosing the reason, because links
            // and clones stay within one file system.
            if (kept->identity.device != item->identity.device) {
                otherDevice = true;
                continue;
            }
            partner = other;
            partnerItem = std::move(*kept);
            break;
        }
        if (!partner) {
            report.reason = otherDevice ? "other device: no copy that stays is on its file system"
                                        : "no unmarked copy of it stays in its group";
            return;
        }
        auto mine = VerifiedItem::open(*item);
        if (!mine) {
            report.reason = mine.failure().message;
            return;
        }
        auto theirs = VerifiedItem::open(*partnerItem);
        if (!theirs) {
            report.reason = "the copy that stays, " + partner->path + ", " + theirs.failure().message;
            return;
        }
        // Looking the volume up just before the first swap on that device makes its before reading
        // precede any replacement there.
        Volume& volume = volumeOf(*mine, item->identity.device);
        if (request_.kind == ReplaceKind::Clone && !volume.clones) {
            report.reason = "not supported here: this file system makes no copy-on-write clones";
            return;
        }
        platform::Status done = request_.kind == ReplaceKind::HardLink ? mine->replaceWithLinkTo(*theirs)
                                                                       : mine->replaceWithCloneOf(*theirs);
        if (!done) {
            report.reason = done.failure().message;
            return;
        }
        report.replaced = true;
        report.keptPath = partner->path;
    }

    // The file system of a verified item, measured before its first replacement.
    Volume& volumeOf(const VerifiedItem& item, std::uint64_t device) {
        // The volume is created once per device. If its folder cannot be opened, the entry keeps
        // no before reading and clones stays false, and it is not retried for that device.
        auto [it, fresh] = volumes_.try_emplace(device);
        if (fresh) {
            auto folder = platform::Directory::open(item.folder().path(), true);
            if (folder) {
                it->second.folder = std::move(*folder);
                if (auto free = platform::freeSpaceIn(it->second.folder)) it->second.before = *free;
                if (request_.kind == ReplaceKind::Clone)
                    it->second.clones = platform::canCloneIn(item.folder());
            }
        }
        return it->second;
    }

    const ReplaceRequest& request_;
    DisposalObserver& observer_;
    ReplaceResult result_;
    std::unordered_map<int, std::vector<const Member*>> staying_;
    std::map<std::uint64_t, Volume> volumes_;
};

} // namespace

// The key is the group together with the device and inode. links is the file's link count, and
// inGroup is how many members of that group name it. For example, a file with 3 links and 2 names
// in its group gives 3 > 2, so it is listed. Unreadable and non-regular files are skipped.
std::vector<std::string> linkedElsewhere(const std::vector<Member>& members) {
    // Names each file has inside its group, against the names it has in all.
    struct Seen {
        std::uint32_t links = 1;
        std::uint32_t inGroup = 0;
    };
    std::map<std::pair<int, std::pair<std::uint64_t, std::uint64_t>>, Seen> seen;
    std::vector<std::pair<const Member*, std::pair<int, std::pair<std::uint64_t, std::uint64_t>>>> marked;
    for (const auto& m : members) {
        auto details = platform::fileDetails(m.path);
        if (!details || details->kind != platform::FileKind::Regular) continue;
        auto key = std::make_pair(m.group, std::make_pair(details->device, details->inode));
        Seen& s = seen[key];
        s.links = details->links;
        ++s.inGroup;
        if (m.marked) marked.emplace_back(&m, key);
    }
    std::vector<std::string> out;
    // Every marked key was inserted above, so seen[key] finds an existing entry.
    for (const auto& [m, key] : marked)
        if (seen[key].links > seen[key].inGroup) out.push_back(m->path);
    return out;
}

ReplaceResult replaceDuplicates(const ReplaceRequest& request, DisposalObserver& observer) {
    return Replacer(request, observer).run();
}

// Each distinct folder and device is probed at most once, and the first success returns true.
bool clonesPossible(const std::vector<std::string>& paths) {
    std::unordered_set<std::string> folders;
    std::unordered_set<std::uint64_t> devices;
    for (const auto& path : paths) {
        std::string folder = platform::withoutTrailingSeparator(platform::folderPart(path));
        if (folder.empty() || !folders.insert(folder).second) continue;
        auto details = platform::fileDetails(folder, true);
        if (!details || !devices.insert(details->device).second) continue;
        auto dir = platform::Directory::open(folder, true);
        if (dir && platform::canCloneIn(*dir)) return true;
    }
    return false;
}

std::vector<Member> membersOfList(const std::vector<duplicates::TCloneRecord>& clones) {
    std::vector<Member> out;
    out.reserve(clones.size());
    for (std::size_t i = 0; i < clones.size(); ++i) {
        const auto& r = clones[i];
        // The first record of each run of equal GroupIndex stays unmarked, so a group split into
        // several runs keeps one unmarked record per run. Protected rows are never marked.
        bool first = i == 0 || clones[i - 1].GroupIndex != r.GroupIndex;
        out.push_back(
            {r.FileName, r.GroupIndex, !first && !r.protectedRow(), r.size(), std::nullopt, r.InArchive});
    }
    return out;
}

} // namespace disposal
