/*
 * Shreds or deletes one file after a chain of checks. The file is recorded by path, or given
 * already recorded, refused unless it is a regular file, opened again through its verified folder
 * as that very file, and examined. A shred refuses extra hard links unless allowed and a file open
 * elsewhere, writes each pass pattern over the data ranges only, in blocks of at most 1 MiB
 * flushed after every pass, cuts the file to zero, renames it to a random name and removes it.
 * checkFile runs the same opening and in-use check without writing, adding storage caveats cached
 * per device.
 */
#include "shredder/shredder.h"

#include "platform/failure.h"
#include "platform/file_use.h"
#include "platform/storage_facts.h"
#include "shredder/passes.h"

#include <algorithm>
#include <memory>
#include <random>

namespace shredder {

namespace {

// Large blocks keep the disk streaming; the passes are flushed whole.
constexpr std::size_t kBlock = 1 << 20;

std::string inQuotes(const std::string& path) {
    return "\"" + path + "\"";
}

// The system's reason alone: the sentences here name the file themselves.
std::string errorText(const platform::Failure& error) {
    // The error code's message is preferred; the failure's own text is used only when no code is
    // set.
    return error.code ? error.code.message() : error.message;
}

bool isGone(const platform::Failure& error) {
    // A path whose folder part is no longer a folder counts as gone too.
    return error.code == std::errc::no_such_file_or_directory || error.code == std::errc::not_a_directory;
}

std::string inUseText(const std::string& path) {
    return inQuotes(path) + " is open in another program. Close it there and try again.";
}

std::string otherNamesText(const std::string& path, std::uint64_t links) {
    // links counts every name, this one included, so 3 links give 2 other names.
    return inQuotes(path) + " has " + std::to_string(links - 1) +
           " other name(s) (hard links): they would stay, as empty files.";
}

std::string randomName(std::size_t length) {
    static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // thread_local: each thread seeds and uses its own generator.
    thread_local std::mt19937_64 generator{std::random_device{}()};
    // sizeof counts the closing NUL, so sizeof - 2 is the index of the last digit.
    std::uniform_int_distribution<std::size_t> pick(0, sizeof(kChars) - 2);
    // A length of 0 still yields one character, so a rename is never asked for an empty name.
    std::string out(std::max<std::size_t>(length, 1), 'x');
    for (char& c : out)
        c = kChars[pick(generator)];
    return out;
}

// The file opened for a shred, after every refusal has been ruled out.
struct Opened {
    std::unique_ptr<platform::ItemIdentity> owned; // when recorded here: the verified item points to it
    std::optional<platform::VerifiedItem> item;
    platform::File file;
    platform::FileStatus status;
};

// A failure of the primitive as a sentence naming the file, and whether the file is simply gone.
void refusedBy(const platform::Failure& failure, const std::string& path, ShredResult& result) {
    result.outcome = isGone(failure) ? Outcome::Vanished : Outcome::Refused;
    result.message = inQuotes(path) + " " + failure.message + ".";
}

// Opens the recorded file for writing through its verified folder; on failure sets
// result (Vanished or Refused) and returns nullopt.
std::optional<Opened> openTarget(const platform::ItemIdentity& item,
                                 std::unique_ptr<platform::ItemIdentity> owned, ShredResult& result) {
    // Refused is the default: each early return below that does not go through refusedBy keeps it.
    result.outcome = Outcome::Refused;
    // The kind is checked again before anything is opened, even for an item recorded earlier.
    if (std::string why = refusalFor(item.kind, item.path); !why.empty()) {
        result.message = why;
        return std::nullopt;
    }
    Opened opened;
    opened.owned = std::move(owned);
    // Its contents may have changed since it was added; it must still be that very file.
    auto verified = platform::VerifiedItem::open(item, platform::Match::SameFile);
    if (!verified) {
        refusedBy(verified.failure(), item.path, result);
        return std::nullopt;
    }
    opened.item = std::move(*verified);
    // Opened through the verified item, not by path, so the file written is the one just matched.
    auto file = opened.item->openForWriting();
    if (!file) {
        refusedBy(file.failure(), item.path, result);
        return std::nullopt;
    }
    opened.file = std::move(*file);
    auto status = opened.file.status();
    if (!status) {
        result.message = inQuotes(item.path) + " cannot be examined: " + errorText(status.failure());
        return std::nullopt;
    }
    opened.status = *status;
    return opened;
}

// Records path now; when expected is set, the file must be that one.
std::optional<Opened> openTarget(const std::string& path,
                                 const std::optional<platform::FileIdentity>& expected, ShredResult& result) {
    // The path is recorded again now, so what follows is checked against the file there at this
    // moment.
    auto recorded = recordFile(path);
    if (!recorded) {
        // Only no_such_file_or_directory means vanished here; recordFile has already turned every
        // gone case into that code.
        const bool gone = recorded.failure().code == std::errc::no_such_file_or_directory;
        result.outcome = gone ? Outcome::Vanished : Outcome::Refused;
        result.message = gone ? inQuotes(path) + " is no longer there." : recorded.failure().message;
        return std::nullopt;
    }
    // With expected set, the device and inode recorded now must be the ones seen when the file was
    // listed; otherwise the name leads to another file.
    if (expected && recorded->identity != *expected) {
        result.outcome = Outcome::Refused;
        result.message = inQuotes(path) + " is no longer the file that was listed: it was replaced since.";
        return std::nullopt;
    }
    auto owned = std::make_unique<platform::ItemIdentity>(std::move(*recorded));
    // Taken before owned is moved on: moving a unique_ptr leaves its object in place, so the
    // reference stays valid.
    const platform::ItemIdentity& item = *owned;
    return openTarget(item, std::move(owned), result);
}

// Takes the name away: a random name of the same length, then removed, with
// the folder flushed after each so the old name does not linger in its journal.
ShredResult removeName(Opened& target, const std::string& path, ShredResult result, bool overwritten) {
    platform::VerifiedItem& item = *target.item;
    const platform::Directory& folder = item.folder();
    std::string current = item.name();
    // What goes wrong here still removes the file: it is only noted in the debug log.
    const auto note = [&](const platform::Status& step) {
        if (!step) platform::debugLog("shredder", errorText(step.failure()) + " (" + path + ")");
    };
    // At most 8 random names are tried, and only a clash with an existing name leads to another
    // try.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const std::string fresh = randomName(item.name().size());
        // replace false: an existing file that happens to have the random name is never
        // overwritten.
        platform::Status renamed = item.rename(fresh, /*replace=*/false);
        if (renamed) {
            current = fresh;
            // Flushed at once, so the new name is on the disk before the removal.
            note(folder.flush());
            break;
        }
        if (renamed.failure().code != std::errc::file_exists) { // keep the name; the removal still goes on
            platform::debugLog("shredder", renamed.failure().message + " (" + path + ")");
            break;
        }
    }
    // Starts as a failure; each branch below replaces it.
    platform::Status removed = platform::Failure{};
    // When current still equals the item's name the verified item removes itself; otherwise the
    // file is removed under its random name.
    if (current == item.name()) {
        removed = item.remove();
    } else {
        // Only the file just renamed goes: the new name is checked to still be it.
        auto now = folder.details(current);
        if (!now)
            removed = now.failure();
        else if (platform::FileIdentity{now->device, now->inode} == item.item().identity)
            removed = folder.removeFile(current);
        else
            removed = platform::Failure{std::make_error_code(std::errc::operation_not_permitted),
                                        "it was replaced meanwhile"};
    }
    if (!removed) {
        const platform::Failure& error = removed.failure();
        // NotRemoved: the name stays on the disk; the message says whether the contents were
        // overwritten and gives the random name if one was taken.
        result.outcome = Outcome::NotRemoved;
        result.message = inQuotes(path) + (overwritten ? " was overwritten but" : "") +
                         " could not be removed" +
                         (current != item.name() ? " (it is now named " + inQuotes(current) + ")" : "") +
                         ": " + errorText(error);
        return result;
    }
    // This flush makes the removal durable; a failure is only logged, as the file is already gone.
    note(folder.flush());
    result.outcome = Outcome::Shredded;
    return result;
}

std::uint64_t totalOf(const std::vector<platform::DataRange>& ranges) {
    std::uint64_t total = 0;
    for (const auto& r : ranges)
        total += r.length;
    // The sum of the range lengths; no ranges give 0.
    return total;
}

std::string sparseNote(const std::string& path, std::uint64_t data, std::uint64_t size) {
    return inQuotes(path) + " is a sparse file: only the " + std::to_string(data) + " of its " +
           std::to_string(size) +
           " bytes that hold data were overwritten; the rest are holes that hold nothing on the disk.";
}

ShredResult shredOpened(Opened& opened, const std::string& path, const ShredOptions& options,
                        ShredObserver* observer) {
    ShredResult result;
    const platform::FileStatus& status = opened.status;
    // Refused for the checks before any write, since nothing has been changed yet.
    result.outcome = Outcome::Refused;
    // More than one link means other names keep the same data; with allowOtherNames the shred goes
    // on and those names are left as empty files.
    if (status.linkCount > 1 && !options.allowOtherNames) {
        result.message = otherNamesText(path, status.linkCount);
        return result;
    }
    if (platform::openElsewhere(opened.file) == platform::OpenElsewhere::Yes) {
        result.message = inUseText(path);
        return result;
    }

    const std::uint64_t size = status.size;
    // Only ranges that hold data are written, so the holes of a sparse file are not filled in;
    // when the ranges cannot be read, one range covers the whole size.
    auto ranges = opened.file.dataRanges();
    if (!ranges) {
        platform::debugLog("shredder",
                           errorText(ranges.failure()) + " (" + path + "): the whole file is overwritten");
        ranges = std::vector<platform::DataRange>{{0, size}};
    }
    // passPatterns clamps rounds to 1..10 and gives two passes per round.
    const auto patterns = passPatterns(options.rounds);
    result.size = size;
    result.dataBytes = totalOf(*ranges);
    if (result.dataBytes < size) result.note = sparseNote(path, result.dataBytes, size);
    // The total for progress counts every pass: 3 MiB of data and 2 rounds, so 4 passes, give 12
    // MiB.
    const std::uint64_t total = result.dataBytes * patterns.size();
    // The block is never larger than the data and at most 1 MiB; with no data it is empty.
    std::vector<std::uint8_t> block(
        static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, result.dataBytes)));
    // From here an early return means Failed: the file may be partly overwritten and is kept.
    result.outcome = Outcome::Failed;
    // With no data bytes every pass is skipped, and the file goes straight to truncation and
    // removal.
    for (std::size_t pass = 0; result.dataBytes > 0 && pass < patterns.size(); ++pass) {
        std::fill(block.begin(), block.end(), patterns[pass]);
        for (const platform::DataRange& range : *ranges) {
            for (std::uint64_t done = 0; done < range.length;) {
                // Cancellation is checked before each block, so a stop comes within one block of
                // writing.
                if (observer && observer->cancelled()) {
                    result.message = inQuotes(path) + " was stopped during pass " + std::to_string(pass + 1) +
                                     " of " + std::to_string(patterns.size()) +
                                     ": it is partly overwritten and was not removed.";
                    return result;
                }
                // The last block of a range is cut to what is left of it.
                const std::size_t count =
                    static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), range.length - done));
                if (auto wrote = opened.file.writeAt(range.offset + done, block.data(), count); !wrote) {
                    result.message = inQuotes(path) +
                                     " could not be overwritten: " + errorText(wrote.failure()) +
                                     ". It was not removed.";
                    return result;
                }
                done += count;
                result.bytesWritten += count;
                // The observer gets the running count over all passes against the total of every
                // pass.
                if (observer) observer->written(result.bytesWritten, total);
            }
        }
        // Flushed after each pass so every pattern reaches the disk before the next one overwrites
        // it.
        if (auto flushed = platform::flushData(opened.file); !flushed) {
            result.message = inQuotes(path) +
                             " could not be written to the disk: " + errorText(flushed.failure()) +
                             ". It was not removed.";
            return result;
        }
    }
    // Cut to nothing so the old length is not kept with the name either; the
    // folder's flush after the rename makes it durable.
    if (auto cut = opened.file.truncate(0); !cut)
        platform::debugLog("shredder", errorText(cut.failure()) + " (" + path + ")");
    (void)opened.file.close();
    // overwritten true makes a removal failure say the contents were already overwritten.
    return removeName(opened, path, result, true);
}

