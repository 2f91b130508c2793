/*
 * Puts a backup's entries back below a root in two passes over one copy of the archive's entry
 * list. The first pass turns each chosen entry's stored name into a safe relative path and opens
 * its folder through Folders, making missing folders. It then compares any file already there,
 * asks the observer about conflicts and collects Planned writes, each with the identity of the
 * folder it checked. The second pass groups those writes by folder and reopens each folder from
 * the root without making anything, refusing it unless its identity is unchanged. It then extracts
 * each entry and re-reads the file with sameContents before calling it restored; only entries
 * given an outcome are returned, in the order they were chosen.
 */
#include "rescue/restore.h"

#include "components/crc/crc32.h"
#include "components/zip/zip_failure.h"
#include "components/zip/zip_master.h"
#include "platform/file.h"
#include "platform/known_folders.h"
#include "platform/paths.h"

#include <optional>
#include <string_view>
#include <unordered_map>

namespace rescue {

// Only reported entries are counted, so entries never reached after a cancel fall in none of the
// three outcomes.
int RestoreResult::count(EntryOutcome outcome) const {
    int n = 0;
    for (const auto& e : entries)
        n += e.outcome == outcome;
    return n;
}

bool RestoreResult::complete() const {
    // The size test requires a report for every entry of the backup, so a restoreEntries result
    // holding a subset fails it. A result merged with mergeReports keeps its full count because
    // merging only overwrites. A skip that found the same contents is intact and does not block.
    if (!opened || cancelled || static_cast<int>(entries.size()) != entryCount) return false;
    for (const auto& e : entries)
        if (!e.intact) return false;
    return true;
}

bool RestoreResult::anyUnmounted() const {
    for (const auto& e : entries)
        if (e.unmounted) return true;
    return false;
}

// Splits on both '/' and '\\' and rebuilds with '/' alone, dropping empty and "." parts:
// "a//./b\\c" gives "a/b/c", while "a/../b", "/etc" and "C:x" give "". A name of only separators
// and dots, such as "./", also ends empty and is refused like an unsafe one.
std::string safeRelativeName(const std::string& storedName) {
    if (storedName.empty() || storedName.find('\0') != std::string::npos) return {};
    if (storedName[0] == '/' || storedName[0] == '\\') return {};
    if (storedName.size() >= 2 && storedName[1] == ':') return {};
    std::string out;
    std::size_t start = 0;
    // The <= lets the empty part after a trailing separator be visited and skipped: for "a/" the
    // last pass starts at 2, the size, and ends with start past it.
    while (start <= storedName.size()) {
        std::size_t end = storedName.find_first_of("/\\", start);
        if (end == std::string::npos) end = storedName.size();
        std::string part = storedName.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") return {};
        if (!out.empty()) out += '/';
        out += part;
    }
    return out;
}

namespace {

// Passes cancellation and ticks straight to the RestoreObserver and keeps the latest message in
// last, which becomes the reason for a failed write whose returned error is empty.
class Relay : public zip::ZipObserver {
public:
    explicit Relay(RestoreObserver& observer) : observer_(observer) {}
    void message(const zip::Error& e) override { last = e.message; }
    bool checkTerminate() override { return observer_.cancelled(); }
    void tick() override { observer_.tick(); }
    std::string last;

private:
    RestoreObserver& observer_;
};

// Only a missing file counts as gone; callers treat any other failure, such as a permission error,
// as a real error.
bool isGone(const platform::Failure& error) {
    return error.code == std::errc::no_such_file_or_directory;
}

// The relative name an entry goes back under: a name stored as bytes in no
// encoding (Unix tools and Python's zipfile store such names without the UTF-8
// flag) keeps exactly its bytes; any other is the archive's text name.
std::string restoreName(const zip::ZipEntry& entry) {
    constexpr std::uint16_t kUtf8Flag = 0x0800;
    // The high byte of VersionMadeBy is the zip host system. A name from one of the four hosts
    // counted as DOS here is never taken as raw bytes.
    const int host = entry.VersionMadeBy >> 8;
    const bool dosHost = host == 0 || host == 6 || host == 10 || host == 14;
    if (!(entry.Flag & kUtf8Flag) && !dosHost && !platform::isValidUtf8(entry.RawName))
        return safeRelativeName(entry.RawName);
    return safeRelativeName(entry.FileName);
}

// Folders below the root, opened one component at a time without following a
// link; missing ones are made, but never where a removable volume should be mounted.
class Folders {
public:
    // The root is opened once, following a final link, and reused by every open. When that fails,
    // the failure is kept and each open reports it instead of retrying.
    explicit Folders(std::string root) : root_(std::move(root)) {
        auto opened = platform::Directory::open(root_, /*followFinalLink=*/true);
        if (opened)
            rootDir_ = std::move(*opened);
        else
            rootError_ = opened.failure();
    }

