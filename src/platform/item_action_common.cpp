// What every backend's item actions check, compare and put back; the system calls
// themselves are in the backend (item_action_backend.h).
#include "platform/item_action.h"

#include "platform/item_action_backend.h"
#include "platform/paths.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

namespace platform {

namespace {

Failure refuse(const std::string& path, std::error_code code, const std::string& why) {
    return {code, why, path};
}

// The components of a relative path (split at "/" and the native separator);
// false on "", ".", ".." or an empty part.
bool splitRelative(std::string_view relative, std::vector<std::string>& parts) {
    // The list ends in a NUL so find_first_of reads it as a C string; where the native separator
    // is "/" it simply appears twice.
    const char separators[] = {'/', separator(), '\0'};
    parts.clear();
    while (!relative.empty()) {
        std::size_t cut = relative.find_first_of(separators);
        std::string_view part = relative.substr(0, cut);
        if (part.empty() || part == "." || part == "..") return false;
        parts.emplace_back(part);
        if (cut == std::string_view::npos) break;
        relative.remove_prefix(cut + 1);
        // A trailing separator leaves an empty last part, so "a/b/" is refused while "a/b" gives
        // {"a", "b"}; "a//b" and "/a" stop earlier on their empty part.
        if (relative.empty()) return false;
    }
    // An empty path yields no parts and is refused.
    return !parts.empty();
}

// A refusal by the item's folder is named as such, not as a failure of the action.
Failure failIn(const std::string& path, const Failure& error, const std::string& what) {
    // Only permission and read-only failures get the wording about the folder; any other failure
    // keeps the backend's message after what.
    if (error.code == std::errc::permission_denied || error.code == std::errc::operation_not_permitted ||
        error.code == std::errc::read_only_file_system)
        return refuse(path, error.code,
                      what + ": its folder does not let you remove it (" + error.code.message() + ")");
    return refuse(path, error.code, what + ": " + error.message);
}

// Each word carries its article; callers drop it with substr(2) to write "the folder".
std::string kindWord(FileKind kind) {
    switch (kind) {
    case FileKind::Directory:
        return "a folder";
    case FileKind::Symlink:
        return "a symbolic link";
    case FileKind::Regular:
        return "a file";
    default:
        return "a special file";
    }
}

// Whether the open folder next lies on another file system or mount than base.
bool onOtherMount(const Directory& next, std::uint64_t baseDevice, const backend::Mount& baseMount) {
    // A folder whose identity cannot be read counts as being on another mount, so callers refuse
    // it. A bind mount keeps the device, so it is caught either by isRoot or by differing mount
    // ids, which are compared only when both are known.
    auto id = next.identity();
    backend::Mount m = backend::mountOf(next);
    return !id || id->device != baseDevice || m.isRoot ||
           (m.known && baseMount.known && m.id != baseMount.id);
}

void fillIdentity(ItemIdentity& out, const FileDetails& details) {
    out.identity = {details.device, details.inode};
    out.kind = details.kind;
    out.size = details.size;
    out.lastWrite = details.lastWrite;
}

} // namespace

// With followLink the identity is that of the link's target, which VerifiedItem::open compares
// when it opens the root path again. The mount is 0 when the system cannot tell, and stayOnMount
// keeps its default.
Result<ScanRoot> recordRoot(const std::string& path, bool followLink) {
    auto dir = Directory::open(path, followLink);
    if (!dir) return dir.failure();
    auto id = dir->identity();
    if (!id) return id.failure();
    ScanRoot root;
    root.path = path;
    root.identity = *id;
    backend::Mount m = backend::mountOf(*dir);
    root.mount = m.known ? m.id : 0;
    return root;
}

bool recordItem(const std::shared_ptr<const ScanRoot>& root, const std::string& path,
                const FileDetails& details, ItemIdentity& out) {
    if (!root) return false;
    // The separator after the root keeps a sibling such as "/data2/x" from counting as below
    // "/data", and the size test refuses a path equal to the root. For example, "/data/a/b.txt"
    // gives relative "a/b.txt".
    std::string prefix = withTrailingSeparator(root->path);
    if (path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0) return false;
    std::string relative = path.substr(prefix.size());
    std::vector<std::string> parts;
    if (!splitRelative(relative, parts)) return false;
    out.path = path;
    out.root = root;
    out.relative = std::move(relative);
    fillIdentity(out, details);
    return true;
}

Result<ItemIdentity> recordItem(const std::shared_ptr<const ScanRoot>& root, const std::string& path) {
    auto details = fileDetails(path);
    if (!details) return details.failure();
    ItemIdentity out;
    // The details are read before the path is checked against root, so a missing file fails with
    // its read error first.
    if (!recordItem(root, path, *details, out))
        return Failure{std::make_error_code(std::errc::invalid_argument),
                       path + " does not lie below " + (root ? root->path : std::string("its folder"))};
    return out;
}

namespace {

Result<ItemIdentity> recordNamed(const std::string& path, const FileDetails* asListed) {
    // A trailing separator is dropped first, so "a/b/" names "b"; the root folder itself has no
    // name to act on and is refused.
    std::string item = withoutTrailingSeparator(path);
    std::string name = fileNamePart(item);
    if (name.empty() || name == "." || name == ".." || item == "/")
        return Failure{std::make_error_code(std::errc::invalid_argument),
                       path + " does not name a file or folder"};
    std::string folder = withoutTrailingSeparator(folderPart(item));
    // A bare name lies in the current folder, and a folder left empty after stripping stands for
    // the root folder.
    if (folderPart(item).empty()) folder = ".";
    if (folder.empty()) folder = "/";
    Failure error;
    // Links in the folder's chain are resolved now, and the resolved folder becomes a root opened
    // without following links, so only a later change to that real chain is refused. relative is
    // just the name, so the item itself is never followed.
    std::string real = backend::realFolderPath(folder, error);
    if (real.empty()) {
        error.message = "Cannot resolve the folder of " + path + ": " + error.message;
        return error;
    }
    auto root = recordRoot(real, false);
    if (!root) return root.failure();
    FileDetails details;
    // With details listed earlier, open refuses an item changed since the listing; without them,
    // the item is recorded as it is now.
    if (asListed) {
        details = *asListed;
    } else {
        auto dir = Directory::open(real, false);
        if (!dir) return dir.failure();
        auto now = dir->details(name);
        if (!now) return now.failure();
        details = *now;
    }
    ItemIdentity out;
    out.path = path;
    out.root = std::make_shared<const ScanRoot>(std::move(*root));
    out.relative = name;
    fillIdentity(out, details);
    return out;
}

} // namespace

Result<ItemIdentity> recordNamedItem(const std::string& path) {
    return recordNamed(path, nullptr);
}

Result<ItemIdentity> recordNamedItem(const std::string& path, const FileDetails& asListed) {
    return recordNamed(path, &asListed);
}

Result<VerifiedItem> VerifiedItem::open(const ItemIdentity& item, Match match) {
    const std::string& shown = item.path;
    std::vector<std::string> parts;
    // Only items with a root and a valid relative path pass; anything else is refused before any
    // folder is opened.
    if (!item.root || !splitRelative(item.relative, parts))
        return refuse(shown, std::make_error_code(std::errc::invalid_argument),
                      "was not recorded by a scan and is left alone");
    const ScanRoot& root = *item.root;
    // The root as the user named it; its identity tells whether it is still that folder.
    auto opened = Directory::open(root.path, true);
    if (!opened)
        return refuse(shown, opened.failure().code, "cannot be reached: " + opened.failure().message);
    Directory dir = std::move(*opened);
    auto rootId = dir.identity();
    // A root path that now leads to another folder, for instance through a repointed link, is
    // refused here.
    if (!rootId || !(*rootId == root.identity))
        return refuse(shown, std::make_error_code(std::errc::operation_not_permitted),
                      "is left alone: the folder " + root.path + " is no longer the one that was scanned");
    backend::Mount rootMount = backend::mountOf(dir);
    // Every component but the last is opened from the one before it. The code reads
    // too_many_symbolic_link_levels as a component that turned into a link.
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        auto next = dir.openFolder(parts[i]);
        if (!next) {
            const Failure& error = next.failure();
            bool link = error.code == std::errc::too_many_symbolic_link_levels;
            return refuse(shown, error.code,
                          link ? "is left alone: the folder " + dir.pathOf(parts[i]) +
                                     " became a symbolic link after it was scanned"
                               : "cannot be reached: " + error.message);
        }
        // Each level is compared with the root's device and mount, not with the previous folder's,
        // so every level must stay on the root's file system.
        if (root.stayOnMount && onOtherMount(*next, root.identity.device, rootMount))
            return refuse(shown, std::make_error_code(std::errc::device_or_resource_busy),
                          "is left alone: the folder " + next->path() + " is another mounted file system");
        dir = std::move(*next);
    }
    const std::string& name = parts.back();
    // The last component is only described here; below, it is compared with what was recorded.
    auto now = dir.details(name);
    if (!now) {
        const Failure& error = now.failure();
        bool gone = error.code == std::errc::no_such_file_or_directory;
        return refuse(shown, error.code, gone ? "is no longer there" : "cannot be read: " + error.message);
    }
    // Kind and identity must match for either Match. The kind message drops the recorded kind's
    // article: "is now a folder, not the file that was listed".
    if (now->kind != item.kind || !(FileIdentity{now->device, now->inode} == item.identity)) {
        std::string what = now->kind != item.kind ? "is now " + kindWord(now->kind) + ", not the " +
                                                        kindWord(item.kind).substr(2) + " that was listed"
                                                  : "was replaced by another file since it was listed";
        return refuse(shown, std::make_error_code(std::errc::operation_not_permitted),
                      "is left alone: it " + what);
    }
    // Size and write time are compared only for regular files under Unchanged; folders and links
    // are held to identity and kind alone.
    if (match == Match::Unchanged && item.kind == FileKind::Regular &&
        (now->size != item.size || now->lastWrite != item.lastWrite))
        return refuse(shown, std::make_error_code(std::errc::operation_not_permitted),
                      "is left alone: it was changed since it was listed");
    backend::Mount folderMount = backend::mountOf(dir);
    backend::Mount itemMount = backend::mountOfEntry(dir, name);
    // This runs whether or not stayOnMount is set: an item on another mount than its folder counts
    // as a mount point too.
    if (itemMount.isRoot || (itemMount.known && folderMount.known && itemMount.id != folderMount.id))
        return refuse(shown, std::make_error_code(std::errc::device_or_resource_busy),
                      "is left alone: it is a mount point");
    VerifiedItem verified;
    verified.folder_ = std::move(dir);
    verified.name_ = name;
    // Only a pointer to item is kept, so the ItemIdentity must outlive the VerifiedItem and every
    // action taken through it.
    verified.item_ = &item;
    verified.folderMount_ = folderMount.id;
    return verified;
}

