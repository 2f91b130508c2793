// Add, Delete and Rename: each plans the new archive and hands it to the writer.
#include "components/zip/zip_writer.h"
#include "platform/file.h"
#include "platform/item_action.h"
#include "platform/paths.h"
#include "platform/time_convert.h"
#include "platform/walker.h"

#include <filesystem>
#include <unordered_map>

namespace zip {

namespace {

std::string trimmed(const std::string& s) {
    auto b = s.find_first_not_of(' ');
    auto e = s.find_last_not_of(' ');
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// The key two stored names are the same under: '/' for '\', no leading "./".
std::string nameKey(std::string name) {
    std::replace(name.begin(), name.end(), '\\', '/');
    while (name.rfind("./", 0) == 0)
        name.erase(0, 2);
    return name;
}

bool isSeparator(char c) {
    return c == '/' || c == platform::separator();
}

// Windows names differ only in case and in which separator they use.
bool sameNameChar(char a, char b) {
#ifdef _WIN32
    if (isSeparator(a) && isSeparator(b)) return true;
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
#else
    return a == b;
#endif
}

bool isBelow(const std::string& path, const std::string& folder) {
    return path.size() > folder.size() &&
           std::equal(folder.begin(), folder.end(), path.begin(), sameNameChar) &&
           (isSeparator(folder.back()) || isSeparator(path[folder.size()]));
}

std::string absolute(const std::string& path) {
#ifdef _WIN32
    // A share ("\\server\share\...") or a long-form path is absolute already, and the
    // library would take "\\server" for a root folder and drop one separator.
    if (path.size() > 2 && isSeparator(path[0]) && isSeparator(path[1]))
        return platform::withoutTrailingSeparator(path);
#endif
    std::error_code ec;
    auto p = std::filesystem::absolute(path, ec).lexically_normal().string();
    return p.size() > 1 ? platform::withoutTrailingSeparator(p) : p;
}

// A path as an entry name, as zip and 7z store it: relative with '/' between parts, never
// a drive, a share, a root, "." or "..". Only on Windows is '\' a separator; on Linux it
// belongs to the name.
std::string entryNameFrom(std::string path) {
#ifdef _WIN32
    std::replace(path.begin(), path.end(), '\\', '/');
    // "\\?\C:\..." and "\\?\UNC\server\share\..." are long forms of "C:\..." and "\\server\share\...".
    if (path.rfind("//?/", 0) == 0 || path.rfind("//./", 0) == 0) {
        path.erase(0, 4);
        if (path.size() > 4 && std::equal(path.begin(), path.begin() + 4, "UNC/", sameNameChar))
            path.replace(0, 3, "/");
    }
    if (path.rfind("//", 0) == 0) {
        std::size_t server = path.find('/', 2);
        std::size_t share = server == std::string::npos ? server : path.find('/', server + 1);
        path.erase(0, share == std::string::npos ? path.size() : share);
    } else if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) {
        path.erase(0, 2);
    }
#endif
    std::string name;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = std::min(path.find('/', start), path.size());
        std::string_view part(path.data() + start, end - start);
        start = end + 1;
        if (part.empty() || part == "." || part == "..") continue;
        if (!name.empty()) name += '/';
        name += part;
    }
    return name;
}

// The open archive as it is on disk now (it may have changed since it was opened).
// A missing archive is an empty one unless it must exist; an unreadable one is an
// error, never overwritten.
Error readCurrent(const std::string& path, VolumeReader& in, Directory& dir, bool& exists, bool mustExist) {
    if (path.empty()) return {ErrorCode::NoArchive, "No zip archive is open."};
    exists = platform::fileDetails(path, true).ok();
    if (!exists)
        return mustExist ? Error{ErrorCode::NotFound, "The archive " + path + " does not exist."} : Error{};
    if (Error e = in.open(path)) return e;
    return readDirectory(in, dir);
}

WriteSettings settingsOf(const ZipMaster& z) {
    WriteSettings s;
    s.level = std::clamp(z.compressionLevel, 0, 9);
    s.span = z.writeOptions & ZwoDiskSpan;
    s.maxVolumeSize = z.maxVolumeSize;
    s.keepFreeOnAllDisks = z.keepFreeOnAllDisks;
    s.keepFreeOnDisk1 = z.keepFreeOnDisk1;
    s.workers = z.compressionWorkers;
    return s;
}

// A delete or rename rewrites the archive in the form it has: an ordinary archive
// stays one file and a split set stays split in parts of its first part's size,
// whatever the last add asked for.
WriteSettings keepingFormOf(const ZipMaster& z, const VolumeReader& in, const Directory& old) {
    WriteSettings s = settingsOf(z);
    s.span = old.volumes > 1;
    s.maxVolumeSize = s.span ? in.size(0) : 0;
    return s;
}

// Collects the files and folders an add list names.
class Collector {
public:
    Collector(const ZipMaster& z, Operation& op, std::vector<platform::FileIdentity> excluded)
        : z_(z), op_(op), excluded_(std::move(excluded)) {}

