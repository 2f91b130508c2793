#include "rescue/restore.h"

#include "components/crc/crc32.h"
#include "components/zip/zip_master.h"
#include "platform/file_info.h"
#include "platform/file_ops.h"
#include "platform/paths.h"

#include <filesystem>
#include <unordered_map>
#include <unordered_set>

namespace fs = std::filesystem;

namespace rescue {

int RestoreResult::count(EntryOutcome outcome) const {
    int n = 0;
    for (const auto& e : entries)
        n += e.outcome == outcome;
    return n;
}

bool RestoreResult::complete() const {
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

std::string safeRelativeName(const std::string& storedName) {
    if (storedName.empty() || storedName.find('\0') != std::string::npos) return {};
    if (storedName[0] == '/' || storedName[0] == '\\') return {};
    if (storedName.size() >= 2 && storedName[1] == ':') return {};
    std::string out;
    std::size_t start = 0;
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

std::optional<platform::FileDetails> detailsOf(const std::string& path) {
    std::error_code error;
    return platform::fileDetails(path, error);
}

// Folders below the root, checked once each: no symlink along the way, and no
// folder made where a removable volume should be mounted.
class Folders {
public:
    explicit Folders(std::string root) : root_(std::move(root)) {
        for (const char* base : {"media", "mnt", "run/media"})
            bases_.push_back(base);
    }

    std::string pathOf(const std::string& rel) const {
        return rel.empty() ? root_ : platform::joinPath(root_, rel);
    }

    // True when root/rel is a real folder afterwards.
    bool ensure(const std::string& rel, std::string& why, bool& unmounted) {
        if (rel.empty() || ready_.count(rel)) return true;
        std::size_t start = 0;
        std::string prefix;
        std::string lastExisting;
        while (start <= rel.size()) {
            std::size_t end = rel.find('/', start);
            if (end == std::string::npos) end = rel.size();
            prefix = rel.substr(0, end);
            start = end + 1;
            if (ready_.count(prefix)) {
                lastExisting = prefix;
                continue;
            }
            std::string path = pathOf(prefix);
            auto details = detailsOf(path);
            if (details) {
                if (details->kind == platform::FileKind::Symlink) {
                    why = "the folder " + path + " is a symbolic link";
                    return false;
                }
                if (details->kind != platform::FileKind::Directory) {
                    why = path + " is not a folder";
                    return false;
                }
                ready_.insert(prefix);
                lastExisting = prefix;
                continue;
            }
            if (const std::string* base = mountBaseOf(prefix)) {
                auto baseDetails = detailsOf(pathOf(*base));
                auto parent = detailsOf(pathOf(lastExisting));
                if (baseDetails && parent && parent->device == baseDetails->device) {
                    why = "the volume of " + pathOf(rel) + " is not mounted";
                    unmounted = true;
                    return false;
                }
            }
            std::error_code error;
            if (!fs::create_directory(path, error) && error) {
                why = "the folder " + path + " cannot be created: " + error.message();
                return false;
            }
            auto made = detailsOf(path);
            if (!made || made->kind != platform::FileKind::Directory) {
                why = "the folder " + path + " cannot be created";
                return false;
            }
            ready_.insert(prefix);
            lastExisting = prefix;
        }
        return true;
    }

private:
    // The mount base a folder lies strictly below, if any.
    const std::string* mountBaseOf(const std::string& rel) const {
        for (const auto& base : bases_)
            if (rel.size() > base.size() && rel.compare(0, base.size(), base) == 0 && rel[base.size()] == '/')
                return &base;
        return nullptr;
    }

    std::string root_;
    std::vector<std::string> bases_;
    std::unordered_set<std::string> ready_;
};

// "name (2).ext", "name (3).ext" ...: the first that nothing holds.
std::string freeNameBeside(const std::string& target) {
    std::string ext = platform::extensionPart(target);
    std::string stem = target.substr(0, target.size() - ext.size());
    for (int n = 2;; ++n) {
        std::string candidate = stem + " (" + std::to_string(n) + ")" + ext;
        if (!detailsOf(candidate)) return candidate;
    }
}

// True when the regular file at path holds exactly the entry's contents.
bool sameContents(const std::string& path, const zip::ZipEntry& entry) {
    auto details = detailsOf(path);
    if (!details || details->kind != platform::FileKind::Regular || details->size != entry.UncompressedSize)
        return false;
    std::error_code error;
    auto crc = crc::crc32OfFile(path, error);
    return crc && *crc == entry.CRC32;
}

} // namespace

RestoreResult restoreBackup(const std::string& archive, const std::string& root, RestoreObserver& observer,
                            bool unattended) {
    RestoreResult result;
    zip::ZipMaster zip;
    Relay relay(observer);
    zip.setObserver(&relay);
    zip.unattended = true;
    if (zip::Error e = zip.setZipFileName(archive)) {
        result.error = e.message;
        return result;
    }
    result.opened = true;
    result.entryCount = zip.count();
    Folders folders(root.empty() ? std::string("/") : root);
    // A copy: extracting reloads the component's directory.
    const std::vector<zip::ZipEntry> entries = zip.entries();
    std::vector<EntryReport> reports(entries.size());
    std::vector<bool> decided(entries.size(), false);
    // Entries whose place is free, by target folder: each folder's lot is extracted in one run.
    std::vector<std::pair<std::string, std::vector<int>>> lots;
    std::unordered_map<std::string, std::size_t> lotOf;
    std::vector<std::pair<int, bool>> single; // entry and replace, for places taken by another file

    auto finish = [&](std::size_t i, EntryOutcome outcome, std::string reason, bool intact) {
        reports[i].outcome = outcome;
        reports[i].reason = std::move(reason);
        reports[i].intact = intact;
        decided[i] = true;
    };
    // First every entry's place is checked and, where another file holds it, the question asked.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (observer.cancelled()) {
            result.cancelled = true;
            break;
        }
        const zip::ZipEntry& entry = entries[i];
        EntryReport& report = reports[i];
        report.storedName = entry.FileName;
        std::string rel = safeRelativeName(entry.FileName);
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
        std::string folderRel =
            entry.isFolder() ? rel : platform::withoutTrailingSeparator(platform::folderPart(rel));
        if (!folders.ensure(folderRel, why, report.unmounted)) {
            finish(i, report.unmounted ? EntryOutcome::Skipped : EntryOutcome::Failed, why, false);
            continue;
        }
        if (entry.isFolder()) {
            finish(i, EntryOutcome::Restored, {}, true);
            continue;
        }
        auto existing = detailsOf(report.target);
        if (!existing) {
            std::string folder = folders.pathOf(folderRel);
            auto [it, fresh] = lotOf.emplace(folder, lots.size());
            if (fresh) lots.push_back({folder, {}});
            lots[it->second].second.push_back(static_cast<int>(i));
            continue;
        }
        if (existing->kind == platform::FileKind::Symlink) {
            finish(i, EntryOutcome::Failed, "a symbolic link is in its place and is not written through",
                   false);
            continue;
        }
        if (existing->kind != platform::FileKind::Regular) {
            finish(i, EntryOutcome::Failed, "something other than a file is in its place", false);
            continue;
        }
        if (sameContents(report.target, entry)) {
            finish(i, EntryOutcome::Skipped, "already there with the same contents", true);
            continue;
        }
        ConflictAnswer answer = unattended ? ConflictAnswer::Skip : observer.conflict(report.target);
        if (answer == ConflictAnswer::Skip) {
            finish(i, EntryOutcome::Skipped, "a different file is in its place", false);
            continue;
        }
        if (answer == ConflictAnswer::KeepBoth) report.target = freeNameBeside(report.target);
        single.push_back({static_cast<int>(i), answer == ConflictAnswer::Replace});
    }

