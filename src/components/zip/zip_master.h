#pragma once
// The suite's zip archive component: reads an archive's central directory,
// extracts (to files or memory), tests, adds, deletes and renames entries, writes
// and reads split sets and WinZip AES encryption. It never shows anything: events
// go to a ZipObserver the caller implements, and questions (password, overwrite)
// are calls the engine waits on. Every change is written to a temporary file in
// the archive's folder and renamed over it only when complete, so a failed or
// cancelled change leaves the archive as it was. Not thread-safe: one operation
// at a time per instance; Cancel() may be called from any thread.
#include "platform/wildcard.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class Directory;
}

namespace zip {

// What went wrong, as a value. code None means success.
enum class ErrorCode {
    None,            // success
    Cancelled,       // the caller cancelled (Cancel() or checkTerminate())
    Busy,            // another operation of this instance is running
    NoArchive,       // no archive file name set
    NotFound,        // a file or entry named by the caller does not exist
    OpenFailed,      // a file could not be opened or read
    WriteFailed,     // a file could not be written (disk full, permissions ...)
    NotAZip,         // the file holds no zip directory
    Damaged,         // the archive's records contradict each other or end early
    Unsupported,     // a compression method or encryption this component cannot read
    NeedPassword,    // an encrypted entry and no password was given
    BadPassword,     // the password does not fit the entry
    BadData,         // CRC or size check failed: the entry's data is damaged
    UnsafeName,      // an entry would land outside the target folder
    NothingToDo,     // no entry or file matched
    InvalidArgument, // a rename to an existing name, a volume size too small ...
    PartlyFailed,    // some entries failed; messages named them
};

struct Error {
    ErrorCode code = ErrorCode::None;
    std::string message; // readable, names the file or entry concerned; never holds a password

