/*
 * Groups files of one digest into classes of equal bytes by comparing each new file with one
 * standing member of every class in turn, through the reader's callbacks, and keeps only classes
 * of two or more.
 */
#include "duplicates/byte_classes.h"

namespace duplicates {

std::optional<std::vector<std::vector<std::uint32_t>>>
splitByBytes(std::span<const std::uint32_t> files, const ByteClassReader& reader, std::size_t& unreadable) {
    struct Class {
        std::vector<std::uint32_t> members;
        // Index in members of the file new files are compared against; it moves past a member that
        // can no longer be read, and once it passes the last member the class takes no more files.
        std::size_t representative = 0;
    };
    std::vector<Class> classes;
    for (std::uint32_t file : files) {
        bool placed = false;
        for (auto it = classes.begin(); !placed && it != classes.end(); ++it) {
            Class& c = *it;
            while (c.representative < c.members.size()) {
                ContentResult r = reader.compare(c.members[c.representative], file);
                if (r == ContentResult::Cancelled) return std::nullopt;
                if (r == ContentResult::Equal) c.members.push_back(file);
                // Different leaves placed false so the next class is tried; Equal ends the search
                // with the file placed.
                if (r != ContentResult::Unreadable) {
                    placed = r == ContentResult::Equal;
                    break;
                }
                ++unreadable;
                if (!reader.readable(file)) { // this file is the one that cannot be read
                    // Marked placed only so that no new class is started for a file that cannot be
                    // read.
                    placed = true;
                    break;
                }
                ++c.representative;
            }
        }
        if (!placed) classes.push_back({{file}});
    }
    std::vector<std::vector<std::uint32_t>> out;
    for (auto& c : classes)
        if (c.members.size() >= 2) out.push_back(std::move(c.members));
    return out;
}

} // namespace duplicates