    std::string pathOf(const std::string& rel) const {
        return rel.empty() ? root_ : platform::joinPath(root_, rel);
    }

    // root/rel as an open folder; an empty handle with why (and unmounted) when it cannot be used.
    platform::Directory open(const std::string& rel, bool create, std::string& why, bool& unmounted) const {
        if (!rootDir_) {
            why = "the folder " + root_ + " cannot be opened: " + rootError_.message;
            return {};
        }
        // Walks rel one '/' part at a time. current owns the latest folder and at points at it, so
        // each openFolder is relative to a handle already open, not to a path string.
        platform::Directory current;
        const platform::Directory* at = &rootDir_;
        // Set only after a mount base itself (media, mnt, run/media) has been opened on the way,
        // holding that folder's device.
        std::optional<std::uint64_t> baseDevice;
        std::size_t start = 0;
        while (start < rel.size()) {
            std::size_t end = rel.find('/', start);
            if (end == std::string::npos) end = rel.size();
            const std::string part = rel.substr(start, end - start);
            const std::string prefix = rel.substr(0, end);
            start = end + 1;
            auto next = at->openFolder(part);
            if (!next && isGone(next.failure()) && create) {
                // A missing folder strictly below a mount base is not made while its parent is on
                // the base's device. For "media/usb/docs", "usb" is never made inside "media", and
                // "docs" is refused when "usb" is a plain folder of the base's device rather than
                // a mounted volume.
                if (mountBaseOf(prefix) && baseDevice && deviceOf(*at) == baseDevice) {
                    why = "the volume of " + pathOf(rel) + " is not mounted";
                    unmounted = true;
                    return {};
                }
                // The new folder is then opened by name through the same openFolder as every other
                // part.
                platform::Status made = at->makeFolder(part, 0777, true);
                next = made ? at->openFolder(part) : made.failure();
            }
            // The reason names the root joined with the prefix reached so far, so it points at the
            // part that stopped the walk.
            if (!next) {
                const platform::Failure& error = next.failure();
                const std::string path = pathOf(prefix);
                if (error.code == std::errc::too_many_symbolic_link_levels)
                    why = "the folder " + path + " is a symbolic link";
                else if (error.code == std::errc::not_a_directory)
                    why = path + " is not a folder";
                else if (isGone(error))
                    why = "the folder " + path + " is no longer there";
                else
                    why = "the folder " + path + " cannot be used: " + error.message;
                return {};
            }
            // Read after the open, so baseDevice is the mount base's own device for the parts
            // below it.
            if (isMountBase(prefix)) baseDevice = deviceOf(*next);
            current = std::move(*next);
            at = &current;
        }
        // An empty rel never enters the loop and leaves current empty, so the root is opened anew
        // to give the caller a handle of its own.
        if (rel.empty()) {
            // The root itself, as a handle of its own.
            auto opened = platform::Directory::open(root_, true);
            if (!opened) {
                why = "the folder " + root_ + " cannot be opened: " + opened.failure().message;
                return {};
            }
            current = std::move(*opened);
        }
        return current;
    }

private:
    static std::optional<std::uint64_t> deviceOf(const platform::Directory& dir) {
        auto id = dir.identity();
        // An unknown identity gives nullopt, which never equals a known baseDevice, so the mount
        // check then lets the folder be made.
        return id ? std::optional<std::uint64_t>(id->device) : std::nullopt;
    }
    static bool isMountBase(const std::string& rel) {
        for (const char* base : kMountBases)
            if (rel == base) return true;
        return false;
    }
    // True when rel lies strictly below a mount base.
    static bool mountBaseOf(const std::string& rel) {
        // A '/' must follow the base, so "mnt" itself and a sibling such as "mntx/a" do not match.
        for (std::string_view base : kMountBases)
            if (rel.size() > base.size() && rel.compare(0, base.size(), base) == 0 && rel[base.size()] == '/')
                return true;
        return false;
    }
    static constexpr const char* kMountBases[] = {"media", "mnt", "run/media"};

