#pragma once
// Checks for changes a person types into an archive: new entry names and byte
// counts. Each returns a readable reason when the input is refused, so nothing
// runs on a name that would lose data or collide.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zipmanager {

// Why name cannot be an entry's new name within its folder ("" when it can):
// empty, "." or "..", or holding a folder separator.
std::string newNameProblem(const std::string& name);

// A planned rename: full stored names, source as the archive holds it.
struct PlannedRename {
    std::string source;
    std::string dest;
};

// Why the renames cannot all run on an archive holding `existing` ("" when they
// can): a destination already taken by an entry that keeps its name, or two
// renames to one name. Names compare exactly (case matters).
std::string renameProblem(const std::vector<std::string>& existing,
                          const std::vector<PlannedRename>& renames);

// A byte count as typed: a whole number, optionally followed by KB, MB or GB
// (1024-based, case ignored, blanks allowed). nullopt when it is not one or
// does not fit in 64 bits.
std::optional<std::uint64_t> parseByteCount(const std::string& text);

} // namespace zipmanager
