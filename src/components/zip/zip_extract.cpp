// Extract, test and extract-to-memory. Nothing an archive holds may land
// outside the target folder: names are checked, every folder and file is made
// through folder handles that never follow a link, and links from the archive
// are made last, only when they resolve inside through what is on disk by then.
#include "components/zip/zip_ops.h"
#include "platform/file.h"
#include "platform/paths.h"
#include "platform/time_convert.h"

#include <deque>
#include <filesystem>

namespace zip {

namespace {

std::vector<std::string> components(std::string_view path) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t slash = path.find_first_of("/\\", start);
        if (slash == std::string_view::npos) slash = path.size();
        if (slash > start) out.emplace_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return out;
}

// Opens the folder at the first count components below root (count > 0) without following links.
platform::Directory openBelow(const platform::Directory& root, const std::vector<std::string>& parts,
                              std::size_t count) {
    platform::Directory current;
    const platform::Directory* at = &root;
    for (std::size_t i = 0; i < count; ++i) {
        auto next = at->openFolder(parts[i]);
        if (!next) return {};
        current = std::move(*next);
        at = &current;
    }
    return current;
}

// The target folder and handles to its subfolders; the last one used stays open.
class TargetTree {
public:
    Error open(const std::string& base, bool create) {
        base_ = base;
        auto opened = platform::Directory::open(base, true);
        if (!opened && opened.failure().code == std::errc::no_such_file_or_directory && create) {
            std::error_code ec;
            std::filesystem::create_directories(base, ec);
            if (ec)
                return {ErrorCode::WriteFailed,
                        "Cannot create the target folder " + base + ": " + ec.message() + "."};
            opened = platform::Directory::open(base, true);
        }
        if (!opened) {
            const platform::Failure& error = opened.failure();
            return {error.code == std::errc::no_such_file_or_directory ? ErrorCode::NotFound
                                                                       : ErrorCode::OpenFailed,
                    error.code == std::errc::no_such_file_or_directory
                        ? "The target folder " + base + " does not exist."
                        : error.message};
        }
        root_ = std::move(*opened);
        return {};
    }
    const platform::Directory& root() const { return root_; }
    const std::string& base() const { return base_; }

