#include "shredder/shredder.h"

#include "platform/failure.h"
#include "platform/file_use.h"
#include "platform/storage_facts.h"
#include "shredder/passes.h"

#include <algorithm>
#include <filesystem>
#include <random>

namespace shredder {

namespace {

// Large blocks keep the disk streaming; the passes are flushed whole.
constexpr std::size_t kBlock = 1 << 20;

std::string inQuotes(const std::string& path) {
    return "\"" + path + "\"";
}

// The system's reason alone: the sentences here name the file themselves.
std::string errorText(const platform::FileError& error) {
    return error.code ? error.code.message() : error.message;
}

bool isGone(const platform::FileError& error) {
    return error.code == std::errc::no_such_file_or_directory || error.code == std::errc::not_a_directory;
}

std::string inUseText(const std::string& path) {
    return inQuotes(path) + " is open in another program. Close it there and try again.";
}

std::string otherNamesText(const std::string& path, std::uint64_t links) {
    return inQuotes(path) + " has " + std::to_string(links - 1) +
           " other name(s) (hard links): they would stay, as empty files.";
}

struct Location {
    std::string folder;
    std::string name;
};

Location locate(const std::string& path) {
    const std::filesystem::path p(path);
    std::string folder = p.parent_path().string();
    return {folder.empty() ? std::string(".") : folder, p.filename().string()};
}

std::string randomName(std::size_t length) {
    static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937_64 generator{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof(kChars) - 2);
    std::string out(std::max<std::size_t>(length, 1), 'x');
    for (char& c : out)
        c = kChars[pick(generator)];
    return out;
}

// The file opened for a shred, after every refusal has been ruled out.
struct Opened {
    platform::Directory folder;
    platform::File file;
    platform::FileStatus status;
    std::string name;
};

// Opens path for writing; on failure sets result (Vanished or Refused) and returns nullopt.
std::optional<Opened> openTarget(const std::string& path, ShredResult& result) {
    const Location where = locate(path);
    platform::FileError error;
    Opened opened;
    opened.name = where.name;
    result.outcome = Outcome::Refused;
    opened.folder = platform::Directory::open(where.folder, error, /*followFinalLink=*/true);
    if (!opened.folder) {
        if (isGone(error)) result.outcome = Outcome::Vanished;
        result.message = inQuotes(path) + " cannot be reached: " + errorText(error);
        return std::nullopt;
    }
    const auto details = opened.folder.details(where.name, error);
    if (!details) {
        if (!error || isGone(error)) result.outcome = Outcome::Vanished;
        result.message = inQuotes(path) + " cannot be examined: " + errorText(error);
        return std::nullopt;
    }
    if (std::string why = refusalFor(details->kind, path); !why.empty()) {
        result.message = why;
        return std::nullopt;
    }
    opened.file = opened.folder.openFile(where.name, platform::OpenMode::ReadWrite, error);
    if (!opened.file) {
        if (isGone(error)) result.outcome = Outcome::Vanished;
        result.message = inQuotes(path) + " cannot be opened for writing: " + errorText(error);
        return std::nullopt;
    }
    if (!opened.file.status(opened.status, error)) {
        result.message = inQuotes(path) + " cannot be examined: " + errorText(error);
        return std::nullopt;
    }
    return opened;
}

// Takes the name away: a random name of the same length, then removed, with
// the folder flushed after each so the old name does not linger in its journal.
ShredResult removeName(Opened& target, const std::string& path, ShredResult result, bool overwritten) {
    platform::FileError error;
    std::string current = target.name;
    // What goes wrong here still removes the file: it is only noted in the debug log.
    const auto note = [&] {
        if (error) platform::debugLog("shredder", errorText(error) + " (" + path + ")");
        error.clear();
    };
    for (int attempt = 0; attempt < 8; ++attempt) {
        const std::string fresh = randomName(target.name.size());
        if (target.folder.rename(current, target.folder, fresh, /*replace=*/false, error)) {
            current = fresh;
            target.folder.flush(error);
            note();
            break;
        }
        if (error.code != std::errc::file_exists) break; // keep the name; the removal still goes on
    }
    note();
    if (!target.folder.removeFile(current, error)) {
        result.outcome = Outcome::NotRemoved;
        result.message = inQuotes(path) + (overwritten ? " was overwritten but" : "") +
                         " could not be removed" +
                         (current != target.name ? " (it is now named " + inQuotes(current) + ")" : "") +
                         ": " + errorText(error);
        return result;
    }
    target.folder.flush(error);
    note();
    result.outcome = Outcome::Shredded;
    return result;
}

} // namespace

std::string refusalFor(platform::FileKind kind, const std::string& path) {
    using platform::FileKind;
    switch (kind) {
    case FileKind::Regular:
        return {};
    case FileKind::Symlink:
        return inQuotes(path) +
               " is a symbolic link: shredding it would destroy the file it points to and leave the link. "
               "Add that file itself if it is the one to destroy.";
    case FileKind::Directory:
        return inQuotes(path) + " is a folder, not a file.";
    case FileKind::Fifo:
        return inQuotes(path) + " is a named pipe, not a file.";
    case FileKind::Socket:
        return inQuotes(path) + " is a socket, not a file.";
    case FileKind::CharDevice:
    case FileKind::BlockDevice:
        return inQuotes(path) + " is a device, not a file: it is never overwritten.";
    case FileKind::Unknown:
        break;
    }
    return inQuotes(path) + " is not a regular file.";
}

FileCheck checkFile(const std::string& path, CaveatCache* cache) {
    FileCheck check;
    ShredResult result;
    auto opened = openTarget(path, result);
    if (!opened) {
        check.verdict =
            result.outcome == Outcome::Vanished ? FileCheck::Verdict::Missing : FileCheck::Verdict::Refused;
        check.reason = result.message;
        return check;
    }
    check.size = opened->status.size;
    check.linkCount = opened->status.linkCount;
    check.identity = opened->status.identity;
    if (platform::openElsewhere(opened->file) == platform::OpenElsewhere::Yes) {
        check.verdict = FileCheck::Verdict::Refused;
        check.reason = inUseText(path);
        return check;
    }
    check.verdict = FileCheck::Verdict::Ready;
    const std::uint64_t device = check.identity.device;
    if (cache) {
        if (auto it = cache->find(device); it != cache->end()) {
            check.caveats = it->second;
            return check;
        }
    }
    std::error_code ec;
    if (auto facts = platform::storageFacts(path, ec))
        for (auto caveat : facts->caveats)
            check.caveats.push_back(platform::describeCaveat(caveat, *facts));
    if (cache) (*cache)[device] = check.caveats;
    return check;
}

ShredResult overwriteAndDeleteFile(const std::string& path, const ShredOptions& options,
                                   ShredObserver* observer) {
    ShredResult result;
    auto opened = openTarget(path, result);
    if (!opened) return result;
    const platform::FileStatus& status = opened->status;
    result.outcome = Outcome::Refused;
    if (options.expected && status.identity != *options.expected) {
        result.message = inQuotes(path) + " is no longer the file that was listed: it was replaced since.";
        return result;
    }
    if (status.linkCount > 1 && !options.allowOtherNames) {
        result.message = otherNamesText(path, status.linkCount);
        return result;
    }
    if (platform::openElsewhere(opened->file) == platform::OpenElsewhere::Yes) {
        result.message = inUseText(path);
        return result;
    }

    platform::FileError error;
    const auto patterns = passPatterns(options.rounds);
    const std::uint64_t size = status.size;
    const std::uint64_t total = size * patterns.size();
    std::vector<std::uint8_t> block(static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, size)));
    result.outcome = Outcome::Failed;
    for (std::size_t pass = 0; size > 0 && pass < patterns.size(); ++pass) {
        std::fill(block.begin(), block.end(), patterns[pass]);
        for (std::uint64_t offset = 0; offset < size;) {
            if (observer && observer->cancelled()) {
                result.message = inQuotes(path) + " was stopped during pass " + std::to_string(pass + 1) +
                                 " of " + std::to_string(patterns.size()) +
                                 ": it is partly overwritten and was not removed.";
                return result;
            }
            const std::size_t count =
                static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), size - offset));
            if (!opened->file.writeAt(offset, block.data(), count, error)) {
                result.message = inQuotes(path) + " could not be overwritten: " + errorText(error) +
                                 ". It was not removed.";
                return result;
            }
            offset += count;
            result.bytesWritten += count;
            if (observer) observer->written(result.bytesWritten, total);
        }
        if (!platform::flushData(opened->file, error)) {
            result.message = inQuotes(path) + " could not be written to the disk: " + errorText(error) +
                             ". It was not removed.";
            return result;
        }
    }
    // Cut to nothing so the old length is not kept with the name either; the
    // folder's flush after the rename makes it durable.
    if (!opened->file.truncate(0, error))
        platform::debugLog("shredder", errorText(error) + " (" + path + ")");
    error.clear();
    opened->file.close(error);
    return removeName(*opened, path, result, true);
}

ShredResult deleteWithoutOverwrite(const std::string& path,
                                   const std::optional<platform::FileIdentity>& expected) {
    ShredResult result;
    auto opened = openTarget(path, result);
    if (!opened) return result;
    if (expected && opened->status.identity != *expected) {
        result.outcome = Outcome::Refused;
        result.message = inQuotes(path) + " is no longer the file that was listed: it was replaced since.";
        return result;
    }
    platform::FileError error;
    opened->file.close(error);
    return removeName(*opened, path, result, false);
}

} // namespace shredder