ShredResult deleteOpened(Opened& opened, const std::string& path) {
    (void)opened.file.close();
    // Without an overwrite the name is still taken away the same way, random rename included.
    return removeName(opened, path, ShredResult{}, false);
}

} // namespace

// An empty sentence means the kind is accepted, and only Regular gives one.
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
    // Unknown falls through to the general sentence after the switch.
    case FileKind::Unknown:
        break;
    }
    return inQuotes(path) + " is not a regular file.";
}

platform::Result<platform::ItemIdentity> recordFile(const std::string& path) {
    auto item = platform::recordNamedItem(path);
    // Every gone case, not_a_directory included, comes back as no_such_file_or_directory with its
    // own sentence, so openTarget can tell Vanished from Refused by that code alone.
    if (!item && isGone(item.failure()))
        return platform::Failure(std::make_error_code(std::errc::no_such_file_or_directory),
                                 inQuotes(path) + " does not exist.", path);
    if (!item)
        return platform::Failure(item.failure().code,
                                 inQuotes(path) + " cannot be examined: " + errorText(item.failure()), path);
    // Any kind other than a regular file comes back as invalid_argument, with the sentence from
    // refusalFor as its message.
    if (std::string why = refusalFor(item->kind, path); !why.empty())
        return platform::Failure(std::make_error_code(std::errc::invalid_argument), why, path);
    return item;
}