    // The folder at rel (made as needed); a link or file in the way is refused.
    const platform::Directory* folder(const std::string& rel, const std::string& entry, Error& error) {
        if (rel.empty()) return &root_;
        if (cached_ && rel == cachedRel_) return &cached_;
        cached_ = platform::Directory();
        platform::Directory current;
        const platform::Directory* at = &root_;
        for (const std::string& part : components(rel)) {
            if (platform::Status made = at->makeFolder(part, 0777, true); !made) {
                auto details = at->details(part);
                std::string path = shown(at->pathOf(part));
                if (details && details->kind == platform::FileKind::Symlink)
                    error = {ErrorCode::UnsafeName, "Refused the entry " + quotedName(entry) +
                                                        ": the folder " + path +
                                                        " is a link, which extraction does not follow."};
                else if (details && details->kind != platform::FileKind::Directory)
                    error = {ErrorCode::WriteFailed,
                             "Cannot create the folder " + path + ": a file of that name exists."};
                else
                    error = {ErrorCode::WriteFailed, shown(made.failure().message)};
                return nullptr;
            }
            auto next = at->openFolder(part);
            if (!next) {
                const platform::Failure& fe = next.failure();
                error = {fe.code == std::errc::too_many_symbolic_link_levels ? ErrorCode::UnsafeName
                                                                             : ErrorCode::WriteFailed,
                         "Refused the entry " + quotedName(entry) + ": " + shown(fe.message)};
                return nullptr;
            }
            current = std::move(*next);
            at = &current;
        }
        cached_ = std::move(current);
        cachedRel_ = rel;
        return &cached_;
    }

private:
    std::string base_;
    platform::Directory root_;
    platform::Directory cached_;
    std::string cachedRel_;
};

// True when a link in folder folderRel with this target stays inside the tree, resolving
// through links that exist now. A ".." after a part that does not exist yet is refused:
// a link made there later could turn it outward.
bool resolvesInside(const platform::Directory& root, const std::string& folderRel,
                    const std::string& target) {
    if (target.empty() || target[0] == '/' || target.find('\0') != std::string::npos ||
        (target.size() >= 2 && target[1] == ':'))
        return false;
    std::vector<std::string> stack = components(folderRel);
    std::deque<std::string> todo;
    for (auto& part : components(target))
        todo.push_back(part);
    bool unknown = false; // a part was absent or not a folder: the rest is only names
    int hops = 0;
    while (!todo.empty()) {
        std::string part = std::move(todo.front());
        todo.pop_front();
        if (part == ".") continue;
        if (part == "..") {
            if (unknown || stack.empty()) return false;
            stack.pop_back();
            continue;
        }
        if (unknown) {
            stack.push_back(part);
            continue;
        }
        platform::Directory holder;
        if (!stack.empty()) holder = openBelow(root, stack, stack.size());
        const platform::Directory& at = stack.empty() ? root : holder;
        auto details = at ? at.details(part) : platform::Result<platform::FileDetails>(platform::Failure());
        if (details && details->kind == platform::FileKind::Symlink) {
            if (++hops > 40) return false;
            auto text = at.readSymlink(part);
            if (!text || text->empty() || (*text)[0] == '/') return false;
            auto inner = components(*text);
            todo.insert(todo.begin(), inner.begin(), inner.end());
            continue;
        }
        unknown = !details || details->kind != platform::FileKind::Directory;
        stack.push_back(part);
    }
    return true;
}

std::optional<platform::FileTime> entryTime(const RawEntry& raw) {
    // The Unix timestamp extra field (0x5455) is exact and in UTC; prefer it.
    ByteReader r(raw.extra);
    while (r.has(4)) {
        std::uint16_t id = r.u16(), len = r.u16();
        std::string_view body = r.bytes(len);
        if (id == 0x5455 && len >= 5 && (body[0] & 1)) {
            ByteReader b(body.substr(1));
            return platform::FileTime(std::chrono::seconds(static_cast<std::int32_t>(b.u32())));
        }
    }
    return platform::fromDosDateTime(raw.dosTime);
}

// Permissions for a new file; the process's umask applies on creation.
unsigned fileMode(const ZipEntry& e) {
    std::uint32_t unix = e.unixMode();
    unsigned mode = unix ? (unix & 0777) : 0666;
    if (!unix && (e.ExtFileAttrib & 0x01)) mode &= ~0222u; // DOS read-only
    return mode | 0600;                                    // we must be able to write it ourselves
}

// Writes an entry's data to a temporary file in folder, then renames it to name.
Error writeEntryFile(Operation& op, VolumeReader& in, const Directory& dir, const RawEntry& raw,
                     const ZipEntry& entry, const platform::Directory& folder, const std::string& name,
                     bool replace) {
    std::string temp;
    auto created = folder.createTemporary(".orvzip-", temp, fileMode(entry));
    if (!created) return {ErrorCode::WriteFailed, shown(created.failure().message)};
    platform::File& out = *created;
    struct Cleanup {
        const platform::Directory& folder;
        std::string& temp;
        ~Cleanup() {
            if (!temp.empty()) (void)folder.removeFile(temp);
        }
    } cleanup{folder, temp};
    platform::Failure fe;
    Error e = readEntryData(op, in, dir, raw, entry.FileName, [&](const char* d, std::size_t n) {
        platform::Status wrote = out.write(d, n);
        if (!wrote) fe = wrote.failure();
        return bool(wrote);
    });
    if (e.code == ErrorCode::WriteFailed) e.message = shown(fe.message);
    if (e) return e;
    std::uint32_t unix = entry.unixMode();
    if (unix && (unix & 0200) == 0) (void)out.setPermissions(unix & 0777);
    if (auto when = entryTime(raw)) (void)out.setLastWrite(*when);
    platform::Status placed = out.close();
    if (placed) placed = folder.rename(temp, folder, name, replace);
    if (!placed) {
        fe = placed.failure();
        if (fe.code == std::errc::file_exists)
            return {ErrorCode::WriteFailed, "Cannot extract " + quotedName(entry.FileName) + ": " +
                                                shown(folder.pathOf(name)) + " exists."};
        return {ErrorCode::WriteFailed, shown(fe.message)};
    }
    temp.clear();
    return {};
}

// A link entry waits until every file is in place.
struct PendingLink {
    std::size_t index;
    std::string folderRel;
    std::string name;
    std::string target;
};

Error makeLink(TargetTree& tree, const PendingLink& link, const std::string& entryName) {
    Error error;
    if (!resolvesInside(tree.root(), link.folderRel, link.target))
        return {ErrorCode::UnsafeName, "Refused the entry " + quotedName(entryName) + ": it is a link to " +
                                           quotedName(link.target) + ", outside the target folder."};
    const platform::Directory* folder = tree.folder(link.folderRel, entryName, error);
    if (!folder) return error;
    platform::Failure fe;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string temp;
        // An unpredictable name: nobody can have put anything there beforehand.
        auto probe = folder->createTemporary(".orvzip-link-", temp);
        if (!probe) {
            fe = probe.failure();
            break;
        }
        probe = platform::File();
        (void)folder->removeFile(temp);
        if (platform::Status made = folder->makeSymlink(link.target, temp); !made) {
            fe = made.failure();
            if (fe.code == std::errc::file_exists) continue;
            break;
        }
        platform::Status named = folder->rename(temp, *folder, link.name, true);
        if (named) return {};
        fe = named.failure();
        (void)folder->removeFile(temp);
        break;
    }
    return {ErrorCode::WriteFailed, shown(fe.message)};
}

} // namespace