    explicit operator bool() const { return code != ErrorCode::None; }
    static Error ok() { return {}; }
};

// Extract options (bits of ZipMaster::extrOptions).
enum ExtrOption : unsigned {
    ExtrDirNames = 1u << 0,  // keep the entries' folders (else every file lands in the base folder)
    ExtrOverWrite = 1u << 1, // replace existing files without asking
    ExtrFreshen = 1u << 2,   // only extract entries whose file exists and is older
    ExtrUpdate = 1u << 3,    // extract new files, replace existing ones only by newer entries
    ExtrTest = 1u << 4,      // only test (decompress and check), write nothing
    ExtrForceDirs = 1u << 5, // create the base folder when it is missing
};

// Add options (bits of ZipMaster::addOptions).
enum AddOption : unsigned {
    AddDirNames = 1u << 0,    // store folder names (paths below rootDir, else the full path without its root)
    AddUpdate = 1u << 1,      // add new files, replace entries only by newer files
    AddFreshen = 1u << 2,     // only replace entries whose file is newer; add nothing new
    AddMove = 1u << 3,        // delete the source files once the archive is safely written
    AddRecurseDirs = 1u << 4, // masks and folders take in subfolders too
    AddArchiveOnly = 1u << 5, // only files with the Archive attribute (never set on Linux)
    AddResetArchive = 1u << 6, // clear the Archive attribute after adding (nothing to clear on Linux)
    AddEncrypt = 1u << 7,      // WinZip AES-256 (AE-2); the password comes from the password event
    AddCreateNew = 1u << 8,    // make a new archive; fail when the file already exists
};

// What an Add did with one file or folder it was given or found.
enum class AddOutcome {
    Stored,  // in the archive now
    Skipped, // left out on purpose (update or freshen found nothing newer, the archive itself ...)
    Failed,  // could not be added (missing, unreadable, its stored name taken by another file)
};

struct AddedItem {
    std::string path;       // on disk
    std::string storedName; // as stored (or as it would have been)
    AddOutcome outcome = AddOutcome::Stored;
    std::string reason; // why it was skipped or failed
};

// Write options (bits of ZipMaster::writeOptions).
enum WriteOption : unsigned {
    ZwoDiskSpan = 1u << 0, // write a split set name.z01, name.z02 ... name.zip of maxVolumeSize each
};

// One entry of the central directory.
struct ZipEntry {
    std::string FileName; // stored name as UTF-8, '/' between folders (folder entries end with '/')
    // The name's bytes as the archive holds them: differs from FileName when they are
    // no UTF-8 (a Unix name in another encoding), so such a file can be found and made again.
    std::string RawName;
    std::uint64_t CompressedSize = 0;
    std::uint64_t UncompressedSize = 0;
    std::uint32_t DateTime = 0; // DOS date (high 16 bits) and time (low 16 bits)
    std::uint32_t CRC32 = 0;
    bool Encrypted = false;
    std::uint32_t ExtFileAttrib = 0; // external attributes: DOS bits low, Unix mode high (Unix-made entries)
    std::uint16_t Method = 0;        // 0 stored, 8 deflated (99 for AES: see aesMethod)
    std::uint16_t Flag = 0;          // general purpose bits
    std::uint16_t VersionMadeBy = 0;
    bool isFolder() const;          // a folder-only entry
    bool isSymlink() const;         // a Unix symbolic link entry
    std::uint32_t unixMode() const; // Unix mode when made on Unix and set, else 0
};

// Kinds of progress report.
enum class ProgressType {
    NewFile,            // an entry or file starts: itemName, itemSize, itemNumber of totalCount
    ProgressUpdate,     // bytes of the current item done: itemPosition, totalPosition
    EndOfBatch,         // the operation ended
    TotalFiles2Process, // totalCount known
    TotalSize2Process,  // totalSize known
    NewExtra,           // a side job starts (copying kept entries, writing volumes): itemName
    ExtraUpdate,        // that side job advanced: itemPosition of itemSize
};

struct ProgressDetails {
    ProgressType kind = ProgressType::NewFile;
    std::string itemName;
    std::uint64_t itemSize = 0;
    std::uint64_t itemPosition = 0;
    int itemNumber = 0; // 1-based
    int totalCount = 0;
    std::uint64_t totalSize = 0;
    std::uint64_t totalPosition = 0;
    int itemPercent() const;  // 0..100
    int totalPercent() const; // 0..100; 0 without a total size (nothing measured is not done)
};

// Why a password is asked for.
enum class PasswordPurpose {
    Decrypt, // reading an encrypted entry; attempt counts wrong answers so far
    Encrypt, // adding with AddEncrypt
};

// The caller's side. Every method has a harmless default.
class ZipObserver {
public:
    virtual ~ZipObserver() = default;
    virtual void progress(const ProgressDetails& details) { (void)details; }
    // A line worth showing the user (an entry refused, skipped or damaged).
    virtual void message(const Error& error) { (void)error; }
    // An existing file would be replaced; `proposed` is what the options say. Not asked when unattended.
    virtual bool extractOverwrite(const std::string& path, bool entryIsNewer, bool proposed) {
        (void)path, (void)entryIsNewer;
        return proposed;
    }
    // Polled between entries and within large ones; true stops the operation.
    virtual bool checkTerminate() { return false; }
    // Called often while working, so a window may let its events run.
    virtual void tick() {}
    // The loaded directory changed (opened, closed, rewritten).
    virtual void dirUpdate() {}
    // The password for `entryName`, or nullopt to skip (Decrypt) or give up (Encrypt). Not asked when
    // unattended.
    virtual std::optional<std::string> password(PasswordPurpose purpose, const std::string& entryName,
                                                int attempt) {
        (void)purpose, (void)entryName, (void)attempt;
        return std::nullopt;
    }
};

// A rename of one entry: Source and Dest are full stored names ('/' or '\' between
// folders); DateTime 0 keeps the entry's date; Comment empty keeps its comment.
struct TZMRenameRec {
    std::string Source;
    std::string Dest;
    std::string Comment;
    std::uint32_t DateTime = 0;
};

enum class ZipState {
    Idle, // no operation running
    Busy, // an operation is running (calls from its events are refused)
};

class ZipMaster {
public:
    ZipMaster();
    ~ZipMaster();
    ZipMaster(const ZipMaster&) = delete;
    ZipMaster& operator=(const ZipMaster&) = delete;

    void setObserver(ZipObserver* observer) { observer_ = observer; }

    // Opens an archive (name.zip, also the last part of a split set) and reads its
    // directory; an empty name closes it. On an error the name is kept and the
    // directory is empty.
    Error setZipFileName(const std::string& path);
    const std::string& zipFileName() const { return fileName_; }
    Error reload() { return setZipFileName(fileName_); }

    // The directory as read.
    const std::vector<ZipEntry>& entries() const { return entries_; }
    int count() const { return static_cast<int>(entries_.size()); }
    int dirOnlyCount() const;                                  // folder-only entries among entries()
    std::uint64_t zipFileSize() const { return archiveSize_; } // bytes of all parts
    int volumeCount() const { return volumeCount_; }
    // The files of the loaded archive: a split set's parts (name.z01 ...) and then
    // the .zip itself; just the one file otherwise.
    std::vector<std::string> volumeFiles() const;
    const std::string& zipComment() const { return comment_; }

    // What Extract and Delete work on: exact stored names (as entries() shows them)
    // unless fSpecMode is Masks. Empty means all for Extract and nothing for Delete.
    // Add takes files, folders and masks on disk here.
    std::vector<std::string> fSpecArgs;
    // Masks: fSpecArgs hold masks (* and ?; case and '/' versus '\' ignored; "*.*" is every entry).
    enum class SpecMode { ExactNames, Masks };
    SpecMode fSpecMode = SpecMode::ExactNames;
    // When not empty, Extract and Delete work on these entries (indexes into entries()) instead.
    std::vector<int> fSpecIndexes;

