#pragma once
// The shell's file operations: deleting to the Recycle Bin (here the desktop
// trash, restorable by any file manager) or for good, moving, creating folders
// and clearing the read-only bit. Nothing here shows anything; the confirmation,
// progress and error-dialog flags travel along for the windows that call it.
#include "platform/failure.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// How a delete runs. The names follow the shell's FOF_ flags.
struct DeleteFlags {
    bool allowUndo = false; // FOF_ALLOWUNDO: to the Recycle Bin instead of for good
    bool filesOnly = false; // FOF_FILESONLY: a wildcard item takes the folder's files, not its subfolders
    bool noConfirmation = false; // FOF_NOCONFIRMATION: for the window; no question is ever asked here
    bool silent = false;         // FOF_SILENT: for the window; no progress is shown
    bool noErrorUi = false;      // FOF_NOERRORUI: for the window; failures are only returned
    bool simpleProgress = false; // FOF_SIMPLEPROGRESS: for the window; progress without file names
    bool noConfirmMkdir = false; // FOF_NOCONFIRMMKDIR: for the window
    // A last path component "*.*" (or "*") stands for every entry of its folder.
    // Off unless asked for: "*.*" is a valid file name on Linux, and a list of
    // real files must never widen into a whole folder.
    bool expandWildcards = false;
};

// The fixed flag sets of the duplicate commands and of the empty-folder window.
namespace deleteFlags {
// To the Recycle Bin, no question, simple progress.
inline constexpr DeleteFlags Recycle{
    .allowUndo = true, .filesOnly = true, .noConfirmation = true, .simpleProgress = true};
// For good, no question, no progress.
inline constexpr DeleteFlags Permanent{
    .filesOnly = true, .noConfirmation = true, .silent = true, .simpleProgress = true};
// For good after a rescue backup, no question, simple progress, no error dialogs.
inline constexpr DeleteFlags Rescued{
    .filesOnly = true, .noConfirmation = true, .noErrorUi = true, .simpleProgress = true};
// Emptied folders to the Recycle Bin: used with "folder/*.*", then with the folder.
inline constexpr DeleteFlags EmptyFolderRecycle{.allowUndo = true,
                                                .noConfirmation = true,
                                                .silent = true,
                                                .noErrorUi = true,
                                                .noConfirmMkdir = true,
                                                .expandWildcards = true};
} // namespace deleteFlags

// What a file operation did.
struct FileOpResult {
    bool succeeded = false;        // every item was handled and nothing was aborted
    bool aborted = false;          // the progress callback asked to stop
    std::size_t itemCount = 0;     // items after wildcards were expanded
    std::size_t handledCount = 0;  // items deleted (or trashed) completely
    std::vector<Failure> failures; // one per item that failed, in order; path names the item
                                   // or the entry inside a folder that could not go
};

// Called before each item with its index among count items. Answer false to
// stop: the items not yet started stay where they are. A window lets its events
// run here.
using FileOpProgress = std::function<bool(std::size_t index, std::size_t count, const std::string& path)>;

// The shell's delete over a list of paths (files or folders; folders go whole).
// An empty list fails. A vanished or failing item is listed in failures and the
// others are still done.
FileOpResult shellDelete(const std::vector<std::string>& paths, const DeleteFlags& flags,
                         const FileOpProgress& progress = {});

// Per-item work below fails with the item's path (or the entry inside a folder
// that could not go) in Failure::path, and what was tried and why it did not
// work in Failure::message.

// Moves one file, folder or symlink (the link itself) into the trash of its
// volume. On a failure the item is where it was: there is no fallback to deleting.
Status moveToTrash(const std::string& path);

// Deletes one file, or a folder with everything in it, for good. Symlinks are
// removed, never followed; no mounted folder (bind mounts too) is entered. The
// root folder, the home folder and the data root, and folders holding them, are
// refused.
// Read-only entries are deleted too. On a failure, what could not be removed is
// still there and the failure names the first entry that stayed.
Status deletePermanently(const std::string& path);

// Deletes everything inside a folder for good, as deletePermanently does, and
// keeps the folder. A symlink in place of the folder is never followed: it
// fails and nothing is deleted. left (when given) counts the entries that stayed.
Status emptyFolder(const std::string& path, std::size_t* left = nullptr);

// Moves (renames) a file or folder to a new path that must not exist yet.
// Across file systems it copies (keeping times and permissions) and then deletes
// the source; a failed copy is removed again and the source stays untouched.
Status moveItem(const std::string& from, const std::string& to);

// Creates the folder and every missing parent. Success when it exists afterwards.
Status createFolderTree(const std::string& path);

// Clears the read-only attribute (makes the entry writable by its owner).
// A symlink is left as it is.
Status setNormalAttributes(const std::string& path);

} // namespace platform
