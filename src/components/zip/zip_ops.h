#pragma once
// Machinery the operations share: the busy guard, progress and cancel checks,
// password questions and the entry-data reader. Private to the zip component.
#include "components/zip/zip_internal.h"

#include <functional>

namespace zip {

// What reading an entry's data asks of whoever runs it: the operation on its own
// thread, or a quiet stand-in on a helper thread that must not call the observer.
class ReadControl {
public:
    virtual bool cancelled() = 0;
    virtual void advance(std::uint64_t bytes) = 0;

protected:
    ~ReadControl() = default;
};

// The running operation's context: marks the instance busy for its lifetime.
class Operation final : public ReadControl {
public:
    explicit Operation(ZipMaster& zip);
    ~Operation();
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;

    bool refused() const { return refused_; } // the instance was already busy
    Error busyError() const { return {ErrorCode::Busy, "The zip component is busy with another task."}; }

    ZipMaster& zip;
    ZipObserver* observer;

    // True when the caller asked to stop; also lets the caller's events run.
    bool cancelled() override;
    Error cancelError() const { return {ErrorCode::Cancelled, "Cancelled by the user."}; }
    void message(const Error& error);

    // Progress reports.
    void totals(int count, std::uint64_t size);
    void newItem(const std::string& name, std::uint64_t size, int number);
    void advance(std::uint64_t bytes) override;
    void extra(const std::string& name, std::uint64_t size);
    void extraAdvance(std::uint64_t bytes);
    void endBatch();

    // The password to try for an entry: attempt 0 gives the known one, later
    // attempts ask the observer (unless unattended). nullopt when there is none.
    std::optional<std::string> password(PasswordPurpose purpose, const std::string& entryName, int attempt);
    void passwordAccepted(const std::string& password) { password_.assign(password); }

private:
    bool refused_ = false;
    ProgressDetails details_;
    SecretString password_;
};

// Where an entry's uncompressed bytes go; returns false when they cannot be taken (write failed).
using DataSink = std::function<bool(const char* data, std::size_t n)>;

// Streams one entry's uncompressed data into sink, decrypting and checking its
// CRC, sizes and AES authentication. Reports progress through op.
Error readEntryData(Operation& op, VolumeReader& in, const Directory& dir, const RawEntry& raw,
                    const std::string& name, const DataSink& sink);

// The same for an entry that is not encrypted, on any thread: progress and the
// cancel check go to control only.
Error readPlainEntryData(ReadControl& control, VolumeReader& in, const Directory& dir, const RawEntry& raw,
                         const std::string& name, const DataSink& sink);

// Where an entry's compressed (and maybe encrypted) data starts.
Error locateData(VolumeReader& in, const Directory& dir, const RawEntry& raw, const std::string& name,
                 std::uint32_t& disk, std::uint64_t& offset, std::string* localExtra);

// Opens the current archive for reading (its directory as loaded must still fit).
Error openArchive(ZipMaster& zip, VolumeReader& in);

} // namespace zip