namespace {

FileCheck checkOpened(std::optional<Opened>& opened, const ShredResult& result, const std::string& path,
                      CaveatCache* cache) {
    FileCheck check;
    // A file that could not be opened is Missing only when openTarget found it gone; every other
    // failure is Refused with its sentence.
    if (!opened) {
        check.verdict =
            result.outcome == Outcome::Vanished ? FileCheck::Verdict::Missing : FileCheck::Verdict::Refused;
        check.reason = result.message;
        return check;
    }
    check.size = opened->status.size;
    check.linkCount = opened->status.linkCount;
    check.identity = opened->status.identity;
    // Size, link count and identity are filled in even when the file then turns out to be in use.
    if (platform::openElsewhere(opened->file) == platform::OpenElsewhere::Yes) {
        check.verdict = FileCheck::Verdict::Refused;
        check.reason = inUseText(path);
        return check;
    }
    check.verdict = FileCheck::Verdict::Ready;
    const std::uint64_t device = check.identity.device;
    // Caveats are kept per device: a cached entry spares storageFacts for later files on the same
    // device.
    if (cache) {
        if (auto it = cache->find(device); it != cache->end()) {
            check.caveats = it->second;
            return check;
        }
    }
    // When storageFacts fails the check stays Ready with no caveats, and that empty list is cached
    // too.
    if (auto facts = platform::storageFacts(path))
        for (auto caveat : facts->caveats)
            check.caveats.push_back(platform::describeCaveat(caveat, *facts));
    if (cache) (*cache)[device] = check.caveats;
    return check;
}

} // namespace

