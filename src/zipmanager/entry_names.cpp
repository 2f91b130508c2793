/*
 * Validates text typed for archive edits: one new entry name, a batch of renames checked against
 * the archive's current names, and a byte count with an optional 1024-based unit. Each refusal
 * comes back as a readable message or as nullopt.
 */
#include "zipmanager/entry_names.h"

#include <cctype>
#include <limits>
#include <unordered_set>

namespace zipmanager {

std::string newNameProblem(const std::string& name) {
    if (name.empty()) return "The new name is empty.";
    if (name == "." || name == "..") return "\"" + name + "\" cannot be the name of an entry.";
    if (name.find_first_of("/\\") != std::string::npos)
        return "The name \"" + name + "\" holds a folder separator (/ or \\).";
    return {};
}

std::string renameProblem(const std::vector<std::string>& existing,
                          const std::vector<PlannedRename>& renames) {
    // Only renames that change a name free their source; a rename onto itself keeps its name
    // taken.
    std::unordered_set<std::string> leaving;
    for (const PlannedRename& r : renames)
        if (r.source != r.dest) leaving.insert(r.source);
    // Names that stay are the existing ones not renamed away. A swap such as a→b with b→a is
    // therefore accepted: both names leave and neither destination stays.
    std::unordered_set<std::string> staying;
    for (const std::string& name : existing)
        if (!leaving.contains(name)) staying.insert(name);
    std::unordered_set<std::string> taken;
    for (const PlannedRename& r : renames) {
        if (r.source == r.dest) continue;
        // A destination clashes either with a name that stays or with an earlier rename's
        // destination, which taken catches.
        if (staying.contains(r.dest) || !taken.insert(r.dest).second)
            return "An entry named \"" + r.dest + "\" already exists in the archive.";
    }
    return {};
}

std::optional<std::uint64_t> parseByteCount(const std::string& text) {
    std::size_t i = 0;
    auto skipBlanks = [&] {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
    };
    skipBlanks();
    std::uint64_t value = 0;
    const std::size_t digitsAt = i;
    constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        const unsigned digit = static_cast<unsigned>(text[i] - '0');
        // The check runs before the multiplication. value*10+digit fits exactly when value <=
        // (max-digit)/10, so "18446744073709551616", one past the maximum, gives nullopt.
        if (value > (max - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    if (i == digitsAt) return std::nullopt;
    skipBlanks();
    std::string unit;
    // The unit is the next run of non-blanks, uppercased. Anything but blanks after it refuses the
    // text, as in "12 KB x".
    for (; i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])); ++i)
        unit += static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
    skipBlanks();
    if (i != text.size()) return std::nullopt;
    unsigned shift = 0;
    if (unit == "KB")
        shift = 10;
    else if (unit == "MB")
        shift = 20;
    else if (unit == "GB")
        shift = 30;
    else if (!unit.empty() && unit != "B")
        return std::nullopt;
    // " 12 kb " gives 12 and "KB", so the result is 12 << 10 = 12288. No unit, or "B", leaves the
    // count unshifted.
    if (shift > 0 && value > (max >> shift)) return std::nullopt;
    return value << shift;
}

} // namespace zipmanager