Error ZipMaster::Extract() {
    Operation op(*this);
    if (op.refused()) return op.busyError();
    VolumeReader in;
    if (Error e = openArchive(*this, in)) return e;
    const bool testOnly = extrOptions & ExtrTest;
    std::vector<std::size_t> chosen = selectedEntries(true);
    std::uint64_t totalSize = 0;
    for (std::size_t i : chosen)
        totalSize += directory_->raw[i].compressedSize;
    if (chosen.empty())
        return {ErrorCode::NothingToDo, "No entry of " + fileName_ + " matches the names given."};

    TargetTree tree;
    if (!testOnly) {
        std::string base =
            extrBaseDir.empty() ? std::string(".") : platform::withoutTrailingSeparator(extrBaseDir);
        if (Error e = tree.open(base, extrOptions & ExtrForceDirs)) return e;
    }

    op.totals(static_cast<int>(chosen.size()), totalSize);
    int failures = 0;
    Error firstFailure;
    auto fail = [&](Error e) {
        op.message(e);
        ++extractCounts_.failed;
        if (!failures++) firstFailure = e;
    };
    std::vector<PendingLink> links;
    int number = 0;
    for (std::size_t index : chosen) {
        if (op.cancelled()) {
            op.endBatch();
            return op.cancelError();
        }
        const ZipEntry& entry = entries_[index];
        const RawEntry& raw = directory_->raw[index];
        op.newItem(entry.FileName, raw.compressedSize, ++number);
        if (testOnly) {
            if (entry.isFolder()) {
                ++successCount_;
                continue;
            }
            Error e = readEntryData(op, in, *directory_, raw, entry.FileName, nullptr);
            if (e.code == ErrorCode::Cancelled) {
                op.endBatch();
                return e;
            }
            if (e)
                fail(e);
            else
                ++successCount_;
            continue;
        }

        std::string rel = safeRelativePath(entry.FileName);
        if (rel.empty()) {
            fail({ErrorCode::UnsafeName, "Refused the entry " + quotedName(entry.FileName) +
                                             ": its name would place it outside the target folder."});
            continue;
        }
        if (!(extrOptions & ExtrDirNames)) {
            if (entry.isFolder()) {
                ++successCount_;
                ++extractCounts_.folders;
                continue;
            }
            rel = platform::fileNamePart(rel);
        }
        std::string folderRel = platform::withoutTrailingSeparator(platform::folderPart(rel));
        if (entry.isFolder()) folderRel = rel;
        Error error;
        const platform::Directory* folder = tree.folder(folderRel, entry.FileName, error);
        if (!folder) {
            fail(error);
            continue;
        }
        if (entry.isFolder()) {
            ++successCount_;
            ++extractCounts_.folders;
            continue;
        }
        std::string name = platform::fileNamePart(rel);
        std::string target = tree.base() + "/" + rel;

        auto existing = folder->details(name);
        bool exists = existing.ok();
        if (exists && existing->kind == platform::FileKind::Directory) {
            fail({ErrorCode::WriteFailed, "Cannot extract " + quotedName(entry.FileName) + ": a folder " +
                                              shown(target) + " exists."});
            continue;
        }
        if (!exists && (extrOptions & ExtrFreshen)) continue;
        if (exists) {
            auto when = entryTime(raw);
            bool newer = when && *when > existing->lastWrite + std::chrono::seconds(1);
            bool updating = extrOptions & (ExtrUpdate | ExtrFreshen);
            if (updating && !newer) {
                ++extractCounts_.kept;
                continue;
            }
            bool overwrite = (extrOptions & ExtrOverWrite) || updating;
            if (!unattended && observer_) overwrite = observer_->extractOverwrite(target, newer, overwrite);
            if (!overwrite) {
                ++extractCounts_.kept;
                if (unattended)
                    op.message({ErrorCode::WriteFailed, "Kept the existing file " + shown(target) + "."});
                continue;
            }
        }

        if (entry.isSymlink()) {
            std::string text;
            if (raw.uncompressedSize > 4096) {
                fail({ErrorCode::Damaged,
                      "The link entry " + quotedName(entry.FileName) + " is damaged: it is too long."});
                continue;
            }
            Error e =
                readEntryData(op, in, *directory_, raw, entry.FileName, [&](const char* d, std::size_t n) {
                    text.append(d, n);
                    return true;
                });
            if (e.code == ErrorCode::Cancelled) {
                op.endBatch();
                return e;
            }
            if (e)
                fail(e);
            else
                links.push_back({index, folderRel, name, text});
            continue;
        }

        Error e = writeEntryFile(op, in, *directory_, raw, entry, *folder, name, true);
        if (e.code == ErrorCode::Cancelled) {
            op.endBatch();
            return e;
        }
        if (e) {
            fail(e);
        } else {
            ++successCount_;
            ++extractCounts_.files;
        }
    }
    for (const PendingLink& link : links) {
        if (Error e = makeLink(tree, link, entries_[link.index].FileName)) {
            fail(e);
        } else {
            ++successCount_;
            ++extractCounts_.files;
        }
    }
    op.endBatch();
    if (failures == 1) return firstFailure;
    if (failures > 1)
        return {ErrorCode::PartlyFailed, std::to_string(failures) + " of " + std::to_string(chosen.size()) +
                                             " entries failed; the first: " + firstFailure.message};
    return {};
}

