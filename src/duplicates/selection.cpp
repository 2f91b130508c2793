#include "duplicates/selection.h"

#include <algorithm>
#include <unordered_map>

namespace duplicates {

namespace {

// The first row a walk considers, which the walks that keep one copy leave unmarked.
void unmarkFirstConsidered(std::span<const TCloneRecord> rows, Marks& marks) {
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (!rows[i].Reference) {
            marks[i] = false;
            return;
        }
}

} // namespace

void honourReferences(std::span<const TCloneRecord> rows, Marks& marks) {
    marks.resize(rows.size(), false);
    for (std::size_t first = 0, end = 0; first < rows.size(); first = end) {
        end = first + 1;
        while (end < rows.size() && rows[end].GroupIndex == rows[first].GroupIndex)
            ++end;
        bool reference = false, copyLeft = false;
        for (std::size_t i = first; i < end; ++i) {
            if (rows[i].Reference)
                reference = true;
            else if (!marks[i])
                copyLeft = true;
        }
        if (!reference) continue;
        for (std::size_t i = first; i < end; ++i)
            if (rows[i].Reference || !copyLeft) marks[i] = false;
    }
}

Marks SelectOneInEachGroup(std::span<const TCloneRecord> rows) {
    Marks marks(rows.size(), false);
    std::int64_t expected = 0, lastMarked = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].Reference) continue;
        const std::int64_t g = rows[i].GroupIndex;
        if (g == expected) {
            marks[i] = true;
            lastMarked = expected;
            ++expected;
        } else if (g > lastMarked + 1) {
            expected = g;
        }
    }
    honourReferences(rows, marks);
    return marks;
}

Marks SelectAllButOneInEachGroup(std::span<const TCloneRecord> rows) {
    Marks marks(rows.size(), false);
    std::int32_t current = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].Reference) continue;
        if (rows[i].GroupIndex == current)
            marks[i] = true;
        else
            current = rows[i].GroupIndex;
    }
    unmarkFirstConsidered(rows, marks);
    honourReferences(rows, marks);
    return marks;
}

Marks SelectAllOfType(std::span<const TCloneRecord> rows, const std::string& type) {
    Marks marks(rows.size(), false);
    std::int32_t current = 0;
    bool seen = false;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& r = rows[i];
        if (r.Reference) continue;
        if (r.FileType != type) {
            current = r.GroupIndex;
            seen = false;
        } else if (!seen) {
            seen = true;
            current = r.GroupIndex;
        } else if (r.GroupIndex == current) {
            marks[i] = true;
        } else {
            current = r.GroupIndex;
        }
    }
    unmarkFirstConsidered(rows, marks);
    honourReferences(rows, marks);
    return marks;
}

Marks InvertSelection(const Marks& marks) {
    Marks out(marks.size());
    for (std::size_t i = 0; i < marks.size(); ++i)
        out[i] = !marks[i];
    return out;
}

Marks InvertSelection(std::span<const TCloneRecord> rows, const Marks& marks) {
    Marks out = InvertSelection(marks);
    honourReferences(rows, out);
    return out;
}

std::optional<std::size_t> JumpToPreviousMarked(const Marks& marks) {
    auto it = std::find(marks.begin(), marks.end(), true);
    if (it == marks.end()) return std::nullopt;
    return static_cast<std::size_t>(it - marks.begin());
}

std::optional<std::size_t> JumpToNextMarked(const Marks& marks) {
    auto first = JumpToPreviousMarked(marks);
    if (!first) return std::nullopt;
    for (std::size_t i = *first + 1; i < marks.size(); ++i)
        if (marks[i]) return i;
    return std::nullopt;
}

MarkTotals markedTotals(std::span<const TCloneRecord> rows, const Marks& marks) {
    MarkTotals t;
    for (std::size_t i = 0; i < rows.size() && i < marks.size(); ++i)
        if (marks[i]) {
            ++t.count;
            t.bytes += rows[i].size();
        }
    return t;
}

std::unordered_set<std::int32_t> fullyMarkedGroups(std::span<const TCloneRecord> rows, const Marks& marks,
                                                   std::span<const TCloneRecord> whole) {
    std::unordered_map<std::int32_t, std::pair<std::size_t, std::size_t>> counts; // members, marked
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].GroupIndex == -1) continue;
        auto& c = counts[rows[i].GroupIndex];
        if (whole.empty()) ++c.first;
        if (i < marks.size() && marks[i]) ++c.second;
    }
    for (const auto& r : whole)
        if (auto it = counts.find(r.GroupIndex); it != counts.end()) ++it->second.first;
    std::unordered_set<std::int32_t> full;
    for (const auto& [group, c] : counts)
        if (c.second == c.first) full.insert(group);
    return full;
}

std::string typeFromCaption(std::string caption) {
    caption.erase(std::remove(caption.begin(), caption.end(), '&'), caption.end());
    return caption;
}

} // namespace duplicates