    void addSpec(const std::string& rawItem) {
        std::string item = trimmed(rawItem);
        if (item.empty()) return;
        std::string name = platform::fileNamePart(item);
        bool mask = name.find_first_of("*?") != std::string::npos;
        if (!mask) {
            auto details = platform::fileDetails(item, true);
            if (!details) {
                missing(item, details.failure().code);
                return;
            }
            if (details->kind == platform::FileKind::Directory) {
                addFolder(absolute(item), *details);
                walkFolder(absolute(item), "*");
            } else if (details->kind == platform::FileKind::Regular) {
                addFile(absolute(item), *details);
            } else {
                skip(item, "", "it is not a regular file");
            }
            return;
        }
        std::string folder = platform::withoutTrailingSeparator(platform::folderPart(item));
        if (folder.empty()) folder = platform::folderPart(item).empty() ? "." : platform::folderPart(item);
        walkFolder(absolute(folder), name);
    }

    std::vector<NewItem> items;
    std::vector<AddedItem> report; // files skipped or failed while collecting
    int failures = 0;

private:
    void missing(const std::string& item, const std::error_code& ec) {
        failed(item, "", ec.message(), ErrorCode::NotFound);
    }

    void failed(const std::string& path, const std::string& name, const std::string& why, ErrorCode code) {
        ++failures;
        report.push_back({path, name, AddOutcome::Failed, why});
        op_.message({code, "Cannot add " + shown(path) + ": " + why + "."});
    }

    void skip(const std::string& path, const std::string& name, const std::string& why) {
        report.push_back({path, name, AddOutcome::Skipped, why});
        op_.message({ErrorCode::OpenFailed, "Skipped " + shown(path) + ": " + why + "."});
    }

    std::string storedName(const std::string& path, bool folder) const {
        std::string name;
        if (!(z_.addOptions & AddDirNames)) {
            name = platform::fileNamePart(path);
        } else {
            std::string root = z_.rootDir.empty() ? std::string() : absolute(z_.rootDir);
            name = entryNameFrom(!root.empty() && isBelow(path, root) ? path.substr(root.size()) : path);
        }
        if (folder && !name.empty()) name += '/';
        return name;
    }

    void addFile(const std::string& path, const platform::FileDetails& details) {
        if ((z_.addOptions & AddArchiveOnly) && !(details.attributes & platform::attr::Archive)) return;
        // The archive (or a part of it) would be stored in itself, and with move deleted.
        platform::FileIdentity id{details.device, details.inode};
        if (std::find(excluded_.begin(), excluded_.end(), id) != excluded_.end()) {
            skip(path, storedName(path, false), "it is the archive being written");
            return;
        }
        push(path, storedName(path, false), details);
    }

    void addFolder(const std::string& path, const platform::FileDetails& details) {
        if (!(z_.addOptions & AddDirNames)) return;
        std::string name = storedName(path, true);
        if (!name.empty()) push(path, name, details);
    }

    void push(const std::string& path, const std::string& name, const platform::FileDetails& details) {
        auto [at, fresh] = seen_.emplace(name, path);
        if (!fresh) {
            // The same folder reached twice is harmless; two files under one name lose one.
            if (name.back() != '/' && at->second != path)
                failed(path, name,
                       "the file " + shown(at->second) + " is stored under the same name " + quotedName(name),
                       ErrorCode::InvalidArgument);
            return;
        }
        items.push_back({path, name, details});
    }