Status VerifiedItem::trash() {
    // The recorded path goes along as the name shown in messages.
    return backend::trashEntry(folder_, name_, item_->path);
}

Status VerifiedItem::remove() {
    // A recorded folder goes through removeFolder and anything else through removeFile;
    // directory_not_empty means the folder is not empty now and gets its own message.
    Status done =
        item_->kind == FileKind::Directory ? folder_.removeFolder(name_) : folder_.removeFile(name_);
    if (done) return done;
    const Failure& error = done.failure();
    if (error.code == std::errc::directory_not_empty)
        return refuse(item_->path, error.code, "is left alone: it is no longer empty");
    return failIn(item_->path, error, "cannot be deleted");
}

Status VerifiedItem::removeTree() {
    // Anything but a folder is removed alone, so removeTree on a file acts as remove.
    if (item_->kind != FileKind::Directory) return remove();
    return backend::removeTreeEntry(folder_, name_, item_->path);
}

Status VerifiedItem::rename(std::string_view newName, bool replace) {
    // The item stays in its own folder; with replace false, an existing newName makes the rename
    // fail.
    Status done = folder_.rename(name_, folder_, newName, replace);
    if (done) return done;
    return failIn(item_->path, done.failure(), "cannot be renamed");
}

Status VerifiedItem::moveInto(const Directory& target, std::string_view newName) {
    // A plain rename comes first and never replaces. Only cross_device_link leads to the copy
    // below, and only for regular files.
    Status moved = folder_.rename(name_, target, newName, false);
    if (moved) return moved;
    const Failure& error = moved.failure();
    if (error.code != std::errc::cross_device_link) return failIn(item_->path, error, "cannot be moved");
    if (item_->kind != FileKind::Regular)
        return refuse(item_->path, error.code, "cannot be moved to another file system: " + error.message);
    // Across file systems: copy to a temporary beside the target, flush, name it, then remove the original.
    auto source = folder_.openFile(name_, OpenMode::Read);
    if (!source)
        return refuse(item_->path, source.failure().code, "cannot be moved: " + source.failure().message);
    auto status = source->status();
    if (!status) return refuse(item_->path, status.failure().code, status.failure().message);
    // The source is opened again by name, and its identity is checked through the open handle
    // before any byte is copied; size and time are not compared here.
    if (!(status->identity == item_->identity))
        return refuse(item_->path, std::make_error_code(std::errc::operation_not_permitted),
                      "cannot be moved: it was replaced");
    std::string temp;
    // The copy is made with mode 0600 and gets the source's permissions only after every byte is
    // written.
    auto copy = target.createTemporary(".orv-move-", temp, 0600);
    if (!copy) return refuse(item_->path, copy.failure().code, "cannot be moved: " + copy.failure().message);
    // On any failure before the final rename, the temporary copy is closed and deleted, and the
    // original stays untouched.
    auto discard = [&](const Failure& why) {
        (void)copy->close();
        (void)target.removeFile(temp);
        return refuse(item_->path, why.code, "cannot be moved: " + why.message);
    };
    // The copy goes in 1 MiB chunks until a read returns 0.
    std::vector<char> buffer(1 << 20);
    for (;;) {
        auto got = source->read(buffer.data(), buffer.size());
        if (!got) return discard(got.failure());
        if (*got == 0) break;
        if (Status wrote = copy->write(buffer.data(), *got); !wrote) return discard(wrote.failure());
    }
    Status done = copy->setPermissions(status->permissions);
    // The write time is set after the last write, and the copy is flushed and closed before it
    // gets its name. The rename does not replace, so an existing newName fails here.
    if (done) done = copy->setLastWrite(status->lastWrite);
    if (done) done = copy->flush();
    if (done) done = copy->close();
    if (done) done = target.rename(temp, target, newName, false);
    if (!done) return discard(done.failure());
    (void)target.flush();
    // The original is removed only once the copy is in place; if that removal fails, both exist
    // and the message names the copy.
    if (Status removed = folder_.removeFile(name_); !removed)
        return refuse(item_->path, removed.failure().code,
                      "was copied to " + target.pathOf(newName) +
                          " but the original could not be removed: " + removed.failure().message);
    return {};
}

