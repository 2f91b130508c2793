/*
 * Moves items into the desktop trash, either by path (trashItem) or by an open folder and entry
 * name (trashAt). Both resolve the item's real folder and device and hand a Mover to trashByMover,
 * which tries the home trash for items on the home device and otherwise the volume's shared and
 * then its own trash. A prepare step creates and checks files/ and info/ for each trash tried.
 * placeInTrash then reserves a name by creating info/NAME.trashinfo exclusively before the Mover
 * renames the item to files/NAME. A failed write or move removes that info file again. Failures
 * end as a Status holding the last error and the reasons gathered from each trash tried.
 */
#include "platform/posix/trash.h"

#include "platform/posix/tree_ops.h"

#include "platform/known_folders.h"
#include "platform/paths.h"
#include "platform/time_convert.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <random>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::trash {

namespace {

// This is the byte limit of one file-name component, which trashName keeps candidate plus
// ".trashinfo" within.
constexpr std::size_t kNameMax = 255;
constexpr std::string_view kInfoSuffix = ".trashinfo";

std::error_code lastError() {
    return {errno, std::generic_category()};
}

// Builds a Failure for path whose message is what, then ": ", then the error's own text.
Failure failed(const std::string& path, std::error_code error, const std::string& what) {
    return {error, what + ": " + error.message(), path};
}

// An empty folder part becomes "/", so callers always get a folder they can stat or create.
std::string parentOf(const std::string& path) {
    std::string folder = withoutTrailingSeparator(folderPart(path));
    return folder.empty() ? std::string("/") : folder;
}

// Why one trash folder could not take an item.
struct Problem {
    std::error_code error;
    std::string why;

