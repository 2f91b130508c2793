#pragma once
// The result filter's tests, without the window: which records of the result
// list the filter page lets through.
#include "duplicates/records.h"
#include "platform/file_info.h"

#include <optional>
#include <string>
#include <vector>

namespace duplicates {

struct ResultFilter {
    std::optional<std::string> type;                     // FileType, case ignored
    std::optional<std::pair<long long, long long>> size; // "Min (kb)" .. "Max (kb)", units of 1023 bytes
    bool date = false;
    platform::FileTime from{}, to{}; // the pickers' full values
};

struct FilterOutcome {
    std::vector<TCloneRecord> copies; // GroupColor -1
    bool datesReversed = false;       // "From" later than "To" with the date filter alone: nothing copied
};

FilterOutcome ApplyResultFilter(const std::vector<TCloneRecord>& records, const ResultFilter& filter);

} // namespace duplicates