Result<File> VerifiedItem::openForWriting() {
    // Only identity is compared through the open handle, so a file replaced after open is refused
    // even though open passed.
    auto file = folder_.openFile(name_, OpenMode::ReadWrite);
    if (!file)
        return refuse(item_->path, file.failure().code,
                      "cannot be opened for writing: " + file.failure().message);
    auto id = file->identity();
    if (!id || !(*id == item_->identity))
        return refuse(item_->path, std::make_error_code(std::errc::operation_not_permitted),
                      "is left alone: it was replaced by another file since it was listed");
    return file;
}

Status VerifiedItem::replaceWith(std::string_view data, unsigned permissions) {
    // writeFileIn renames over the name, so a link that replaced the item is replaced too, not
    // written through.
    Status written = writeFileIn(folder_, name_, data, permissions);
    if (written) return written;
    return refuse(item_->path, written.failure().code, "cannot be written: " + written.failure().message);
}

namespace {

// Identity, size and write time; status read from one open handle at two moments is compared with
// this.
bool sameStamp(const FileStatus& a, const FileStatus& b) {
    return a.identity == b.identity && a.size == b.size && a.lastWrite == b.lastWrite;
}

// Why two open files differ, or "" when they hold the same bytes.
std::string compareContents(File& a, File& b, std::uint64_t size) {
    // Reads both files at the same offsets in 1 MiB rounds up to size, so a 3 MiB file takes three
    // rounds and an empty one takes none and counts as equal. Different read lengths, or a 0
    // before size is reached, mean the files no longer match the listed size.
    std::vector<char> bufA(1 << 20), bufB(1 << 20);
    for (std::uint64_t at = 0; at < size;) {
        std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(bufA.size(), size - at));
        auto na = a.readAt(at, bufA.data(), want);
        auto nb = b.readAt(at, bufB.data(), want);
        if (!na) return "cannot be read: " + na.failure().message;
        if (!nb) return "cannot be read: " + nb.failure().message;
        if (*na != *nb || *na == 0) return "content changed: its size is no longer the listed one";
        // The message's trailing blank lets the caller append the kept file's path.
        if (std::memcmp(bufA.data(), bufB.data(), *na) != 0)
            return "content changed: it no longer holds the same bytes as ";
        at += *na;
    }
    return {};
}