    // Records the error and text and returns false, so a prepare step can fail with a single
    // return problem.set(...).
    bool set(std::error_code e, std::string text) {
        error = e;
        why = std::move(text);
        return false;
    }
};

// Makes a folder with mode 0700 unless it is there, then checks it is a real
// folder (a symlink is accepted only when followLink) owned by uid when checkOwner.
bool ensureTrashFolder(const std::string& path, bool followLink, bool checkOwner, unsigned uid,
                       Problem& problem) {
    // An existing entry is not an error here; the stat below decides whether what exists will do.
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return problem.set(lastError(), path + " cannot be created: " + lastError().message());
    struct stat st {};
    // With lstat, a symlink fails the S_ISDIR test, so a link is refused unless followLink is set.
    int r = followLink ? stat(path.c_str(), &st) : lstat(path.c_str(), &st);
    if (r != 0 || !S_ISDIR(st.st_mode))
        return problem.set(std::make_error_code(std::errc::not_a_directory), path + " is not a folder");
    if (checkOwner && st.st_uid != uid)
        return problem.set(std::make_error_code(std::errc::permission_denied),
                           path + " belongs to another user");
    return true;
}

// files/ and info/ get no owner test. Only the trash folder holding them is checked for ownership,
// in the volume cases.
bool ensureFilesAndInfo(const std::string& trashDir, bool followLinks, unsigned uid, Problem& problem) {
    return ensureTrashFolder(trashDir + "/files", followLinks, false, uid, problem) &&
           ensureTrashFolder(trashDir + "/info", followLinks, false, uid, problem);
}

// mkdir makes one level only, so the home trash's parents are created first. Their error is
// ignored and shows up as the mkdir failure below.
bool prepareHomeTrash(const std::string& trashDir, unsigned uid, Problem& problem) {
    // A relative or empty path is refused, so nothing is ever created relative to the current
    // directory.
    if (trashDir.empty() || trashDir.front() != '/')
        return problem.set(std::make_error_code(std::errc::no_such_file_or_directory),
                           "there is no home trash (no home folder)");
    std::error_code ec;
    std::filesystem::create_directories(parentOf(trashDir), ec);
    // The user may have linked the home trash elsewhere on purpose.
    return ensureTrashFolder(trashDir, true, false, uid, problem) &&
           ensureFilesAndInfo(trashDir, true, uid, problem);
}

// $topdir/.Trash/$uid, usable only below an administrator-made sticky .Trash.
bool prepareSharedVolumeTrash(const std::string& topDir, unsigned uid, std::string& trashDir,
                              Problem& problem) {
    std::string shared = joinPath(topDir, ".Trash");
    struct stat st {};
    // lstat refuses a symlinked .Trash. The sticky bit is required because it stops other users
    // from removing or renaming the per-user folder inside it.
    if (lstat(shared.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || !(st.st_mode & S_ISVTX))
        return problem.set(std::make_error_code(std::errc::no_such_file_or_directory),
                           shared + " is not a sticky folder");
    trashDir = shared + "/" + std::to_string(uid);
    // The per-user folder must be a real folder, not a link, and must be owned by uid.
    return ensureTrashFolder(trashDir, false, true, uid, problem) &&
           ensureFilesAndInfo(trashDir, false, uid, problem);
}

bool prepareOwnVolumeTrash(const std::string& topDir, unsigned uid, std::string& trashDir, Problem& problem) {
    trashDir = joinPath(topDir, ".Trash-" + std::to_string(uid));
    return ensureTrashFolder(trashDir, false, true, uid, problem) &&
           ensureFilesAndInfo(trashDir, false, uid, problem);
}

// Formats the local time as zero-padded year-month-dayThour:minute:second with no zone, e.g. month
// 3 and hour 9 give "-03-" and "T09:".
std::string deletionDate() {
    LocalTime t = toLocalTime(std::chrono::system_clock::now());
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                  t.minute, t.second);
    return text.data();
}

// Loops over short writes and retries on EINTR. A failed write returns false with errno as write
// left it, and so does a zero-byte write.
bool writeInfo(int fd, const std::string& text) {
    std::string_view rest = text;
    while (!rest.empty()) {
        ssize_t n = write(fd, rest.data(), rest.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Attempt 1 adds nothing, attempts 2 to 16 add ".2" to ".16", and later attempts add "." plus
// eight hex digits of a random 32-bit value. For example, attempt 5 gives ".5".
std::string suffixFor(unsigned attempt, std::mt19937& random) {
    if (attempt == 1) return "";
    // Counting up keeps names readable; a random suffix keeps a crowded trash from
    // making each delete try thousands of names.
    if (attempt <= 16) return "." + std::to_string(attempt);
    std::array<char, 16> hex{};
    std::snprintf(hex.data(), hex.size(), ".%08x", static_cast<unsigned>(random()));
    return hex.data();
}

// Writes the info file (first, exclusively: it reserves the name) and then moves
// the item beside it.
// move renames the item to the given path without replacing anything (0, or -1 with errno).
using Mover = std::function<int(const std::string& target)>;

// The info text is built once, with the stored path percent-encoded, and is reused for every name
// tried. Each name is reserved by its info file before the item moves, so a name is never taken
// without its record.
bool placeInTrash(const Mover& move, const std::string& name, const std::string& trashDir,
                  const std::string& storedPath, Trashed* trashed, Problem& problem) {
    std::string info =
        "[Trash Info]\nPath=" + encodePath(storedPath) + "\nDeletionDate=" + deletionDate() + "\n";
    // The random engine is seeded anew on each call from random_device; it is used only from
    // attempt 17 on.
    std::mt19937 random(std::random_device{}());
    for (unsigned attempt = 1; attempt <= 1000; ++attempt) {
        std::string candidate = trashName(name, suffixFor(attempt, random));
        std::string infoPath = trashDir + "/info/" + candidate + std::string(kInfoSuffix);
        // O_EXCL makes creating the file the reservation: of two processes racing for one name,
        // only one gets it, and an existing entry of any kind, even a symlink, makes the call
        // fail. Mode 0600 keeps the record private.
        int fd = open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0)
            return problem.set(lastError(),
                               "the info file cannot be made in " + trashDir + ": " + lastError().message());
        bool written = writeInfo(fd, info);
        // errno is captured before close can overwrite it.
        std::error_code error = lastError();
        // A close error counts only when the writes succeeded, so the first error is the one
        // reported.
        if (close(fd) != 0 && written) {
            written = false;
            error = lastError();
        }
        if (!written) {
            // Removes the partial info file so no record is left naming an item that never
            // arrived.
            unlink(infoPath.c_str());
            return problem.set(error,
                               "the info file cannot be written in " + trashDir + ": " + error.message());
        }
        // The item takes the same candidate name, which pairs files/candidate with
        // info/candidate.trashinfo.
        if (move(trashDir + "/files/" + candidate) == 0) {
            if (trashed) *trashed = {trashDir, candidate};
            return true;
        }
        // errno is read before unlink can change it.
        error = lastError();
        unlink(infoPath.c_str());
        if (error == std::errc::file_exists)
            continue; // an entry without its info file: leave it, take another name
        // Any error other than EEXIST stops this trash at once; trying other names could not help.
        return problem.set(error, "it cannot be moved into " + trashDir + ": " + error.message());
    }
    // Reached after 1000 names: the bare name, 15 counted suffixes and 984 random ones.
    return problem.set(std::make_error_code(std::errc::file_exists), "no free name is left in " + trashDir);
}

} // namespace

// Each byte outside a-z, A-Z, 0-9 and "/-_.~" becomes "%" and two uppercase hex digits. For
// example, a space (0x20) gives "%20". Multibyte UTF-8 is encoded byte by byte, so byte 0xC3 gives
// "%C3".
std::string encodePath(std::string_view raw) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(raw.size());
    for (char c : raw) {
        auto b = static_cast<unsigned char>(c);
        bool keep = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '/' ||
                    b == '-' || b == '_' || b == '.' || b == '~';
        if (keep) {
            out += c;
        } else {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 15];
        }
    }
    return out;
}