    std::string root_;
    platform::Directory rootDir_;
    platform::Failure rootError_;
};

// "name (2).ext", "name (3).ext" ...: the first that nothing holds in folder.
std::string freeNameBeside(const platform::Directory& folder, const std::string& name) {
    // Tries numbers from 2 upward: with "notes (2).txt" taken, "notes.txt" becomes "notes
    // (3).txt". A name counts as free only when details reports it missing.
    std::string ext = platform::extensionPart(name);
    std::string stem = name.substr(0, name.size() - ext.size());
    for (int n = 2;; ++n) {
        std::string candidate = stem + " (" + std::to_string(n) + ")" + ext;
        auto taken = folder.details(candidate);
        if (!taken && isGone(taken.failure())) return candidate;
    }
}

// True when the regular file name in folder holds exactly the entry's contents.
bool sameContents(const platform::Directory& folder, const std::string& name, const zip::ZipEntry& entry) {
    auto details = folder.details(name);
    // The kind and size from details are checked first, so a file of another length is never read.
    if (!details || details->kind != platform::FileKind::Regular || details->size != entry.UncompressedSize)
        return false;
    auto file = folder.openFile(name, platform::OpenMode::Read);
    if (!file) return false;
    crc::Crc32 crc;
    std::vector<char> buffer(1 << 20);
    std::uint64_t total = 0;
    for (;;) {
        auto got = file->read(buffer.data(), buffer.size());
        if (!got) return false;
        if (*got == 0) break;
        crc.update(buffer.data(), *got);
        total += *got;
    }
    // The byte total is checked again because the file may change after details was taken. Both it
    // and the CRC must match the entry.
    return total == entry.UncompressedSize && crc.value() == entry.CRC32;
}

// An entry whose place was checked and which waits to be written.
struct Planned {
    int index;
    std::string folderRel;
    platform::FileIdentity folder; // the folder as checked: written only while it still is that one
    std::string name;
    // True only for a Replace answer; a KeepBoth write goes to a new name and replaces nothing.
    bool replace;
};

// A null only means every entry, and indexes outside the archive are dropped. When unattended,
// each conflict becomes a skip without calling observer.conflict.
RestoreResult restore(const std::string& archive, const std::string& root, const std::vector<int>* only,
                      RestoreObserver& observer, bool unattended) {
    RestoreResult result;
    zip::ZipMaster zip;
    Relay relay(observer);
    zip.setObserver(&relay);
    zip.unattended = true;
    // An archive that cannot be opened returns with opened false, its failure and no entry
    // reports.
    if (zip::Error e = zip.setZipFileName(archive)) {
        result.failure = zip::toFailure(e, archive);
        return result;
    }
    result.opened = true;
    result.entryCount = zip.count();
    // Stored names carry no drive: they came from the system drive.
    Folders folders(root.empty() ? platform::utf8Of(platform::knownFolder(platform::KnownFolder::SystemDrive))
                                 : root);
    // A copy: extracting reloads the component's directory.
    const std::vector<zip::ZipEntry> entries = zip.entries();
    std::vector<int> chosen;
    if (only) {
        for (int i : *only)
            if (i >= 0 && i < static_cast<int>(entries.size())) chosen.push_back(i);
    } else {
        for (int i = 0; i < static_cast<int>(entries.size()); ++i)
            chosen.push_back(i);
    }
    // Both vectors are indexed by entry number; decided marks the entries that get into the
    // result.
    std::vector<EntryReport> reports(entries.size());
    std::vector<bool> decided(entries.size(), false);
    std::vector<Planned> planned;

    // Records the final outcome. intact is true for a restored file and for a skip that found the
    // same contents.
    auto finish = [&](int i, EntryOutcome outcome, std::string reason, bool intact) {
        EntryReport& report = reports[static_cast<std::size_t>(i)];
        report.outcome = outcome;
        report.reason = std::move(reason);
        report.intact = intact;
        decided[static_cast<std::size_t>(i)] = true;
    };
    // An entry whose volume was found unmounted becomes Skipped and any other becomes Failed.
    // placeUnusable and anyUnmounted let a caller retry such entries elsewhere with
    // restoreEntries.
    auto unusable = [&](int i, std::string reason) {
        EntryReport& report = reports[static_cast<std::size_t>(i)];
        report.placeUnusable = true;
        finish(i, report.unmounted ? EntryOutcome::Skipped : EntryOutcome::Failed, std::move(reason), false);
    };
    // First every entry's place is checked and, where another file holds it, the question asked.
    for (int i : chosen) {
        if (observer.cancelled()) {
            result.cancelled = true;
            break;
        }
        const zip::ZipEntry& entry = entries[static_cast<std::size_t>(i)];
        EntryReport& report = reports[static_cast<std::size_t>(i)];
        report.index = i;
        report.storedName = entry.FileName;
        std::string rel = restoreName(entry);
        // An unsafe name has no path below the root, so the report shows the stored name as its
        // target.
        report.target = rel.empty() ? entry.FileName : folders.pathOf(rel);
        if (rel.empty()) {
            finish(i, EntryOutcome::Failed, "its name would place it outside the target folder", false);
            continue;
        }
        if (entry.isSymlink()) {
            finish(i, EntryOutcome::Failed, "a symbolic link is not restored", false);
            continue;
        }
        if (entry.Encrypted) {
            finish(i, EntryOutcome::Failed, "it is encrypted", false);
            continue;
        }
        std::string why;
        // For a folder entry, its own path is the folder to open or make. For a file, it is the
        // parent, which is "" for a file at the root.
        std::string folderRel =
            entry.isFolder() ? rel : platform::withoutTrailingSeparator(platform::folderPart(rel));
        platform::Directory folder = folders.open(folderRel, true, why, report.unmounted);
        if (!folder) {
            unusable(i, why);
            continue;
        }
        if (entry.isFolder()) {
            finish(i, EntryOutcome::Restored, {}, true);
            continue;
        }
        // Kept in Planned and compared again in the second pass.
        auto folderId = folder.identity();
        if (!folderId) {
            unusable(i, "the folder " + folder.path() + " cannot be used: " + folderId.failure().message);
            continue;
        }
        std::string name = platform::fileNamePart(rel);
        auto existing = folder.details(name);
        // Only a missing name is a free place; any other failure to examine it is reported instead
        // of writing.
        if (!existing && !isGone(existing.failure())) {
            unusable(i, "its place cannot be examined: " + existing.failure().message);
            continue;
        }
        if (!existing) {
            planned.push_back({i, folderRel, *folderId, name, false});
            continue;
        }
        if (existing->kind == platform::FileKind::Symlink) {
            unusable(i, "a symbolic link is in its place and is not written through");
            continue;
        }
        if (existing->kind != platform::FileKind::Regular) {
            unusable(i, "something other than a file is in its place");
            continue;
        }
        // A file equal in size and CRC needs neither writing nor a question.
        if (sameContents(folder, name, entry)) {
            finish(i, EntryOutcome::Skipped, "already there with the same contents", true);
            continue;
        }
        ConflictAnswer answer = unattended ? ConflictAnswer::Skip : observer.conflict(report.target);
        if (answer == ConflictAnswer::Skip) {
            finish(i, EntryOutcome::Skipped, "a different file is in its place", false);
            continue;
        }
        // KeepBoth changes only the name written and the reported target; the folder and its
        // identity stay as checked.
        if (answer == ConflictAnswer::KeepBoth) {
            name = freeNameBeside(folder, name);
            report.target = folders.pathOf(folderRel.empty() ? name : folderRel + "/" + name);
            report.renamed = true;
        }
        planned.push_back({i, folderRel, *folderId, name, answer == ConflictAnswer::Replace});
    }

    // Then the files are written, folder by folder: each folder is opened again
    // from the root (the questions took time) and must still be the one checked.
    std::vector<std::string> order;
    // The pointers stay valid because planned no longer changes. order keeps folders in the order
    // their first entry was planned.
    std::unordered_map<std::string, std::vector<const Planned*>> byFolder;
    for (const Planned& p : planned) {
        auto [it, fresh] = byFolder.try_emplace(p.folderRel);
        if (fresh) order.push_back(p.folderRel);
        it->second.push_back(&p);
    }
    int number = 0;
    for (const std::string& folderRel : order) {
        if (result.cancelled) break;
        std::string why;
        bool unmounted = false;
        // Opened with create false: a folder that vanished while the questions were open is
        // reported, not made again.
        platform::Directory folder = folders.open(folderRel, false, why, unmounted);
        auto folderId =
            folder ? folder.identity() : platform::Result<platform::FileIdentity>(platform::Failure());
        for (const Planned* p : byFolder[folderRel]) {
            if (observer.cancelled()) {
                result.cancelled = true;
                break;
            }
            const zip::ZipEntry& entry = entries[static_cast<std::size_t>(p->index)];
            // number counts only entries that reach writing, out of the backup's entry count.
            observer.entryStarted(entry.FileName, ++number, result.entryCount);
            if (!folder) {
                unusable(p->index, why + "; nothing was written there");
                continue;
            }
            // A changed identity means the folder at that path is not the one checked, so nothing
            // is written into it.
            if (!folderId || !(*folderId == p->folder)) {
                unusable(p->index, "the folder " + folder.path() +
                                       " was replaced while the restore waited; nothing was written there");
                continue;
            }
            // Cleared so a message from an earlier entry is not blamed on this one.
            relay.last.clear();
            zip::Error e = zip.ExtractEntryToFolder(p->index, folder, p->name, p->replace);
            // A cancel during extraction leaves the entry undecided, so it is absent from the
            // result. The outer loop then stops on result.cancelled.
            if (e.code == zip::ErrorCode::Cancelled) {
                result.cancelled = true;
                break;
            }
            // Success is judged by re-reading the file at its place, not by the returned error. A
            // file whose size or CRC differs fails, with the returned error, then the relay's last
            // message, as its reason.
            if (sameContents(folder, p->name, entry))
                finish(p->index, EntryOutcome::Restored, {}, true);
            else
                finish(p->index, EntryOutcome::Failed,
                       e ? e.message : (relay.last.empty() ? "it could not be written" : relay.last), false);
        }
    }
    zip.setZipFileName("");
    // Reports follow the order of chosen: archive order for a full restore, and the order given in
    // only otherwise.
    for (int i : chosen)
        if (decided[static_cast<std::size_t>(i)])
            result.entries.push_back(std::move(reports[static_cast<std::size_t>(i)]));
    return result;
}

} // namespace

RestoreResult restoreBackup(const std::string& archive, const std::string& root, RestoreObserver& observer,
                            bool unattended) {
    return restore(archive, root, nullptr, observer, unattended);
}

RestoreResult restoreEntries(const std::string& archive, const std::string& root,
                             const std::vector<int>& only, RestoreObserver& observer, bool unattended) {
    return restore(archive, root, &only, observer, unattended);
}

void mergeReports(RestoreResult& into, const RestoreResult& later) {
    // A later report replaces the earlier one with the same entry index. Reports without a match
    // are not added, and the earlier opened, failure and entryCount stay.
    for (const EntryReport& report : later.entries)
        for (EntryReport& earlier : into.entries)
            if (earlier.index == report.index) earlier = report;
    into.cancelled = into.cancelled || later.cancelled;
}

} // namespace rescue
