/*
 * ZipMaster holds the loaded directory, the entry list built from it, and the password. Operation
 * is a scope guard: it atomically moves the state from Idle to Busy, or is refused if another
 * operation holds it. When it succeeds, it resets the cancel flag and counters and copies the
 * password into a wiped SecretString. It then relays progress, messages and password prompts to
 * the observer. setZipFileName shows the order: take the Operation, bail out if refused, then call
 * loadDirectory, which clears all archive state before refilling it from readDirectory.
 */
#include "components/zip/zip_master.h"
#include "components/zip/zip_ops.h"

namespace zip {

ZipMaster::ZipMaster() : directory_(std::make_unique<Directory>()) {}

ZipMaster::~ZipMaster() {
    clearPassword();
}

void ZipMaster::setPassword(const std::string& password) {
    clearPassword();
    password_ = password;
}

void ZipMaster::clearPassword() {
    // Moving into a SecretString lets its destructor wipe the bytes; clear() follows because a
    // moved-from string's contents are unspecified.
    SecretString wipe(std::move(password_));
    password_.clear();
}

int ZipMaster::dirOnlyCount() const {
    int n = 0;
    for (const auto& e : entries_)
        n += e.isFolder() ? 1 : 0;
    return n;
}

Error ZipMaster::setZipFileName(const std::string& path) {
    Operation op(*this);
    if (op.refused()) return op.busyError();
    return loadDirectory(path);
}

Error ZipMaster::loadDirectory(const std::string& path) {
    fileName_ = path;
    // Resetting first means a failed load leaves an empty archive rather than the previous one,
    // while fileName_ keeps the new path.
    entries_.clear();
    *directory_ = Directory{};
    archiveSize_ = 0;
    volumeCount_ = 0;
    comment_.clear();
    Error error;
    if (!path.empty()) {
        VolumeReader in;
        error = in.open(path);
        if (!error) error = readDirectory(in, *directory_);
        if (error) {
            *directory_ = Directory{};
        } else {
            entries_.reserve(directory_->raw.size());
            for (const auto& raw : directory_->raw)
                entries_.push_back(toEntry(raw));
            archiveSize_ = directory_->totalSize;
            volumeCount_ = directory_->volumes;
            comment_ = directory_->comment;
        }
    }
    // The observer hears of every load, failed or not.
    if (observer_) observer_->dirUpdate();
    return error;
}

std::vector<std::size_t> ZipMaster::selectedEntries(bool emptyMeansAll) const {
    std::vector<std::size_t> chosen;
    // Explicit indexes win over fSpecArgs; the taken bitmap drops out-of-range and duplicate
    // indexes and sorts the rest, e.g. {3, 1, 3} over five entries gives {1, 3}.
    if (!fSpecIndexes.empty()) {
        std::vector<bool> taken(entries_.size(), false);
        for (int index : fSpecIndexes)
            if (index >= 0 && static_cast<std::size_t>(index) < entries_.size())
                taken[static_cast<std::size_t>(index)] = true;
        for (std::size_t i = 0; i < taken.size(); ++i)
            if (taken[i]) chosen.push_back(i);
        return chosen;
    }
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        // With no fSpecArgs, every entry is chosen only when emptyMeansAll; otherwise none is, and
        // the inner loop stops at the first match.
        bool wanted = emptyMeansAll && fSpecArgs.empty();
        for (const auto& asked : fSpecArgs) {
            if (wanted) break;
            wanted = fSpecMode == SpecMode::Masks ? matchesMask(entries_[i].FileName, asked)
                                                  : entries_[i].FileName == asked;
        }
        if (wanted) chosen.push_back(i);
    }
    return chosen;
}

Error ZipMaster::Test() {
    // The caller's extract options are restored after the test run, whatever Extract returns.
    unsigned saved = extrOptions;
    extrOptions |= ExtrTest;
    Error error = Extract();
    extrOptions = saved;
    return error;
}