std::string trashName(std::string_view name, std::string_view suffix) {
    // room is 255 minus 10 for ".trashinfo" minus the suffix length. For example, it is 245 with
    // no suffix, 243 for ".2" and 236 for a nine-byte random suffix. The largest suffix is nine
    // bytes, so this cannot underflow.
    std::size_t room = kNameMax - kInfoSuffix.size() - suffix.size();
    if (name.size() > room) {
        std::size_t cut = room;
        // Do not split a UTF-8 character.
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name = name.substr(0, cut > 0 ? cut : room);
    }
    return std::string(name) + std::string(suffix);
}

// Climbs parent by parent while each parent stays on the folder's st_dev. It stops at "/" or at
// the first parent on another device or that cannot be stat'ed. A folder that cannot itself be
// stat'ed is returned unchanged.
std::string mountTopDir(const std::string& realFolder) {
    struct stat st {};
    if (stat(realFolder.c_str(), &st) != 0) return realFolder;
    std::string current = withoutTrailingSeparator(realFolder);
    while (current != "/") {
        std::string parent = parentOf(current);
        struct stat up {};
        if (stat(parent.c_str(), &up) != 0 || up.st_dev != st.st_dev) break;
        current = parent;
    }
    return current;
}

// Without an absolute LocalAppData folder, homeTrash stays empty and homeDeviceKnown stays false.
// In that case trashByMover never tries the home trash.
Places defaultPlaces() {
    Places places;
    places.uid = getuid();
    places.topDirOf = mountTopDir;
    std::filesystem::path data = knownFolder(KnownFolder::LocalAppData);
    if (data.empty() || !data.is_absolute()) return places;
    places.homeTrash = (data / "Trash").string();
    // The home trash may not exist yet: its nearest existing folder tells the volume.
    std::string probe = places.homeTrash + "/files";
    struct stat st {};
    // Walks up until some path exists or "/" is reached. The stat after the loop repeats the last
    // one, so a failing "/" leaves the device unknown.
    while (stat(probe.c_str(), &st) != 0 && probe != "/")
        probe = parentOf(probe);
    if (stat(probe.c_str(), &st) == 0) {
        places.homeDevice = st.st_dev;
        places.homeDeviceKnown = true;
    }
    return places;
}

namespace {

// Puts the item into the home trash when it is on the home volume, else into its
// own volume's trash. realParent is its folder's real path, device the item's own.
Status trashByMover(const Mover& move, const std::string& shown, const std::string& name,
                    const std::string& realParent, std::uint64_t device, const Places& places,
                    Trashed* trashed) {
    // realParent is already resolved, so original is the absolute path written to the home trash's
    // Path= line.
    std::string original = joinPath(realParent, name);
    std::string reasons;
    Problem problem;
    auto note = [&] { reasons += (reasons.empty() ? "" : "; ") + problem.why; };
    // The home trash is used only when the item's own device matches; a symlink is compared by its
    // own device.
    if (places.homeDeviceKnown && device == places.homeDevice) {
        if (prepareHomeTrash(places.homeTrash, places.uid, problem) &&
            placeInTrash(move, name, places.homeTrash, original, trashed, problem))
            return {};
        // A bind mount of the same file system still refuses a rename: try the volume's trash.
        if (problem.error != std::errc::cross_device_link)
            return Failure{problem.error, "cannot be moved to the trash: " + problem.why, shown};
        note();
    }
    // topDirOf, when set, replaces the real mount lookup, for example in tests.
    std::string top = places.topDirOf ? places.topDirOf(realParent) : mountTopDir(realParent);
    std::string stored = original;
    // The Path= line in a volume trash is relative to the top folder. For example, top "/mnt/usb"
    // and original "/mnt/usb/a/b" give "a/b", and top "/" turns "/x/y" into "x/y". An original
    // outside top stays absolute.
    if (top == "/")
        stored = original.substr(1);
    else if (original.size() > top.size() && original.compare(0, top.size() + 1, top + "/") == 0)
        stored = original.substr(top.size() + 1);
    using Prepare = bool (*)(const std::string&, unsigned, std::string&, Problem&);
    // The shared $topdir/.Trash/$uid is tried first, then $topdir/.Trash-$uid. Each failure's
    // reason is appended, and the returned error is the last one.
    for (Prepare prepare : {Prepare(prepareSharedVolumeTrash), Prepare(prepareOwnVolumeTrash)}) {
        std::string trashDir;
        if (prepare(top, places.uid, trashDir, problem) &&
            placeInTrash(move, name, trashDir, stored, trashed, problem))
            return {};
        note();
    }
    return Failure{problem.error, "no trash can take it: " + reasons, shown};
}

} // namespace

