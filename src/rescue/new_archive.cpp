/*
 * Builds the archive in a temporary file beside the target, checks it entry by entry, and only
 * then moves it into place. writeNewArchive removes duplicate paths and rejects a target that is
 * itself one of the files. For an update it copies the existing archive to the temporary name. It
 * then adds the files through ZipMaster and tests the result. Each file is matched to an entry and
 * counted as held only if its identity, size and CRC still match. place then moves the temporary
 * file as its TargetMode requires.
 */
#include "rescue/new_archive.h"

#include "components/crc/crc32.h"
#include "components/zip/zip_failure.h"
#include "components/zip/zip_master.h"
#include "platform/file_ops.h"
#include "platform/paths.h"

#include <random>
#include <unordered_map>
#include <unordered_set>

namespace fs = std::filesystem;

namespace rescue {

std::optional<FileIdentity> identityOf(const std::string& path) {
    auto details = platform::fileDetails(platform::pathFromUtf8(path));
    if (!details || details->kind != platform::FileKind::Regular) return std::nullopt;
    // Two identities are equal only when size, write time, device and inode all match.
    return FileIdentity{details->size, details->lastWrite, details->device, details->inode};
}

std::size_t NewArchiveResult::heldCount() const {
    std::size_t n = 0;
    // held is a bool, so adding it up counts the files proven held.
    for (const auto& f : files)
        n += f.held;
    return n;
}

std::string storedNameOf(const std::string& path) {
    return zip::storedNameFor(path);
}

namespace {

// Forwards the zip component's events to the caller's observer.
class Relay : public zip::ZipObserver {
public:
    explicit Relay(ArchiveObserver* observer) : observer_(observer) {}
    // Only the start of each new file reaches the observer; other progress kinds are dropped.
    void progress(const zip::ProgressDetails& d) override {
        if (observer_ && d.kind == zip::ProgressType::NewFile)
            observer_->progress(d.itemNumber, d.totalCount);
    }
    // Messages are kept in order; the first one becomes the failure text when no file ends up
    // held.
    void message(const zip::Error& e) override { messages.push_back(e.message); }
    // Without an observer the run never stops early.
    bool checkTerminate() override { return observer_ && observer_->cancelled(); }
    void tick() override {
        if (observer_) observer_->tick();
    }
    std::vector<std::string> messages;

private:
    ArchiveObserver* observer_;
};

std::string randomHex() {
    std::random_device device;
    std::uniform_int_distribution<unsigned long long> pick;
    char text[17];
    // Prints 64 random bits as exactly 16 lowercase hex digits, zero-padded.
    std::snprintf(text, sizeof text, "%016llx", pick(device));
    return text;
}

// A name in folder that nothing holds yet, for the archive while it is written.
std::string temporaryName(const std::string& folder) {
    // Tries random names until one is free; symlink_status makes a dangling link count as taken.
    for (;;) {
        std::string candidate = platform::joinPath(folder, ".orv-archive-" + randomHex() + ".tmp");
        std::error_code error;
        if (!fs::exists(fs::symlink_status(platform::pathFromUtf8(candidate), error))) return candidate;
    }
}

// Example: target a/b.rsc with n 3 gives a/b (3).rsc; an n of 1 or less returns the target
// unchanged, so the first candidate is the plain name.
std::string withSuffix(const std::string& target, int n) {
    if (n < 2) return target;
    std::string ext = platform::extensionPart(target);
    return target.substr(0, target.size() - ext.size()) + " (" + std::to_string(n) + ")" + ext;
}

bool existsAsAnything(const std::string& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(platform::pathFromUtf8(path), error));
}

// Moves the finished archive to its place and gives the path it took.
// updated: the identity of the archive the files were added to a copy of.
platform::Result<std::string> place(const std::string& temp, const std::string& target, TargetMode mode,
                                    const std::optional<FileIdentity>& updated) {
    // When an existing archive was copied, the target must still have the identity recorded before
    // the copy, and the placement then replaces it.
    if (updated) {
        // Someone else's change to the archive meanwhile is not overwritten by our copy.
        auto now = identityOf(target);
        if (!now || !(*now == *updated))
            return platform::Failure(std::make_error_code(std::errc::resource_unavailable_try_again),
                                     "The archive " + target + " changed while the files were added to it.",
                                     target);
        mode = TargetMode::Replace;
    }
    if (mode == TargetMode::Replace) {
        std::error_code ec;
        // fs::rename replaces an existing file at the target.
        fs::rename(platform::pathFromUtf8(temp), platform::pathFromUtf8(target), ec);
        if (!ec) return target;
        return platform::Failure(
            ec, "The archive could not be saved as " + target + ": " + ec.message() + ".", target);
    }
    // Rescue walks through name, name (2), name (3) and so on until a free name takes the move.
    // NewOnly stops at the first name already taken. The loop gives up after 9999 candidates.
    for (int n = 1; n < 10000; ++n) {
        std::string candidate = withSuffix(target, n);
        if (existsAsAnything(candidate)) {
            if (mode == TargetMode::NewOnly) break;
            continue;
        }
        // The move refuses to replace: a name taken meanwhile sends us on to the next.
        platform::Status moved = platform::moveItem(temp, candidate);
        if (moved) return candidate;
        // A move that failed while the candidate is still free was not beaten to the name by
        // someone else, so its error is returned.
        if (!existsAsAnything(candidate))
            return platform::Failure(moved.failure().code,
                                     "The archive could not be saved as " + candidate + ": " +
                                         moved.failure().message + ".",
                                     candidate);
        if (mode == TargetMode::NewOnly) break;
    }
    return platform::Failure::of(std::errc::file_exists, "A file named " + target + " exists already.");
}

} // namespace