std::string temporaryName(const char* prefix) {
    // Each thread has one generator, seeded once; 16 zero-padded hex digits fill the 17-byte
    // buffer along with its NUL.
    static thread_local std::mt19937_64 random{std::random_device{}()};
    char suffix[17];
    std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(random()));
    return std::string(prefix) + suffix;
}

// One plain file opened for reading through a verified folder, checked to be the recorded one.
struct OpenedItem {
    File file;
    FileStatus status;
};

// Returns "" when name opens as a plain file that is still the recorded one, with its recorded
// size and time, and out then holds the handle; otherwise it returns the reason. Later status
// calls go through that handle, so they see this file even if the name is changed.
std::string openRecorded(const Directory& folder, const std::string& name, const ItemIdentity& item,
                         OpenedItem& out) {
    auto opened = folder.openFile(name, OpenMode::Read);
    if (!opened) {
        // Only a plain file opens: a link, folder or device at the name is another item.
        std::error_code code = opened.failure().code;
        if (code == std::errc::invalid_argument || code == std::errc::is_a_directory ||
            code == std::errc::too_many_symbolic_link_levels)
            return "was replaced by another file since it was listed";
        return "cannot be opened: " + opened.failure().message;
    }
    out.file = std::move(*opened);
    auto status = out.file.status();
    if (!status) return "cannot be read: " + status.failure().message;
    out.status = *status;
    if (!(out.status.identity == item.identity)) return "was replaced by another file since it was listed";
    if (out.status.size != item.size || out.status.lastWrite != item.lastWrite)
        return "content changed since it was listed";
    return {};
}