    // Then the files are written; each one is confirmed at its place afterwards.
    int number = 0;
    auto confirm = [&](int i, const std::string& failure) {
        observer.entryStarted(entries[i].FileName, ++number, result.entryCount);
        if (sameContents(reports[i].target, entries[i]))
            finish(i, EntryOutcome::Restored, {}, true);
        else if (!result.cancelled)
            finish(i, EntryOutcome::Failed, failure.empty() ? "it could not be written" : failure, false);
    };
    for (const auto& [folder, indexes] : lots) {
        if (result.cancelled || observer.cancelled()) {
            result.cancelled = true;
            break;
        }
        zip.fSpecIndexes = indexes;
        zip.extrBaseDir = folder;
        zip.extrOptions = 0; // flat into the folder, never over a file that appeared meanwhile
        relay.last.clear();
        zip::Error e = zip.Extract();
        if (e.code == zip::ErrorCode::Cancelled) result.cancelled = true;
        for (int i : indexes)
            confirm(i, relay.last.empty() ? e.message : relay.last);
    }
    for (const auto& [i, replace] : single) {
        if (result.cancelled || observer.cancelled()) {
            result.cancelled = true;
            break;
        }
        zip::Error e = zip.ExtractEntryToFile(i, reports[static_cast<std::size_t>(i)].target, replace);
        if (e.code == zip::ErrorCode::Cancelled) result.cancelled = true;
        confirm(i, e.message);
    }
    zip.fSpecIndexes.clear();
    zip.setZipFileName("");
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (decided[i]) result.entries.push_back(std::move(reports[i]));
    return result;
}

} // namespace rescue
