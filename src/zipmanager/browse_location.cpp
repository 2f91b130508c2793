/*
 * Models where a browser stands (the computer, a folder, or a folder inside an archive) and lists
 * what is there. listComputer, listFolder and listArchiveFolder turn places, directory entries or
 * zip entries into BrowseItems, sorted the same way. enter and BrowseLocation::parent move between
 * locations, and entriesOf maps the items chosen in an archive view back to entry indices. An
 * archive location is an archive path plus an inner prefix that is empty at the root and otherwise
 * ends in '/'.
 */
#include "zipmanager/browse_location.h"

#include "platform/file_info.h"
#include "zipmanager/discovery.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <set>

namespace zipmanager {

namespace fs = std::filesystem;

namespace {

// Compares byte by byte after ASCII lowering, so "B" sorts with "b", between "a" and "c".
bool lessIgnoringCase(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
}

// A stored name that would climb out of its folder is never offered as a place.
bool climbsOut(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.front() == '\\') return true;
    // Each part between '/' or '\' is checked: "a/../b" climbs out, "a/..b" does not. The loop
    // ends once start passes the last part.
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos) end = name.size();
        if (name.compare(start, end - start, "..") == 0 && end - start == 2) return true;
        start = end + 1;
    }
    return false;
}

// Trailing separators are dropped before the parent is taken, so "/x/docs/" and "/x/docs" both
// give "/x", and "docs" gives an empty string. A path that is only a root has no relative part, so
// the loop leaves it alone.
std::string parentFolder(const std::string& path) {
    fs::path p(path);
    while (p.has_relative_path() && p.filename().empty())
        p = p.parent_path(); // "a/b/" -> "a/b"
    return p.parent_path().string();
}

} // namespace

std::string BrowseLocation::displayText() const {
    switch (kind) {
    case Kind::Computer:
        return "Computer";
    case Kind::Folder:
        return path;
    case Kind::Archive:
        return inner.empty() ? path : path + "/" + inner;
    }
    return {};
}

// A folder whose parent is empty, and "/" itself, go up to the computer. Inside an archive the
// search for '/' starts before inner's trailing one: "a/b/" goes to "a/", "a/" goes to the archive
// root, and the root goes to the folder holding the archive.
std::optional<BrowseLocation> BrowseLocation::parent() const {
    switch (kind) {
    case Kind::Computer:
        return std::nullopt;
    case Kind::Folder:
        if (path == "/" || parentFolder(path).empty()) return computer();
        return folder(parentFolder(path));
    case Kind::Archive: {
        if (inner.empty()) return folder(parentFolder(path));
        const std::size_t cut = inner.find_last_of('/', inner.size() - 2);
        return archive(path, cut == std::string::npos ? std::string() : inner.substr(0, cut + 1));
    }
    }
    return std::nullopt;
}

// Items for which isFolderLike() is true come first, then names in case-insensitive order; the
// stable sort keeps names that are equal in that order where they were.
void sortBrowseItems(std::vector<BrowseItem>& items) {
    std::stable_sort(items.begin(), items.end(), [](const BrowseItem& a, const BrowseItem& b) {
        if (a.isFolderLike() != b.isFolderLike()) return a.isFolderLike();
        return lessIgnoringCase(a.name, b.name);
    });
}

std::vector<BrowseItem> listComputer(const std::string& home, const std::vector<std::string>& volumes) {
    std::vector<BrowseItem> out;
    // Empty and repeated places are skipped, so a home that is "/" or is also a volume appears
    // only once, in the order root, home, volumes.
    auto add = [&](const std::string& place) {
        if (place.empty()) return;
        for (const BrowseItem& known : out)
            if (known.path == place) return;
        BrowseItem item;
        item.kind = BrowseItem::Kind::Place;
        item.name = place;
        item.path = place;
        item.attributes = platform::attr::Directory;
        out.push_back(std::move(item));
    };
    add("/");
    add(home);
    for (const std::string& v : volumes)
        add(v);
    return out;
}