// Makes the new entry under temp in the item's folder from the open kept file.
using MakeEntry = std::function<Status(const File& kept, const File& mine, const std::string& temp)>;

// The shared steps of the two replacements: compare, make the new entry under a
// temporary name, exchange it with the item, check what came out, remove it.
Status replaceByEntry(const VerifiedItem& mineSide, const VerifiedItem& keptSide, const char* what,
                      const MakeEntry& make) {
    // The order matters. Both files are opened and checked, compared through those handles, the
    // new entry is made under a temporary name, kept is checked again, the entries are exchanged,
    // the outcome is checked, and only then is the old file deleted. Every failure before the
    // exchange leaves the item untouched.
    const ItemIdentity& item = mineSide.item();
    const ItemIdentity& kept = keptSide.item();
    const Directory& dir = mineSide.folder();
    auto refused = [&](std::errc code, const std::string& why) {
        return refuse(item.path, std::make_error_code(code), why);
    };
    if (item.kind != FileKind::Regular || kept.kind != FileKind::Regular)
        return refused(std::errc::invalid_argument, "cannot be replaced: only plain files are");
    // Links and clones need both files on one file system, and an item that already is kept has
    // nothing to replace.
    if (item.identity == kept.identity)
        return refused(std::errc::file_exists, "is already the same file as " + kept.path);
    if (item.identity.device != kept.identity.device)
        return refused(std::errc::cross_device_link,
                       "other device: " + kept.path + " is on another file system");
    OpenedItem mine, theirs;
    if (std::string why = openRecorded(dir, mineSide.name(), item, mine); !why.empty())
        return refused(std::errc::operation_not_permitted, "is left alone: " + why);
    if (std::string why = openRecorded(keptSide.folder(), keptSide.name(), kept, theirs); !why.empty())
        return refused(std::errc::operation_not_permitted,
                       "is left alone: the copy that stays, " + kept.path + ", " + why);
    if (std::string why = compareContents(mine.file, theirs.file, item.size); !why.empty())
        return refused(std::errc::operation_not_permitted,
                       "is left alone: " + why + (why.back() == ' ' ? kept.path : std::string()));
    std::string temp;
    Status made;
    // Up to 100 random names are tried while the name is taken; any other failure ends the loop at
    // once.
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = temporaryName(".orv-dedupe-");
        made = make(theirs.file, mine.file, temp);
        if (made || made.failure().code != std::errc::file_exists) break;
    }
    if (!made)
        return refuse(item.path, made.failure().code,
                      std::string("cannot be ") + what + ": " + made.failure().message);
    auto discard = [&](std::errc code, const std::string& why) {
        (void)dir.removeFile(temp);
        return refused(code, why);
    };
    // The new entry holds the bytes compared only when kept did not change since.
    auto keptNow = theirs.file.status();
    auto entry = dir.details(temp);
    // The temporary entry must also have the compared size, so an entry made from a kept file that
    // grew since is removed.
    if (!keptNow || !sameStamp(*keptNow, theirs.status) || !entry || entry->size != item.size)
        return discard(std::errc::operation_not_permitted, "is left alone: the copy that stays, " +
                                                               kept.path + ", changed while it was replaced");
    // After the exchange, the item's name holds the new entry and temp holds what was there; if
    // the exchange fails, only the temporary entry is removed.
    if (Status exchanged = backend::exchangeEntries(dir, temp, mineSide.name()); !exchanged) {
        (void)dir.removeFile(temp);
        return refuse(item.path, exchanged.failure().code,
                      std::string("cannot be ") + what + ": " + exchanged.failure().message);
    }
    // What came out under temp must be the item as compared; otherwise it goes back.
    auto out = dir.details(temp);
    auto mineNow = mine.file.status();
    // The open mine handle must show no change since the comparison, and the entry that came out
    // must be that same file with the same size and time; a write or a swap in between fails this
    // test.
    bool same = out && mineNow && sameStamp(*mineNow, mine.status) &&
                FileIdentity{out->device, out->inode} == mine.status.identity &&
                out->size == mine.status.size && out->lastWrite == mine.status.lastWrite;
    if (!same) {
        // A second exchange puts the entries back, after which discard removes the new one; if
        // even that exchange fails, the old file is left under temp and the message names it.
        if (!backend::exchangeEntries(dir, temp, mineSide.name()))
            return refused(std::errc::operation_not_permitted,
                           "changed while it was replaced; what was there is now " + dir.pathOf(temp));
        return discard(std::errc::operation_not_permitted, "is left alone: it changed while it was replaced");
    }
    // Windows keeps an open file's name until its last handle goes.
    mine.file = File();
    // From here on the item already is the new entry; a failed removal leaves the old file under
    // temp and says where it is.
    if (Status removed = dir.removeFile(temp); !removed)
        return refuse(item.path, removed.failure().code,
                      std::string("was ") + what + " but its old file stays as " + dir.pathOf(temp) + ": " +
                          removed.failure().message);
    (void)dir.flush();
    return {};
}

} // namespace