// Trailing separators are stripped first, so "dir/" trashes dir. Empty names, ".", ".." and the
// root are refused.
Status trashItem(const std::string& path, const Places& places, Trashed* trashed) {
    std::string item = withoutTrailingSeparator(path);
    std::string name = fileNamePart(item);
    if (name.empty() || name == "." || name == ".." || item == "/") {
        return Failure{std::make_error_code(std::errc::invalid_argument), "this path cannot go to the trash",
                       path};
    }
    struct stat st {};
    // lstat is used so a symlink is trashed as itself, and st_dev is the link's own device.
    if (lstat(item.c_str(), &st) != 0) return failed(path, lastError(), "cannot be moved to the trash");
    // A bare name has no folder part and resolves against the current directory. realpath resolves
    // links in the folder only, never in the item's own name.
    std::string parent = folderPart(item).empty() ? std::string(".") : parentOf(item);
    char* resolved = realpath(parent.c_str(), nullptr);
    if (!resolved) return failed(path, lastError(), "its folder cannot be resolved");
    std::string realParent = resolved;
    std::free(resolved);
    // The lambda captures item by reference, which is valid because trashByMover runs and returns
    // within this call.
    Mover move = [&](const std::string& target) { return posix::renameNoReplace(item, target); };
    return trashByMover(move, path, name, realParent, st.st_dev, places, trashed);
}

// Checks the folder's permissions up front so a refusal names the real cause. The folder's path is
// then read from /proc, and the move stays relative to parentFd so that path is not resolved
// again.
Status trashAt(int parentFd, const std::string& name, const std::string& shown, const Places& places,
               Trashed* trashed) {
    struct stat st {};
    if (fstatat(parentFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return failed(shown, lastError(), "cannot be moved to the trash");
    struct stat folder {};
    if (fstat(parentFd, &folder) != 0) return failed(shown, lastError(), "its folder cannot be read");
    // Say why the folder keeps it, rather than blaming the trash.
    if (faccessat(parentFd, ".", W_OK | X_OK, AT_EACCESS) != 0)
        return failed(shown, lastError(),
                      "cannot be moved to the trash: its folder does not let you remove it");
    uid_t me = geteuid();
    // In a sticky folder, only root, the item's owner or the folder's owner may remove an entry.
    // This mirrors that rule before any trash work starts.
    if ((folder.st_mode & S_ISVTX) && me != 0 && st.st_uid != me && folder.st_uid != me)
        return failed(shown, std::make_error_code(std::errc::operation_not_permitted),
                      "cannot be moved to the trash: it belongs to another user in a shared folder");
    std::string link = "/proc/self/fd/" + std::to_string(parentFd);
    std::string realParent(PATH_MAX, '\0');
    // readlink does not terminate its result. A length equal to the buffer may be truncated, and a
    // target not starting with "/" is no folder path, so both are refused.
    ssize_t n = readlink(link.c_str(), realParent.data(), realParent.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= realParent.size() || realParent[0] != '/')
        return failed(shown, n < 0 ? lastError() : std::make_error_code(std::errc::no_such_file_or_directory),
                      "its folder cannot be resolved");
    realParent.resize(static_cast<std::size_t>(n));
    Mover move = [&](const std::string& target) {
        // renameat2 moves relative to parentFd, so the item is found through the open folder
        // rather than a path.
        int rc = renameat2(parentFd, name.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
        if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
            // Where RENAME_NOREPLACE is unsupported, linkat keeps the no-replace rule because it
            // fails with EEXIST on an existing target. The old name is removed only once the new
            // one exists.
            rc = linkat(parentFd, name.c_str(), AT_FDCWD, target.c_str(), 0);
            if (rc == 0) unlinkat(parentFd, name.c_str(), 0);
        }
        return rc;
    };
    return trashByMover(move, shown, name, realParent, st.st_dev, places, trashed);
}

} // namespace platform::trash