platform::Result<std::vector<BrowseItem>> listFolder(const std::string& folder) {
    auto listed = platform::listDirectory(folder);
    if (!listed)
        return platform::Failure(listed.failure().code, folder + ": " + listed.failure().code.message(),
                                 folder);
    const std::vector<platform::DirEntry>& entries = *listed;
    std::vector<BrowseItem> out;
    out.reserve(entries.size());
    for (const platform::DirEntry& e : entries) {
        BrowseItem item;
        item.kind = e.details.kind == platform::FileKind::Directory ? BrowseItem::Kind::Folder
                                                                    : BrowseItem::Kind::File;
        item.name = e.name;
        item.path = (fs::path(folder) / e.name).string();
        // Size and the zip flag apply only to regular files; the modification time is kept as
        // whole seconds on lastWrite's clock.
        item.size = e.details.kind == platform::FileKind::Regular ? e.details.size : 0;
        item.modified =
            std::chrono::duration_cast<std::chrono::seconds>(e.details.lastWrite.time_since_epoch()).count();
        item.attributes = e.details.attributes;
        item.isZip = e.details.kind == platform::FileKind::Regular && isZipName(e.name);
        out.push_back(std::move(item));
    }
    sortBrowseItems(out);
    return out;
}

// Lists one level of an archive: entries directly under inner become files, and the first path
// part below inner becomes a folder, listed once. With inner "docs/", the entries "docs/a.txt",
// "docs/img/" and "docs/img/b.png" give a.txt and img. The entry equal to inner and names that
// climb out are skipped.
std::vector<BrowseItem> listArchiveFolder(const std::vector<zip::ZipEntry>& entries,
                                          const std::string& inner) {
    std::vector<BrowseItem> out;
    std::set<std::string> folders;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string& name = entries[i].FileName;
        if (name.size() <= inner.size() || name.compare(0, inner.size(), inner) != 0 || climbsOut(name))
            continue;
        const std::string rest = name.substr(inner.size());
        const std::size_t slash = rest.find('/');
        if (slash != std::string::npos) {
            const std::string folder = rest.substr(0, slash);
            if (!folder.empty() && folders.insert(folder).second) {
                BrowseItem item;
                item.kind = BrowseItem::Kind::Folder;
                item.name = folder;
                item.attributes = platform::attr::Directory;
                out.push_back(std::move(item));
            }
            continue;
        }
        BrowseItem item;
        item.kind = BrowseItem::Kind::File;
        item.name = rest;
        item.entryIndex = static_cast<int>(i);
        item.size = entries[i].UncompressedSize;
        item.dosTime = entries[i].DateTime;
        // Only the read-only bit of the entry's attributes is kept.
        item.attributes = entries[i].ExtFileAttrib & platform::attr::ReadOnly;
        out.push_back(std::move(item));
    }
    sortBrowseItems(out);
    return out;
}

// A file is entered only when it is a zip seen in a folder; a file inside an archive, or any other
// file, gives no location.
std::optional<BrowseLocation> enter(const BrowseLocation& at, const BrowseItem& item) {
    switch (item.kind) {
    case BrowseItem::Kind::Place:
        return BrowseLocation::folder(item.path);
    case BrowseItem::Kind::Folder:
        if (at.kind == BrowseLocation::Kind::Archive)
            return BrowseLocation::archive(at.path, at.inner + item.name + "/");
        return BrowseLocation::folder(item.path);
    case BrowseItem::Kind::File:
        if (at.kind == BrowseLocation::Kind::Folder && item.isZip) return BrowseLocation::archive(item.path);
        return std::nullopt;
    }
    return std::nullopt;
}

// Returns, sorted and without duplicates, the indices of the chosen files plus every entry under
// each chosen folder, skipping names that climb out; outside an archive it returns nothing.
std::vector<int> entriesOf(const std::vector<zip::ZipEntry>& entries, const BrowseLocation& at,
                           const std::vector<BrowseItem>& items) {
    std::set<int> out;
    if (at.kind != BrowseLocation::Kind::Archive) return {};
    for (const BrowseItem& item : items) {
        if (item.entryIndex >= 0) out.insert(item.entryIndex);
        if (item.kind != BrowseItem::Kind::Folder) continue;
        const std::string prefix = at.inner + item.name + "/";
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (entries[i].FileName.compare(0, prefix.size(), prefix) == 0 && !climbsOut(entries[i].FileName))
                out.insert(static_cast<int>(i));
    }
    return {out.begin(), out.end()};
}

} // namespace zipmanager