    unsigned extrOptions = 0;
    std::string extrBaseDir; // where Extract writes

    unsigned addOptions = 0;
    unsigned writeOptions = 0;
    std::string rootDir;             // with AddDirNames, files below it are stored relative to it
    std::uint64_t maxVolumeSize = 0; // with ZwoDiskSpan; 0 means no size limit
    std::uint64_t keepFreeOnAllDisks = 0;
    std::uint64_t keepFreeOnDisk1 = 0;
    int compressionLevel = 6; // 0 stores
    // Threads that compress files, the one writing the archive included; 0: one
    // per core. The archive's bytes are the same whatever the count.
    unsigned compressionWorkers = 0;

    // Unattended: never asks the observer a question (password, overwrite); the
    // options and password() decide.
    bool unattended = false;

    // A password to try before asking. Kept in memory only, wiped on clearPassword() and destruction.
    void setPassword(const std::string& password);
    void clearPassword();

    // Operations. Each returns its outcome; successCount() tells how many entries
    // or files succeeded.
    Error Extract(); // fSpecArgs, extrOptions, extrBaseDir
    Error Test();    // Extract with ExtrTest
    // The entry stored under exactly this name.
    Error ExtractFileToMemory(const std::string& entryName, std::string& out);
    Error ExtractEntryToMemory(int index, std::string& out);
    // Streams entry `index` to path (through a temporary file beside it); an existing
    // file is replaced only when replace is set.
    Error ExtractEntryToFile(int index, const std::string& path, bool replace = false);
    // The same into a folder the caller opened (and checked) itself, as name; the
    // caller flushes the folder once its files are in.
    Error ExtractEntryToFolder(int index, const platform::Directory& folder, const std::string& name,
                               bool replace = false);
    // Hands entry `index`'s data to sink in pieces as it is read (never to disk, never
    // the whole entry at once), checking its size and CRC at the end. Encrypted
    // entries are refused (NeedPassword), as are folder entries; a sink that
    // returns false stops the read (WriteFailed). Every message names the archive
    // and the entry.
    using EntrySink = std::function<bool(const char* data, std::size_t n)>;
    Error ReadEntry(int index, const EntrySink& sink);
    Error Add();    // fSpecArgs: files, folders, masks
    Error Delete(); // fSpecArgs
    Error Rename(const std::vector<TZMRenameRec>& renames, std::uint32_t dateTime = 0);
    int successCount() const { return successCount_; }
    // What the last Extract did, counted apart (successCount() also counts folder entries).
    struct ExtractCounts {
        int files = 0;   // files and links written
        int folders = 0; // folder entries made or already there
        int kept = 0;    // existing files left as they were (not replaced, or not older)
        int failed = 0;  // entries that could not be extracted
    };
    const ExtractCounts& extractCounts() const { return extractCounts_; }
    // Per file of the last Add: only files reported Stored may be deleted by a caller.
    const std::vector<AddedItem>& addReport() const { return addReport_; }

    // Asks the running operation to stop at its next check.
    void Cancel() { cancel_ = true; }
    const std::atomic<bool>& cancelFlag() const { return cancel_; }
    bool busy() const { return state_ == ZipState::Busy; }
    ZipState state() const { return state_; }

    struct Impl; // the operations (zip_*.cpp)

private:
    friend struct Impl;
    friend class Operation;
    Error loadDirectory(const std::string& path); // setZipFileName without the busy guard
    // Indexes the fSpec* members select; empty fSpecArgs select all when emptyMeansAll.
    std::vector<std::size_t> selectedEntries(bool emptyMeansAll) const;
    Error extractOneToMemory(std::size_t index, std::string& out);
    ZipObserver* observer_ = nullptr;
    std::string fileName_;
    std::vector<ZipEntry> entries_;
    std::uint64_t archiveSize_ = 0;
    int volumeCount_ = 0;
    std::string comment_;
    std::string password_;
    int successCount_ = 0;
    ExtractCounts extractCounts_;
    std::vector<AddedItem> addReport_;
    std::atomic<bool> cancel_{false};
    std::atomic<ZipState> state_{ZipState::Idle};
    std::unique_ptr<struct Directory> directory_; // raw records behind entries_
};

// The name Add stores a file under with AddDirNames and no rootDir: its absolute path
// with '/' between parts and no drive, share or root.
std::string storedNameFor(const std::string& path);

// True when name matches the mask (* any run of characters, ? one; case and '/'
// versus '\' ignored; "*.*" matches every name).
inline bool matchesMask(const std::string& name, const std::string& mask) {
    return platform::matchesMask(name, mask, platform::mask::Zip);
}

} // namespace zip