    void walkFolder(const std::string& folder, const std::string& mask) {
        platform::WalkOptions options;
        options.maxDepth = (z_.addOptions & AddRecurseDirs) ? -1 : 1;
        options.sorted = true;
        platform::Failure rootError;
        auto result = platform::walk(
            folder, options,
            [&](const platform::WalkEntry& e) {
                if (op_.cancelled()) return platform::WalkAction::Stop;
                if (e.visit == platform::WalkVisit::Error) {
                    ++failures;
                    op_.message({ErrorCode::OpenFailed,
                                 "Cannot read the folder " + *e.path + ": " + e.error.message() + "."});
                    return platform::WalkAction::Continue;
                }
                if (e.visit != platform::WalkVisit::Entry || !e.details)
                    return platform::WalkAction::Continue;
                if (e.kind == platform::FileKind::Directory) {
                    addFolder(*e.path, *e.details);
                } else if (e.kind == platform::FileKind::Regular) {
                    if (matchesMask(std::string(e.name()), mask)) addFile(*e.path, *e.details);
                }
                return platform::WalkAction::Continue;
            },
            &rootError);
        if (result == platform::WalkResult::RootError) missing(folder, rootError.code);
    }

    const ZipMaster& z_;
    Operation& op_;
    std::vector<platform::FileIdentity> excluded_;
    std::unordered_map<std::string, std::string> seen_; // stored name -> path
};

// The archive's own files (every part of a split set), which an add must leave out.
std::vector<platform::FileIdentity> archiveFiles(const std::string& path, int volumes) {
    std::vector<platform::FileIdentity> out;
    if (auto id = platform::identityOf(path, true)) out.push_back(*id);
    // Parts of an earlier set may lie beside it even when the archive is not split now.
    for (int disk = 0; disk < std::max(volumes - 1, 99); ++disk) {
        auto id = platform::identityOf(volumeName(path, disk, std::max(volumes, 100)), true);
        if (!id) {
            if (disk >= volumes - 1) break;
            continue;
        }
        out.push_back(*id);
    }
    return out;
}

} // namespace

std::string storedNameFor(const std::string& path) {
    return entryNameFrom(absolute(path));
}

struct ZipMaster::Impl {
    // Writes the plan over the archive and reloads its directory.
    static Error commit(ZipMaster& z, Operation& op, VolumeReader* in, const Directory& old, bool exists,
                        const std::vector<PlanItem>& plan, const WriteSettings& settings) {
        // The bytes read from new files are what advances; kept entries are copied as extras.
        std::uint64_t newBytes = 0;
        for (const PlanItem& item : plan)
            if (item.add) newBytes += item.add->details.size;
        op.totals(static_cast<int>(plan.size()), newBytes);
        Error e = writeArchive(op, z.fileName_, exists ? in : nullptr, old, plan, settings,
                               exists ? old.volumes : 0);
        op.endBatch();
        Error reload = z.loadDirectory(z.fileName_);
        return e ? e : reload;
    }
};

