#pragma once
// Where the Zip file Manager's browse view stands and what it lists there: the
// computer (the root folder, the home folder and mounted volumes), a real
// folder, or a folder inside an archive. The archive and the folder inside it
// are kept apart, so a real folder called "x.zip" is never taken for an archive
// and an archive is never found by looking for ".zip/" in a path.
#include "components/zip/zip_master.h"
#include "platform/failure.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zipmanager {

struct BrowseLocation {
    enum class Kind : std::uint8_t {
        Computer, // the places to start from
        Folder,   // a real folder: path
        Archive,  // a folder inside the archive file path: inner
    };
    Kind kind = Kind::Computer;
    std::string path;  // Folder: the folder; Archive: the archive file
    std::string inner; // Archive: "" at its top, else the stored folder name ending in '/'

    static BrowseLocation computer() { return {}; }
    static BrowseLocation folder(std::string p) { return {Kind::Folder, std::move(p), {}}; }
    static BrowseLocation archive(std::string file, std::string in = {}) {
        return {Kind::Archive, std::move(file), std::move(in)};
    }
    // What the path box shows ("Computer", "/home/me", "/home/me/a.zip/docs/").
    std::string displayText() const;
    // One level up; nullopt at the computer.
    std::optional<BrowseLocation> parent() const;
    bool operator==(const BrowseLocation&) const = default;
};

struct BrowseItem {
    enum class Kind : std::uint8_t {
        Place,  // a starting place of the computer: path
        Folder, // a real folder (path) or a folder inside the archive (name)
        File,   // a real file (path) or an entry (entryIndex)
    };
    Kind kind = Kind::File;
    std::string name;             // as shown
    std::string path;             // the full path of a real item
    int entryIndex = -1;          // the archive entry of a file inside an archive (-1 otherwise)
    std::uint64_t size = 0;       // bytes of a file
    std::uint32_t dosTime = 0;    // entries: DOS date-time
    std::int64_t modified = 0;    // real items: seconds since 1970 (0 unknown)
    std::uint32_t attributes = 0; // platform::attr bits of real items; ReadOnly for read-only entries
    bool isZip = false;           // a real file whose name ends in ".zip" in any case: it can be entered

    bool isFolderLike() const { return kind != Kind::File; }
};

// Folders first, then by name ignoring case.
void sortBrowseItems(std::vector<BrowseItem>& items);

// The places to start from: "/", the home folder and mounted volumes, each once.
std::vector<BrowseItem> listComputer(const std::string& home, const std::vector<std::string>& volumes);
// A real folder's items (symlinks shown as files, never followed); a failure naming the folder when
// unreadable.
platform::Result<std::vector<BrowseItem>> listFolder(const std::string& folder);
// The items directly inside the stored folder `inner` of an archive. Folders that
// only appear in deeper names are listed too; names that climb out ("..",
// absolute) are not shown.
std::vector<BrowseItem> listArchiveFolder(const std::vector<zip::ZipEntry>& entries,
                                          const std::string& inner);
// Where entering an item leads (nullopt for a plain file, which is not a place).
std::optional<BrowseLocation> enter(const BrowseLocation& at, const BrowseItem& item);
// The entry indexes an extraction of these items of an archive folder takes:
// a file's own entry, every entry below a folder.
std::vector<int> entriesOf(const std::vector<zip::ZipEntry>& entries, const BrowseLocation& at,
                           const std::vector<BrowseItem>& items);

} // namespace zipmanager
