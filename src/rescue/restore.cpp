#include "rescue/restore.h"

#include "components/crc/crc32.h"
#include "components/zip/zip_master.h"
#include "platform/file_info.h"
#include "platform/file_ops.h"
#include "platform/paths.h"

#include <filesystem>
#include <random>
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

std::string randomHex() {
    static std::mt19937_64 generator{std::random_device{}()};
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(generator()));
    return text;
}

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

// Private folders beside the targets, one per target folder, where entries are
// extracted before they are checked and renamed into place. All go at the end.
class Staging {
public:
    ~Staging() {
        for (const auto& [folder, path] : made_) {
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    }
    // The staging folder for target's folder, empty; "" with why set when it cannot be made.
    std::string forTarget(const std::string& target, std::string& why) {
        std::string folder = platform::withoutTrailingSeparator(platform::folderPart(target));
        auto found = made_.find(folder);
        if (found != made_.end()) {
            std::error_code error;
            for (const auto& left : fs::directory_iterator(found->second, error))
                fs::remove_all(left.path(), error);
            return found->second;
        }
        std::string path = platform::joinPath(folder, ".orv-restore-" + randomHex());
        std::error_code error;
        if (!fs::create_directory(path, error)) {
            why = "cannot write in " + folder + ": " + (error ? error.message() : "the name is taken");
            return {};
        }
        made_.emplace(folder, path);
        return path;
    }

private:
    std::unordered_map<std::string, std::string> made_;
};

// Extracts one entry into its staging folder, checks it and renames it into place.
bool extractInto(zip::ZipMaster& zip, Staging& staging, const zip::ZipEntry& entry, const std::string& target,
                 bool replace, std::string& why, bool& cancelled) {
    std::string folder = staging.forTarget(target, why);
    if (folder.empty()) return false;
    zip.extrBaseDir = folder;
    zip.extrOptions = 0;
    zip.fSpecArgs = {entry.FileName};
    zip::Error e = zip.Extract();
    if (e.code == zip::ErrorCode::Cancelled) {
        cancelled = true;
        why = "cancelled";
        return false;
    }
    std::string staged = platform::joinPath(folder, platform::fileNamePart(safeRelativeName(entry.FileName)));
    if (!sameContents(staged, entry)) {
        why = e ? e.message : "the extracted file did not match the backup";
        return false;
    }
    std::error_code error;
    if (replace) {
        fs::rename(staged, target, error);
        if (error) {
            why = "cannot replace " + target + ": " + error.message();
            return false;
        }
        return true;
    }
    platform::FileOpFailure failure;
    if (!platform::moveItem(staged, target, failure)) {
        why = "cannot write " + target + ": " + failure.reason;
        return false;
    }
    return true;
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
    const std::string base = root.empty() ? std::string("/") : root;
    Folders folders(base);
    Staging staging;
    // A copy: each extract reloads the component's directory.
    const std::vector<zip::ZipEntry> entries = zip.entries();
    int number = 0;
    for (const auto& entry : entries) {
        if (observer.cancelled()) {
            result.cancelled = true;
            break;
        }
        observer.entryStarted(entry.FileName, ++number, result.entryCount);
        EntryReport report;
        report.storedName = entry.FileName;
        std::string rel = safeRelativeName(entry.FileName);
        report.target = rel.empty() ? entry.FileName : folders.pathOf(rel);
        auto finish = [&](EntryOutcome outcome, std::string reason, bool intact) {
            report.outcome = outcome;
            report.reason = std::move(reason);
            report.intact = intact;
            result.entries.push_back(report);
        };
        if (rel.empty()) {
            finish(EntryOutcome::Failed, "its name would place it outside the target folder", false);
            continue;
        }
        if (entry.isSymlink()) {
            finish(EntryOutcome::Failed, "a symbolic link is not restored", false);
            continue;
        }
        if (entry.Encrypted) {
            finish(EntryOutcome::Failed, "it is encrypted", false);
            continue;
        }
        std::string why;
        std::string folderRel =
            entry.isFolder() ? rel : platform::withoutTrailingSeparator(platform::folderPart(rel));
        if (!folders.ensure(folderRel, why, report.unmounted)) {
            finish(report.unmounted ? EntryOutcome::Skipped : EntryOutcome::Failed, why, false);
            continue;
        }
        if (entry.isFolder()) {
            finish(EntryOutcome::Restored, {}, true);
            continue;
        }
        bool replace = false;
        if (auto existing = detailsOf(report.target)) {
            if (existing->kind == platform::FileKind::Symlink) {
                finish(EntryOutcome::Failed, "a symbolic link is in its place and is not written through",
                       false);
                continue;
            }
            if (existing->kind != platform::FileKind::Regular) {
                finish(EntryOutcome::Failed, "something other than a file is in its place", false);
                continue;
            }
            if (sameContents(report.target, entry)) {
                finish(EntryOutcome::Skipped, "already there with the same contents", true);
                continue;
            }
            ConflictAnswer answer = unattended ? ConflictAnswer::Skip : observer.conflict(report.target);
            if (answer == ConflictAnswer::Skip) {
                finish(EntryOutcome::Skipped, "a different file is in its place", false);
                continue;
            }
            if (answer == ConflictAnswer::KeepBoth)
                report.target = freeNameBeside(report.target);
            else
                replace = true;
        }
        bool cancelled = false;
        if (extractInto(zip, staging, entry, report.target, replace, why, cancelled)) {
            finish(EntryOutcome::Restored, {}, true);
        } else if (cancelled) {
            result.cancelled = true;
            break;
        } else {
            finish(EntryOutcome::Failed, why, false);
        }
    }
    zip.setZipFileName("");
    return result;
}

} // namespace rescue