Error ZipMaster::Add() {
    Operation op(*this);
    if (op.refused()) return op.busyError();
    addReport_.clear();
    VolumeReader in;
    Directory old;
    bool exists = false;
    if (Error e = readCurrent(fileName_, in, old, exists, false)) {
        if ((addOptions & AddCreateNew) && exists)
            return {ErrorCode::InvalidArgument, "The archive " + fileName_ + " already exists."};
        return e;
    }
    if ((addOptions & AddCreateNew) && exists)
        return {ErrorCode::InvalidArgument, "The archive " + fileName_ + " already exists."};

    Collector collector(*this, op, archiveFiles(fileName_, exists ? old.volumes : 1));
    for (const auto& item : fSpecArgs)
        collector.addSpec(item);
    addReport_ = collector.report;
    if (op.cancelled()) return op.cancelError();

    std::unordered_map<std::string, std::size_t> existing;
    for (std::size_t i = 0; i < old.raw.size(); ++i) {
        existing.emplace(nameKey(displayName(old.raw[i])), i);
        // A name that is no UTF-8 was stored as the file's own bytes: the same file added
        // again carries those bytes, not the shown form.
        if (!platform::isValidUtf8(old.raw[i].name)) existing.emplace(nameKey(old.raw[i].name), i);
    }
    std::vector<PlanItem> plan;
    std::vector<int> replacedBy(old.raw.size(), -1);
    std::vector<const NewItem*> added;
    for (const auto& item : collector.items) {
        auto found = existing.find(nameKey(item.storedName));
        bool folder = item.storedName.back() == '/';
        if (found == existing.end()) {
            if (addOptions & AddFreshen) {
                if (!folder)
                    addReport_.push_back(
                        {item.path, item.storedName, AddOutcome::Skipped, "not in the archive"});
                continue;
            }
            added.push_back(&item);
            continue;
        }
        if (folder) continue; // a folder entry already there stays as it is
        bool newer = platform::toDosDateTime(item.details.lastWrite) > old.raw[found->second].dosTime;
        if ((addOptions & (AddUpdate | AddFreshen)) && !newer) {
            addReport_.push_back({item.path, item.storedName, AddOutcome::Skipped,
                                  "the archive holds a copy as new or newer"});
            continue;
        }
        replacedBy[found->second] = static_cast<int>(added.size());
        added.push_back(&item);
    }
    if (added.empty()) {
        if (collector.failures) return {ErrorCode::NotFound, "None of the files named could be added."};
        return {ErrorCode::NothingToDo, "No files to add to " + fileName_ + "."};
    }

    WriteSettings settings = settingsOf(*this);
    settings.createNew = addOptions & AddCreateNew;
    std::optional<std::string> password;
    if (addOptions & AddEncrypt) {
        password = op.password(PasswordPurpose::Encrypt, fileName_, 0);
        if (!password) return {ErrorCode::NeedPassword, "Encrypting needs a password, and none was given."};
    }
    SecretString secret(password.value_or(std::string()));
    if (password) {
        password->assign(password->size(), '\0');
        settings.password = &secret.value;
    }

    // Replaced entries keep their place; new ones follow the old entries.
    std::vector<bool> placed(added.size(), false);
    for (std::size_t i = 0; i < old.raw.size(); ++i) {
        PlanItem p;
        if (replacedBy[i] >= 0) {
            p.add = added[static_cast<std::size_t>(replacedBy[i])];
            placed[static_cast<std::size_t>(replacedBy[i])] = true;
        } else {
            p.keep = static_cast<int>(i);
        }
        plan.push_back(std::move(p));
    }
    for (std::size_t i = 0; i < added.size(); ++i)
        if (!placed[i]) {
            PlanItem p;
            p.add = added[i];
            plan.push_back(std::move(p));
        }

    if (Error e = Impl::commit(*this, op, &in, old, exists, plan, settings)) return e;
    successCount_ = static_cast<int>(added.size());
    for (const NewItem* item : added)
        addReport_.push_back({item->path, item->storedName, AddOutcome::Stored, ""});
    if (addOptions & AddMove) {
        // Only now that the archive is safely written, and only what was added as it was
        // listed: a file changed or replaced since then keeps its newer data. Folders
        // last, deepest first, and only when empty.
        auto removeAdded = [&](const NewItem& added) {
            auto item = platform::recordNamedItem(added.path, added.details);
            auto verified = item ? platform::VerifiedItem::open(*item) : item.failure();
            platform::Status removed = verified ? verified->remove() : verified.failure();
            if (removed) return;
            if (added.storedName.back() != '/')
                op.message({ErrorCode::WriteFailed, "Added but could not remove " + shown(added.path) + ": " +
                                                        removed.failure().message + "."});
        };
        std::vector<const NewItem*> folders;
        for (const NewItem* item : added) {
            if (item->storedName.back() == '/')
                folders.push_back(item);
            else
                removeAdded(*item);
        }
        std::sort(folders.begin(), folders.end(),
                  [](const NewItem* a, const NewItem* b) { return a->path.size() > b->path.size(); });
        for (const NewItem* item : folders)
            removeAdded(*item);
    }
    if (collector.failures) {
        std::string names;
        for (const auto& r : addReport_)
            if (r.outcome == AddOutcome::Failed) names += (names.empty() ? "" : ", ") + shown(r.path);
        return {ErrorCode::PartlyFailed,
                std::to_string(collector.failures) + " of the files could not be added: " + names + "."};
    }
    return {};
}

