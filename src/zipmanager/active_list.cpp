/*
 * Keeps one archive catalogue in memory and decides when it may be saved again. open and adopt
 * both start from forget, every edit sets changed_, and writeBack writes only a list that is
 * loaded, changed and tied to a file. changed_ is cleared only after a successful write, so a
 * failed write-back can be tried again.
 */
#include "zipmanager/active_list.h"

#include <algorithm>
#include <cmath>

namespace zipmanager {

// On a read failure file_ is already set but loaded_ stays false, so writeBack does nothing for
// this list.
platform::Status ActiveList::open(const std::filesystem::path& file) {
    forget();
    file_ = file;
    auto read = readCatalogue(file);
    if (!read) return read.failure();
    records_ = std::move(read->records);
    folder_ = std::move(read->folder);
    unreadable_ = read->unreadable;
    damagedTail_ = read->damagedTail;
    // A list with bytes we could not read would lose them on write-back.
    loaded_ = unreadable_ == 0 && damagedTail_ == 0;
    return {};
}

void ActiveList::adopt(const std::filesystem::path& file, std::vector<ArchiveRecord> records,
                       std::string folder) {
    forget();
    file_ = file;
    records_ = std::move(records);
    folder_ = std::move(folder);
    loaded_ = true;
}

void ActiveList::forget() {
    file_.clear();
    records_.clear();
    folder_.clear();
    unreadable_ = damagedTail_ = 0;
    loaded_ = changed_ = false;
}

void ActiveList::removeRecord(std::size_t index) {
    if (index >= records_.size()) return;
    records_.erase(records_.begin() + static_cast<std::ptrdiff_t>(index));
    changed_ = true;
}

// Every row with that name is updated, not only the first; changed_ is set only when at least one
// row matched.
void ActiveList::updateRecord(const std::string& name, std::uint64_t size, int files) {
    for (ArchiveRecord& r : records_)
        if (r.Name == name) {
            r.Size = std::to_string(size);
            r.Files = std::to_string(files);
            changed_ = true;
        }
}

void ActiveList::addRecord(ArchiveRecord record) {
    records_.push_back(std::move(record));
    changed_ = true;
}

std::size_t ActiveList::removeRecords(const std::string& name) {
    const std::size_t gone = std::erase_if(records_, [&](const ArchiveRecord& r) { return r.Name == name; });
    if (gone > 0) changed_ = true;
    return gone;
}

// Rows whose folderOf(Name) equals folder are dropped and found is appended at the end, so the
// section moves to the end of the list; changed_ is set even when nothing differs.
void ActiveList::replaceSection(const std::string& folder, std::vector<ArchiveRecord> found) {
    std::erase_if(records_, [&](const ArchiveRecord& r) { return folderOf(r.Name) == folder; });
    records_.insert(records_.end(), std::make_move_iterator(found.begin()),
                    std::make_move_iterator(found.end()));
    changed_ = true;
}

platform::Status ActiveList::writeBack() {
    if (!loaded_ || !changed_ || file_.empty()) return {};
    auto written = writeCatalogue(file_, records_, folder_);
    if (!written) return written.failure();
    changed_ = false;
    return {};
}

// 250 compressed bytes of 1000 give 1 - 0.25 = 0.75, shown as "75%"; 1200 of 1000 give -0.2, shown
// as "-20%".
std::string ratioText(std::uint64_t compressed, std::uint64_t uncompressed) {
    if (uncompressed == 0) return "0% ";
    const double r =
        std::nearbyint((1.0 - static_cast<double>(compressed) / static_cast<double>(uncompressed)) * 100.0);
    return std::to_string(static_cast<long long>(r)) + "%";
}

} // namespace zipmanager
