/*
 * Takes records out of the duplicate list and keeps what depends on them in step. Lists are
 * compacted in place with keepAt, so the records that stay keep their order. removeRecordsByPath
 * reports the touched groups and folders as sorted, unique vectors, the form that
 * removeGroupsWithoutCopies, removeGroupOrphans and noteFolders take. The navigator summaries, the
 * type list and the group footers are rebuilt by scanning every remaining record.
 */
#include "disposal/bookkeeping.h"

#include "platform/paths.h"
#include "shell/helpers.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace disposal {

using duplicates::TCloneRecord;
using duplicates::TNodeRecord;

namespace {

// Moves record i down to position out (a self-move would empty the record).
void keepAt(std::vector<TCloneRecord>& records, std::size_t out, std::size_t i) {
    if (out != i) records[out] = std::move(records[i]);
}

} // namespace

RemovalEffects removeRecordsByPath(std::vector<TCloneRecord>& records,
                                   const std::vector<std::string>& paths) {
    RemovalEffects effects;
    // A path listed twice takes two records of that path, so duplicates in paths are counted
    // rather than collapsed.
    std::unordered_map<std::string, int> wanted; // path -> how many records of it to take
    for (const auto& p : paths)
        ++wanted[p];
    std::vector<bool> drop(records.size(), false);
    std::set<int> groups;
    std::set<std::string> folders;
    // The scan runs backwards so the last records of a path are taken first, the same record
    // IndexOfRecordByPath finds. For example, records A, B, A with paths [A] drop only index 2.
    for (std::size_t i = records.size(); i-- > 0;) {
        auto it = wanted.find(records[i].FileName);
        // A count of zero means this path has already lost as many records as it was listed.
        if (it == wanted.end() || it->second == 0) continue;
        --it->second;
        drop[i] = true;
        groups.insert(records[i].GroupIndex);
        folders.insert(platform::folderPart(records[i].FileName));
        ++effects.removed;
    }
    // This is a stable compaction: out never passes i, so each kept record moves down at most.
    std::size_t out = 0;
    for (std::size_t i = 0; i < records.size(); ++i)
        if (!drop[i]) keepAt(records, out++, i);
    records.resize(out);
    effects.groups.assign(groups.begin(), groups.end());
    effects.folders.assign(folders.begin(), folders.end());
    return effects;
}

namespace {

// Takes out the records of the listed groups that pass gone(rows, actionable rows).
template <class Gone>
std::vector<std::string> removeGroupsWhere(std::vector<TCloneRecord>& records, const std::vector<int>& groups,
                                           Gone gone) {
    // Counts cover every record, not just the listed groups. A listed group with no records left
    // gets (0, 0) from operator[] at the check below, which both callers treat as gone, with
    // nothing to take out.
    std::unordered_map<int, std::pair<int, int>> counts; // rows, rows that could still be acted on
    for (const auto& r : records) {
        auto& c = counts[r.GroupIndex];
        ++c.first;
        c.second += r.protectedRow() ? 0 : 1;
    }
    std::unordered_set<int> leaving;
    for (int g : groups)
        if (gone(counts[g].first, counts[g].second)) leaving.insert(g);
    std::vector<std::string> removed;
    std::size_t out = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        // Records of a leaving group are reported in list order.
        if (leaving.count(records[i].GroupIndex)) {
            removed.push_back(records[i].FileName);
            continue;
        }
        keepAt(records, out++, i);
    }
    records.resize(out);
    return removed;
}

} // namespace

std::vector<std::string> removeGroupsWithoutCopies(std::vector<TCloneRecord>& records,
                                                   const std::vector<int>& groups) {
    // copies counts the rows that are not protected, so a group of only protected rows leaves,
    // whatever its size.
    return removeGroupsWhere(records, groups, [](int, int copies) { return copies == 0; });
}

std::vector<std::string> removeGroupOrphans(std::vector<TCloneRecord>& records,
                                            const std::vector<int>& groups) {
    // An empty list has nothing to remove.
    if (records.empty()) return {};
    std::vector<std::string> removed =
        removeGroupsWhere(records, groups, [](int rows, int copies) { return rows <= 1 || copies == 0; });
    // A single record left over is no duplicate of anything.
    if (records.size() == 1) {
        // The last record may belong to a group that was not listed. It is removed anyway.
        removed.push_back(records.front().FileName);
        records.clear();
    }
    return removed;
}

// Nodes are matched by file name without its folder, so records with the same name in different
// folders add to one node. Nodes keep their order, and those with no record are dropped.
void recomputeNavigator(std::vector<TNodeRecord>& nodes, const std::vector<TCloneRecord>& records) {
    struct Totals {
        std::uint64_t bytes = 0;
        std::size_t count = 0;
    };
    std::unordered_map<std::string, Totals> byName;
    for (const auto& r : records) {
        Totals& t = byName[platform::fileNamePart(r.FileName)];
        t.bytes += r.size();
        ++t.count;
    }
    std::vector<TNodeRecord> kept;
    for (auto& node : nodes) {
        auto it = byName.find(node.NodeName);
        if (it == byName.end()) continue;
        node.NodeSummary = duplicates::nodeSummaryText(it->second.bytes, it->second.count);
        kept.push_back(std::move(node));
    }
    nodes = std::move(kept);
}

std::vector<std::string> typesOf(const std::vector<TCloneRecord>& records) {
    std::vector<std::string> out;
    std::unordered_set<std::string> seen;
    for (const auto& r : records)
        if (seen.insert(r.FileType).second) out.push_back(r.FileType);
    return out;
}

// Every record is scanned. A group with no records yields a count of 0.
std::string groupFooter(const std::vector<TCloneRecord>& records, int group) {
    std::uint64_t bytes = 0;
    std::size_t count = 0;
    for (const auto& r : records)
        if (r.GroupIndex == group) bytes += r.size(), ++count;
    return ConvertToDisplaySize(static_cast<std::int64_t>(bytes)) + " in " + std::to_string(count) + " files";
}

// The scan runs backwards, so it returns the last match, the record removeRecordsByPath would take
// first.
int IndexOfRecordByPath(const std::vector<TCloneRecord>& records, const std::string& path) {
    for (std::size_t i = records.size(); i-- > 0;)
        if (records[i].FileName == path) return static_cast<int>(i);
    return -1;
}

// foldersList must already be sorted ascending for the binary search. The insert keeps it sorted,
// empty folder names are skipped, and a folder already present is not added twice.
void noteFolders(std::vector<std::string>& foldersList, const std::vector<std::string>& folders) {
    for (const auto& f : folders) {
        if (f.empty()) continue;
        auto it = std::lower_bound(foldersList.begin(), foldersList.end(), f);
        if (it == foldersList.end() || *it != f) foldersList.insert(it, f);
    }
}

} // namespace disposal