Status VerifiedItem::replaceWithLinkTo(const VerifiedItem& kept) {
    return replaceByEntry(
        *this, kept, "replaced by a hard link",
        [&](const File& keptFile, const File&, const std::string& temp) -> Status {
            // The link is made from the open kept handle together with kept's folder and name.
            if (Status linked = backend::linkEntry(keptFile, kept.folder_, kept.name_, folder_, temp);
                !linked)
                return linked;
            // The name linked must still be the file compared, not one swapped in since.
            auto now = folder_.details(temp);
            // The link is compared with kept's recorded identity; on a mismatch it is removed, and
            // the failure carries the item's path.
            if (!now || !(FileIdentity{now->device, now->inode} == kept.item_->identity)) {
                (void)folder_.removeFile(temp);
                return Failure{std::make_error_code(std::errc::operation_not_permitted),
                               kept.item_->path + " was replaced by another file", item_->path};
            }
            return {};
        });
}

Status VerifiedItem::replaceWithCloneOf(const VerifiedItem& kept) {
    return replaceByEntry(*this, kept, "replaced by a clone",
                          [&](const File& keptFile, const File& mine, const std::string& temp) {
                              // The clone takes its permissions, owner and times from mine, the
                              // open file it replaces.
                              return backend::cloneEntry(keptFile, mine, folder_, temp);
                          });
}

