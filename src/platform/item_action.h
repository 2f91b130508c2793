#pragma once
// The one way the suite removes or changes a user's file. A scan records what it
// showed (ItemIdentity); the action opens the item's folder again from the scan's
// root one component at a time without following links, refuses a link, another
// mount or an item that is no longer the one recorded, and then acts relative to
// that verified folder handle. A folder swapped for a link, a bind mount, or a
// file replaced between scan and action is refused with a reason, never acted on.
#include "platform/file.h"
#include "platform/file_ops.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

// The folder a scan started from, as it was when the scan opened it.
struct ScanRoot {
    std::string path;        // as the scan was given it
    FileIdentity identity;   // the folder itself (a root given as a link: its target)
    std::uint64_t mount = 0; // mount id of the root folder (0: unknown)
    bool stayOnMount = true; // components below it must be on the root's mount
};

// Opens root and records it. followLink=false refuses a root that is a symbolic
// link (a category folder: a link there is never entered); true follows it, as a
// folder the user picked himself.
Result<ScanRoot> recordRoot(const std::string& path, bool followLink);

// How strictly an item must still match its record.
enum class Match {
    Unchanged, // device, inode, kind, and for files also size and modification time
    SameFile,  // device, inode and kind: contents may have changed (a settings file, a folder)
};

// What a scan showed of one item.
struct ItemIdentity {
    std::string path;                     // exact bytes as listed (for messages and for rows to find it)
    std::shared_ptr<const ScanRoot> root; // where it was found
    std::string relative;                 // path below root ("a/b/x.txt"); never empty, no "." or ".."
    FileIdentity identity;
    FileKind kind = FileKind::Unknown;
    std::uint64_t size = 0;
    FileTime lastWrite{};
};

// Records an item found below root from the details a walk listed (links not followed).
// False when path does not lie below root.path.
bool recordItem(const std::shared_ptr<const ScanRoot>& root, const std::string& path,
                const FileDetails& details, ItemIdentity& out);

// Records an item as it is now (its details read without following a final link).
Result<ItemIdentity> recordItem(const std::shared_ptr<const ScanRoot>& root, const std::string& path);

// Records an item a person named directly (added by hand, loaded from a list): its
// folder is resolved now and becomes the root; the item itself is never followed.
Result<ItemIdentity> recordNamedItem(const std::string& path);
// The same, with the item as it was listed earlier (asListed): an item changed
// since then is refused by the action.
Result<ItemIdentity> recordNamedItem(const std::string& path, const FileDetails& asListed);

// An item whose folder chain was opened and checked, and which still is the item
// recorded. Every action works through the held folder handle, by name. Every
// failure carries the item's path exactly as recorded and the real reason.
class VerifiedItem {
public:
    // Opens and checks; a failure names the item and the real reason.
    static Result<VerifiedItem> open(const ItemIdentity& item, Match match = Match::Unchanged);

    const Directory& folder() const { return folder_; }
    const std::string& name() const { return name_; }
    const ItemIdentity& item() const { return *item_; }

    // Into the trash of the item's own volume (restorable by any file manager).
    Status trash();
    // Deletes a file or link for good; a folder only when it is empty.
    Status remove();
    // Deletes a folder and everything in it on the same mount for good (mounted
    // folders and links inside are left alone, as deletePermanently does).
    Status removeTree();
    // Renames the item inside its folder; replace=false fails when newName exists.
    Status rename(std::string_view newName, bool replace);
    // Moves the item into an open folder under newName (which must not exist);
    // across file systems a file is copied and flushed, then removed here.
    Status moveInto(const Directory& target, std::string_view newName);
    // Opens the item (a regular file) for reading and writing; the open handle is
    // checked to be the recorded file.
    Result<File> openForWriting();
    // Replaces the item with a new regular file holding data (temporary beside it,
    // flushed, renamed over it): a link is replaced, never written through.
    Status replaceWith(std::string_view data, unsigned permissions);
    // Both replace the item (a regular file) by the contents of kept, another regular
    // file on the same file system, and refuse unless both are still as recorded and
    // hold the same bytes now (compared here, through open handles). The new entry is
    // made under a temporary name beside the item and exchanged with it atomically;
    // when what comes out is not the recorded item, unchanged, it is put back.
    // A hard link: the name then shares kept's file, with kept's permissions and times.
    Status replaceWithLinkTo(const VerifiedItem& kept);
    // A copy-on-write clone of kept, given the item's permissions, owner (when allowed)
    // and times. Refused with operation_not_supported where the file system cannot clone.
    Status replaceWithCloneOf(const VerifiedItem& kept);

private:
    VerifiedItem() = default;
    Directory folder_;
    std::string name_;
    const ItemIdentity* item_ = nullptr;
    std::uint64_t folderMount_ = 0;
};

// Whether the file system of folder makes copy-on-write clones: tried on two unnamed
// temporary files there (nothing is left behind); false where that cannot be tried.
bool canCloneIn(const Directory& folder);

// Bytes free for an unprivileged user on the file system of folder, once what it
// holds in memory is written (before that, space just taken or freed may not show).
Result<std::uint64_t> freeSpaceIn(const Directory& folder);

// Opens (and with create, makes, mode 0700 for new ones) the folders of relative
// below an open folder, one component at a time without following links and
// without leaving base's mount. For writing into a place that must not be redirected.
Result<Directory> openFolderChain(const Directory& base, std::string_view relative, bool create);

// Writes data as name inside folder atomically (temporary, flush, rename over):
// an existing link at name is replaced by the file, never written through.
Status writeFileIn(const Directory& folder, std::string_view name, std::string_view data,
                   unsigned permissions);

// Writes a file a person named (an export, a report) atomically in its real folder:
// a link at that name is replaced by the new file, never written through, and an
// existing file's permissions are kept (0644 for a new one, less the umask).
Status writeNamedFile(const std::string& path, std::string_view data);

} // namespace platform