Operation::Operation(ZipMaster& z) : zip(z), observer(z.observer_) {
    ZipState expected = ZipState::Idle;
    refused_ = !z.state_.compare_exchange_strong(expected, ZipState::Busy);
    if (!refused_) {
        z.cancel_ = false;
        z.successCount_ = 0;
        z.extractCounts_ = {};
        password_.assign(z.password_);
    }
}

Operation::~Operation() {
    // Only the operation that took Busy gives it back; a refused one leaves the running one's
    // state alone.
    if (!refused_) zip.state_ = ZipState::Idle;
}

bool Operation::cancelled() {
    if (observer) {
        observer->tick();
        // A terminate request sticks in cancel_, so later checks stay true.
        if (observer->checkTerminate()) zip.cancel_ = true;
    }
    return zip.cancel_;
}

void Operation::message(const Error& error) {
    if (observer) observer->message(error);
}

void Operation::totals(int count, std::uint64_t size) {
    // Resetting details_ here restarts item and total positions at zero for each batch.
    details_ = ProgressDetails{};
    details_.totalCount = count;
    details_.totalSize = size;
    if (!observer) return;
    details_.kind = ProgressType::TotalFiles2Process;
    observer->progress(details_);
    details_.kind = ProgressType::TotalSize2Process;
    observer->progress(details_);
}

void Operation::newItem(const std::string& name, std::uint64_t size, int number) {
    details_.kind = ProgressType::NewFile;
    details_.itemName = name;
    details_.itemSize = size;
    details_.itemPosition = 0;
    details_.itemNumber = number;
    if (observer) observer->progress(details_);
}

void Operation::advance(std::uint64_t bytes) {
    details_.kind = ProgressType::ProgressUpdate;
    details_.itemPosition += bytes;
    details_.totalPosition += bytes;
    if (observer) observer->progress(details_);
}

void Operation::extra(const std::string& name, std::uint64_t size) {
    details_.kind = ProgressType::NewExtra;
    details_.itemName = name;
    details_.itemSize = size;
    details_.itemPosition = 0;
    if (observer) observer->progress(details_);
}

void Operation::extraAdvance(std::uint64_t bytes) {
    details_.kind = ProgressType::ExtraUpdate;
    details_.itemPosition += bytes;
    if (observer) observer->progress(details_);
}

void Operation::endBatch() {
    details_.kind = ProgressType::EndOfBatch;
    if (observer) observer->progress(details_);
}

std::optional<std::string> Operation::password(PasswordPurpose purpose, const std::string& entryName,
                                               int attempt) {
    // Attempt 0 uses the stored password without asking. When one was stored, the observer's count
    // is shifted down, so its first prompt is always 0 (attempt 1 becomes 0). Past attempt 3, or
    // when unattended, no password is offered, and an empty answer counts as none.
    if (attempt == 0 && !password_.value.empty()) return password_.value;
    if (zip.unattended || !observer || attempt > 3) return std::nullopt;
    auto answer = observer->password(purpose, entryName, password_.value.empty() ? attempt : attempt - 1);
    if (answer && answer->empty()) return std::nullopt;
    return answer;
}

Error openArchive(ZipMaster& zip, VolumeReader& in) {
    if (zip.zipFileName().empty()) return {ErrorCode::NoArchive, "No zip archive is open."};
    Error error = in.open(zip.zipFileName());
    // Earlier parts are opened only when the loaded directory reported more than one volume.
    if (!error && zip.volumeCount() > 1) error = in.openParts(zip.volumeCount());
    return error;
}

std::vector<std::string> ZipMaster::volumeFiles() const {
    std::vector<std::string> files;
    if (fileName_.empty()) return files;
    // A count of 0, left by a failed or empty load, still lists the one named file.
    const int volumes = std::max(1, volumeCount_);
    for (int disk = 0; disk < volumes; ++disk)
        files.push_back(volumeName(fileName_, disk, volumes));
    return files;
}

} // namespace zip