Error ZipMaster::Delete() {
    Operation op(*this);
    if (op.refused()) return op.busyError();
    VolumeReader in;
    Directory old;
    bool exists = false;
    if (Error e = readCurrent(fileName_, in, old, exists, true)) return e;
    // Indexes and names refer to the directory as loaded; the archive may have changed since.
    std::vector<bool> hit(old.raw.size(), false);
    if (!fSpecIndexes.empty()) {
        for (int index : fSpecIndexes) {
            auto i = static_cast<std::size_t>(index);
            if (index < 0 || i >= entries_.size() || i >= old.raw.size() ||
                displayName(old.raw[i]) != entries_[i].FileName)
                return {ErrorCode::InvalidArgument,
                        "The archive " + fileName_ + " changed since it was read; open it again."};
            hit[i] = true;
        }
    } else {
        for (std::size_t i = 0; i < old.raw.size(); ++i) {
            std::string name = displayName(old.raw[i]);
            for (const auto& asked : fSpecArgs)
                hit[i] = hit[i] ||
                         (fSpecMode == SpecMode::Masks ? !trimmed(asked).empty() && matchesMask(name, asked)
                                                       : name == asked);
        }
    }
    std::vector<PlanItem> plan;
    int removed = 0;
    for (std::size_t i = 0; i < old.raw.size(); ++i) {
        if (hit[i]) {
            ++removed;
            continue;
        }
        PlanItem p;
        p.keep = static_cast<int>(i);
        plan.push_back(std::move(p));
    }
    if (removed == 0)
        return {ErrorCode::NothingToDo, "No entry of " + fileName_ + " matches the names given."};
    if (Error e = Impl::commit(*this, op, &in, old, exists, plan, keepingFormOf(*this, in, old))) return e;
    successCount_ = removed;
    return {};
}

Error ZipMaster::Rename(const std::vector<TZMRenameRec>& renames, std::uint32_t dateTime) {
    Operation op(*this);
    if (op.refused()) return op.busyError();
    VolumeReader in;
    Directory old;
    bool exists = false;
    if (Error e = readCurrent(fileName_, in, old, exists, true)) return e;

    std::vector<PlanItem> plan(old.raw.size());
    std::unordered_map<std::string, std::size_t> byName;
    std::vector<std::string> names(old.raw.size());
    for (std::size_t i = 0; i < old.raw.size(); ++i) {
        plan[i].keep = static_cast<int>(i);
        names[i] = nameKey(displayName(old.raw[i]));
        byName.emplace(names[i], i);
    }
    int failures = 0, done = 0;
    Error first;
    auto fail = [&](Error e) {
        op.message(e);
        if (!failures++) first = e;
    };
    for (const auto& r : renames) {
        // The new name is checked as given ('\\' read as '/'), not after tidying it.
        std::string source = nameKey(trimmed(r.Source)), dest = trimmed(r.Dest);
        std::replace(dest.begin(), dest.end(), '\\', '/');
        auto found = byName.find(source);
        if (found == byName.end()) {
            fail({ErrorCode::NotFound, "The archive holds no entry " + quotedName(source) + " to rename."});
            continue;
        }
        std::size_t i = found->second;
        bool folder = source.back() == '/';
        if (folder && !dest.empty() && dest.back() != '/') dest += '/';
        // A file renamed to a folder name would lose its data; ".", ".." and empty parts could leave
        // the target folder on extraction or collide with other spellings.
        std::string bare = folder && !dest.empty() ? dest.substr(0, dest.size() - 1) : dest;
        std::string why;
        if (bare.empty())
            why = "the new name is empty";
        else if (!folder && dest.back() == '/')
            why = "a file's name cannot end with '/'";
        else if (safeRelativePath(bare) != bare)
            why = "the new name must be a relative path without \".\", \"..\" or empty parts";
        else if (std::any_of(bare.begin(), bare.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; }))
            why = "the new name holds control characters";
        if (!why.empty()) {
            fail({ErrorCode::InvalidArgument,
                  "Cannot rename " + quotedName(source) + " to " + quotedName(dest) + ": " + why + "."});
            continue;
        }
        // A file and a folder of one name cannot both be extracted.
        std::string other = folder ? bare : dest + "/";
        if (dest != source && (byName.count(dest) || byName.count(other))) {
            fail({ErrorCode::InvalidArgument,
                  "Cannot rename " + quotedName(source) + ": an entry " + quotedName(dest) + " exists."});
            continue;
        }
        byName.erase(found);
        byName.emplace(dest, i);
        plan[i].newName = dest;
        std::uint32_t when = r.DateTime ? r.DateTime : dateTime;
        if (when) plan[i].newTime = when;
        if (!r.Comment.empty()) plan[i].newComment = r.Comment;
        ++done;
    }
    if (done > 0) {
        if (Error e = Impl::commit(*this, op, &in, old, exists, plan, keepingFormOf(*this, in, old)))
            return e;
    }
    successCount_ = done;
    if (failures == 1) return first;
    if (failures > 1)
        return {ErrorCode::PartlyFailed,
                std::to_string(failures) + " renames failed; the first: " + first.message};
    return {};
}

} // namespace zip