NewArchiveResult writeNewArchive(const std::vector<std::string>& files, const std::string& target,
                                 TargetMode mode, ArchiveObserver* observer) {
    NewArchiveResult result;
    std::unordered_set<std::string> seen;
    // Duplicate paths are stored once; result.files keeps the first occurrence of each, in the
    // given order.
    for (const auto& path : files)
        if (seen.insert(path).second) result.files.push_back({path, storedNameOf(path), false, {}});
    if (result.files.empty()) {
        result.failure = platform::Failure::of(std::errc::invalid_argument, "There are no files to store.");
        return result;
    }
    // folderPart of a bare name is empty, so the archive goes into the current folder.
    std::string folder = platform::withoutTrailingSeparator(platform::folderPart(target));
    if (folder.empty()) folder = ".";
    std::error_code error;
    if (!fs::is_directory(platform::pathFromUtf8(folder), error)) {
        // An error from the check is reported as it is; a path that exists but is no folder is
        // reported as no_such_file_or_directory.
        result.failure =
            platform::Failure(error ? error : std::make_error_code(std::errc::no_such_file_or_directory),
                              "The folder " + folder + " does not exist.", folder);
        return result;
    }

    std::vector<std::optional<FileIdentity>> before;
    auto existingTarget = identityOf(target);
    for (auto& f : result.files) {
        // before holds each file's identity ahead of zipping, aligned by index with result.files;
        // a missing or non-regular file gets nullopt and is later left out and reported.
        before.push_back(identityOf(f.path));
        // A file counts as the target when its path text matches, or, for an existing target, when
        // its device and inode match; this catches another spelling of the same file.
        bool isTarget = f.path == target ||
                        (existingTarget && before.back() && existingTarget->device == before.back()->device &&
                         existingTarget->inode == before.back()->inode);
        if (isTarget) {
            result.failure = platform::Failure::of(
                std::errc::invalid_argument,
                "The archive " + target + " is one of the files to be zipped. Choose another name.");
            return result;
        }
    }

    const std::string temp = temporaryName(folder);
    // Adding works on a copy, so the archive stays whole until the copy is proven.
    std::optional<FileIdentity> updated;
    // Update with no existing target falls through to a fresh archive; an existing target that is
    // not a regular file has no identity and is refused.
    if (mode == TargetMode::Update && existsAsAnything(target)) {
        updated = existingTarget;
        std::error_code copyError;
        if (!updated ||
            !fs::copy_file(platform::pathFromUtf8(target), platform::pathFromUtf8(temp), copyError)) {
            // Only a half-made copy of ours goes; a name someone else took meanwhile stays.
            if (copyError != std::errc::file_exists) {
                std::error_code ignored;
                fs::remove(platform::pathFromUtf8(temp), ignored);
            }
            result.failure =
                platform::Failure(copyError ? copyError : std::make_error_code(std::errc::io_error),
                                  "The archive " + target + " could not be read to add to it" +
                                      (copyError ? ": " + copyError.message() : std::string()) + ".",
                                  target);
            return result;
        }
    }
    Relay relay(observer);
    zip::ZipMaster zip;
    zip.setObserver(&relay);
    zip.unattended = true;
    zip::Error opened = zip.setZipFileName(temp); // missing for a new archive: the add creates it
    // For an update, the copy must open as an archive; any error here ends the run and removes the
    // copy.
    if (updated && opened) {
        fs::remove(platform::pathFromUtf8(temp), error);
        opened.message = "The archive " + target + " cannot be added to: " + opened.message;
        result.failure = zip::toFailure(opened, target);
        return result;
    }
    zip.addOptions = zip::AddDirNames | (updated ? zip::AddUpdate : 0u);
    for (const auto& f : result.files)
        if (before[&f - result.files.data()]) zip.fSpecArgs.push_back(f.path);
    // Used on failures after the add has run; errors from the removal are ignored.
    auto discard = [&] {
        zip.setZipFileName("");
        std::error_code ignored;
        fs::remove(platform::pathFromUtf8(temp), ignored);
    };
    if (zip.fSpecArgs.empty()) {
        result.failure =
            platform::Failure::of(std::errc::no_such_file_or_directory, "None of the files exists any more.");
        return result;
    }
    zip::Error added = zip.Add();
    // Updating, every file may be held already (same name, not newer): the check below tells.
    bool heldBefore = updated && added.code == zip::ErrorCode::NothingToDo;
    // PartlyFailed, and an update where nothing was new, go on to the test and the per-file check,
    // which decide what is held. Any other error, including a cancel, ends the run.
    if (added && added.code != zip::ErrorCode::PartlyFailed && !heldBefore) {
        result.cancelled = added.code == zip::ErrorCode::Cancelled;
        result.failure = zip::toFailure(added, target);
        discard();
        return result;
    }
    zip.fSpecArgs.clear(); // every entry
    // The test reads back the entries; a cancel during it is reported as cancelled, and the
    // archive is discarded.
    zip::Error tested = zip.Test();
    if (tested) {
        result.cancelled = tested.code == zip::ErrorCode::Cancelled;
        tested.message = "The new archive did not pass its test: " + tested.message;
        result.failure = zip::toFailure(tested, target);
        discard();
        return result;
    }

    // Found by the bytes stored (a name that is no UTF-8 is shown otherwise), else by
    // the shown name (entries other tools wrote into an archive we add to).
    std::unordered_map<std::string, const zip::ZipEntry*> byName;
    for (const auto& e : zip.entries())
        byName[e.FileName] = &e;
    // The raw-name pass runs second, so where the names clash, an entry's raw name overrides
    // another entry's shown name.
    for (const auto& e : zip.entries())
        byName[e.RawName] = &e;
    for (std::size_t i = 0; i < result.files.size(); ++i) {
        ArchivedFile& f = result.files[i];
        // The checks below go in order: the file existed before, the archive has an entry under
        // its stored name, the file is unchanged since zipping began, the sizes agree, and finally
        // the CRC of the file as read now equals the entry's CRC.
        auto found = byName.find(f.storedName);
        // now is read after the test, so a change made at any point during adding or testing is
        // caught.
        auto now = identityOf(f.path);
        if (!before[i]) {
            f.reason = "it no longer exists or is not a plain file";
        } else if (found == byName.end()) {
            f.reason = "the archive does not hold it";
        } else if (!now || !(*now == *before[i])) {
            f.reason = "it changed while it was being zipped";
        } else if (found->second->UncompressedSize != now->size) {
            f.reason = "the archive holds a different size";
        } else {
            auto crc = crc::crc32OfFile(platform::pathFromUtf8(f.path));
            if (!crc)
                f.reason = "it could not be read back: " + crc.failure().message;
            else if (*crc != found->second->CRC32)
                f.reason = "the archive holds different contents";
            else
                f.held = true;
        }
    }
    // The archive is closed before it is moved or removed.
    zip.setZipFileName("");
    if (result.heldCount() == 0) {
        result.failure = zip::toFailure(
            {zip::ErrorCode::NothingToDo,
             relay.messages.empty() ? "No file could be stored in the archive." : relay.messages.front()},
            target);
        std::error_code ignored;
        fs::remove(platform::pathFromUtf8(temp), ignored);
        return result;
    }
    // If placing fails, no file counts as held any more, because the archive they were proven in
    // is deleted.
    auto placed = place(temp, target, mode, updated);
    if (placed) result.archivePath = *placed;
    if (!placed) {
        result.failure = placed.failure();
        std::error_code ignored;
        fs::remove(platform::pathFromUtf8(temp), ignored);
        for (auto& f : result.files)
            if (f.held) f.held = false, f.reason = "the archive could not be saved";
        return result;
    }
    result.ok = true;
    return result;
}

} // namespace rescue