Error ZipMaster::ExtractFileToMemory(const std::string& entryName, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].FileName == entryName) return extractOneToMemory(i, out);
    if (fileName_.empty()) return {ErrorCode::NoArchive, "No zip archive is open."};
    return {ErrorCode::NotFound,
            "The archive " + fileName_ + " holds no entry " + quotedName(entryName) + "."};
}

Error ZipMaster::ExtractEntryToMemory(int index, std::string& out) {
    out.clear();
    if (index < 0 || static_cast<std::size_t>(index) >= entries_.size())
        return {ErrorCode::NotFound,
                "The archive " + fileName_ + " holds no entry number " + std::to_string(index) + "."};
    return extractOneToMemory(static_cast<std::size_t>(index), out);
}

Error ZipMaster::extractOneToMemory(std::size_t index, std::string& out) {
    Operation op(*this);
    if (op.refused()) return op.busyError();
    VolumeReader in;
    if (Error e = openArchive(*this, in)) return e;
    const ZipEntry& entry = entries_[index];
    if (entry.isFolder()) return {ErrorCode::NotFound, quotedName(entry.FileName) + " is a folder entry."};
    const RawEntry& raw = directory_->raw[index];
    // Memory is only promised up to a sane size; the reader also stops at the declared size.
    if (raw.uncompressedSize > (std::uint64_t(1) << 31))
        return {ErrorCode::Unsupported,
                "The entry " + quotedName(entry.FileName) + " is too large to open in memory."};
    out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(raw.uncompressedSize, 64u << 20)));
    op.totals(1, raw.compressedSize);
    op.newItem(entry.FileName, raw.compressedSize, 1);
    Error error = readEntryData(op, in, *directory_, raw, entry.FileName, [&](const char* d, std::size_t n) {
        out.append(d, n);
        return true;
    });
    op.endBatch();
    if (error)
        out.clear();
    else
        successCount_ = 1;
    return error;
}