FileCheck checkFile(const platform::ItemIdentity& item, CaveatCache* cache) {
    ShredResult result;
    // nullptr: the caller keeps the item alive, so nothing is owned here.
    auto opened = openTarget(item, nullptr, result);
    return checkOpened(opened, result, item.path, cache);
}

FileCheck checkFile(const std::string& path, CaveatCache* cache) {
    ShredResult result;
    // No expected identity: whatever file is at the path now is the one checked.
    auto opened = openTarget(path, std::nullopt, result);
    return checkOpened(opened, result, path, cache);
}

ShredResult overwriteAndDeleteFile(const platform::ItemIdentity& item, const ShredOptions& options,
                                   ShredObserver* observer) {
    ShredResult result;
    auto opened = openTarget(item, nullptr, result);
    if (!opened) return result;
    return shredOpened(*opened, item.path, options, observer);
}

ShredResult overwriteAndDeleteFile(const std::string& path, const ShredOptions& options,
                                   ShredObserver* observer) {
    ShredResult result;
    // options.expected, when set, refuses a file replaced since it was listed.
    auto opened = openTarget(path, options.expected, result);
    if (!opened) return result;
    return shredOpened(*opened, path, options, observer);
}

ShredResult deleteWithoutOverwrite(const platform::ItemIdentity& item) {
    ShredResult result;
    auto opened = openTarget(item, nullptr, result);
    if (!opened) return result;
    return deleteOpened(*opened, item.path);
}

ShredResult deleteWithoutOverwrite(const std::string& path,
                                   const std::optional<platform::FileIdentity>& expected) {
    ShredResult result;
    // The same opening as for a shred, so a file kind, identity or open failure refuses the
    // deletion as well.
    auto opened = openTarget(path, expected, result);
    if (!opened) return result;
    return deleteOpened(*opened, path);
}

} // namespace shredder
