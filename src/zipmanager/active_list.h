#pragma once
// The archive list the page shows, and the one rule for writing it back when
// the program closes: only a list that loaded completely and was changed since
// is written, so a list that failed to load, was opened while missing, or was
// deleted from Places is never overwritten or made again.
#include "zipmanager/catalogue.h"

#include <filesystem>
#include <string>
#include <vector>

namespace zipmanager {

class ActiveList {
public:
    // Loads file. On failure the list is empty and will never be written back.
    platform::Status open(const std::filesystem::path& file);
    // Takes a fresh scan's result as the list of file (already written by the caller).
    void adopt(const std::filesystem::path& file, std::vector<ArchiveRecord> records, std::string folder);
    // Forgets the list (it was deleted): nothing is written back.
    void forget();

    const std::filesystem::path& file() const { return file_; }
    const std::vector<ArchiveRecord>& records() const { return records_; }
    const std::string& folder() const { return folder_; }
    bool loaded() const { return loaded_; }
    bool changed() const { return changed_; }
    std::size_t unreadable() const { return unreadable_; }
    std::size_t damagedTail() const { return damagedTail_; }

    // Changes that reach the file at write-back.
    void removeRecord(std::size_t index);
    void replaceSection(const std::string& folder, std::vector<ArchiveRecord> found);
    // The rows of the archive named exactly `name` take its new size and entry count.
    void updateRecord(const std::string& name, std::uint64_t size, int files);
    // Adds a row for an archive opened from outside the list.
    void addRecord(ArchiveRecord record);
    // Removes the rows named exactly `name`; how many went.
    std::size_t removeRecords(const std::string& name);

    // Writes the list back when it loaded and changed; true when nothing had to be done or it was written.
    platform::Status writeBack();

private:
    std::filesystem::path file_;
    std::vector<ArchiveRecord> records_;
    std::string folder_;
    std::size_t unreadable_ = 0;
    std::size_t damagedTail_ = 0;
    bool loaded_ = false;
    bool changed_ = false;
};

// "n%" for an entry that shrank, "-n%" for one that grew, "0% " for an empty entry.
std::string ratioText(std::uint64_t compressed, std::uint64_t uncompressed);

} // namespace zipmanager