Error ZipMaster::ExtractEntryToFile(int index, const std::string& path, bool replace) {
    std::string folderPath = platform::folderPart(path);
    auto folder = platform::Directory::open(folderPath.empty() ? std::string(".") : folderPath, true);
    if (!folder) return {ErrorCode::OpenFailed, shown(folder.failure().message)};
    Error error = ExtractEntryToFolder(index, *folder, platform::fileNamePart(path), replace);
    if (!error) (void)folder->flush();
    return error;
}

Error ZipMaster::ExtractEntryToFolder(int index, const platform::Directory& folder, const std::string& name,
                                      bool replace) {
    Operation op(*this);
    if (op.refused()) return op.busyError();
    if (index < 0 || static_cast<std::size_t>(index) >= entries_.size())
        return {ErrorCode::NotFound,
                "The archive " + fileName_ + " holds no entry number " + std::to_string(index) + "."};
    VolumeReader in;
    if (Error e = openArchive(*this, in)) return e;
    const ZipEntry& entry = entries_[static_cast<std::size_t>(index)];
    const RawEntry& raw = directory_->raw[static_cast<std::size_t>(index)];
    if (entry.isFolder() || entry.isSymlink())
        return {ErrorCode::InvalidArgument, "The entry " + quotedName(entry.FileName) + " is not a file."};
    op.totals(1, raw.compressedSize);
    op.newItem(entry.FileName, raw.compressedSize, 1);
    Error error = writeEntryFile(op, in, *directory_, raw, entry, folder, name, replace);
    op.endBatch();
    if (!error) successCount_ = 1;
    return error;
}

Error ZipMaster::ReadEntry(int index, const EntrySink& sink) {
    if (index < 0 || static_cast<std::size_t>(index) >= entries_.size())
        return {ErrorCode::NotFound,
                "The archive " + fileName_ + " holds no entry number " + std::to_string(index) + "."};
    Operation op(*this);
    if (op.refused()) return op.busyError();
    const ZipEntry& entry = entries_[static_cast<std::size_t>(index)];
    const RawEntry& raw = directory_->raw[static_cast<std::size_t>(index)];
    auto named = [&](Error e) {
        e.message = shown(fileName_) + ": " + e.message;
        return e;
    };
    if (entry.isFolder())
        return named(
            {ErrorCode::InvalidArgument, "The entry " + quotedName(entry.FileName) + " is a folder."});
    if (raw.flags & kFlagEncrypted)
        return named({ErrorCode::NeedPassword, "The entry " + quotedName(entry.FileName) +
                                                   " is encrypted and cannot be read without its password."});
    VolumeReader in;
    if (Error e = openArchive(*this, in)) return named(e);
    Error error = readEntryData(op, in, *directory_, raw, entry.FileName, sink);
    if (error) return named(error);
    successCount_ = 1;
    return {};
}

} // namespace zip