Result<Directory> openFolderChain(const Directory& base, std::string_view relative, bool create) {
    std::vector<std::string> parts;
    // The path must have at least one component, so the returned current is always a folder opened
    // below base.
    if (!splitRelative(relative, parts))
        return Failure{std::make_error_code(std::errc::invalid_argument),
                       "\"" + std::string(relative) + "\" is not a folder below " + base.path()};
    auto baseId = base.identity();
    if (!baseId) return baseId.failure();
    backend::Mount baseMount = backend::mountOf(base);
    Directory current;
    const Directory* at = &base;
    for (const std::string& part : parts) {
        // A name taken by something else than a folder is reported by the open below.
        if (create)
            if (Status made = at->makeFolder(part, 0700, true);
                !made && made.failure().code != std::errc::file_exists)
                return made.failure();
        auto next = at->openFolder(part);
        if (!next) return next.failure();
        // Every step is checked against base's device and mount, not the previous folder's, so the
        // chain cannot leave base's file system at any depth.
        if (onOtherMount(*next, baseId->device, baseMount))
            return Failure{std::make_error_code(std::errc::device_or_resource_busy),
                           "The folder " + next->path() + " is another mounted file system."};
        current = std::move(*next);
        at = &current;
    }
    return current;
}

Status writeFileIn(const Directory& folder, std::string_view name, std::string_view data,
                   unsigned permissions) {
    std::string temp;
    // The temporary is made with the target permissions and set to them again after writing. The
    // rename replaces name, so a link there is swapped out, not written through.
    auto file = folder.createTemporary(".orv-write-", temp, permissions);
    if (!file) return file.failure();
    Status done = file->write(data);
    if (done) done = file->setPermissions(permissions);
    if (done) done = file->flush();
    if (done) done = file->close();
    if (done) done = folder.rename(temp, folder, name, true);
    // Any failing step closes the file again and deletes the temporary; name keeps what it held
    // before.
    if (!done) {
        (void)file->close();
        (void)folder.removeFile(temp);
        return done;
    }
    (void)folder.flush();
    return {};
}

Status writeNamedFile(const std::string& path, std::string_view data) {
    std::string item = withoutTrailingSeparator(path);
    std::string name = fileNamePart(item);
    if (name.empty() || name == "." || name == "..")
        return Failure{std::make_error_code(std::errc::invalid_argument), path + " does not name a file"};
    std::string folder =
        folderPart(item).empty() ? std::string(".") : withoutTrailingSeparator(folderPart(item));
    if (folder.empty()) folder = "/";
    // The folder is opened following links, so the file lands in the real folder the path leads
    // to, while the name itself is replaced even when it is a link.
    auto dir = Directory::open(folder, true);
    if (!dir) return dir.failure();
    // Default permissions are taken first. An existing regular file gives its own, a link or a
    // missing name keeps the default, and anything else, such as a folder, is refused with
    // file_exists.
    unsigned permissions = backend::permissionsFor(*dir, name, nullptr);
    if (auto old = dir->details(name); old && old->kind == FileKind::Regular) {
        permissions = backend::permissionsFor(*dir, name, &*old);
    } else if (old && old->kind != FileKind::Symlink) {
        return Failure{std::make_error_code(std::errc::file_exists), path + " exists and is not a file"};
    }
    return writeFileIn(*dir, name, data, permissions);
}

} // namespace platform
