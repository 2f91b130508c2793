/*
 * Finds the *.zip files below a folder with the platform walker and reports each step to an
 * optional observer. It then opens every found archive with a private ZipMaster to fill in its
 * size and entry count. The search collects records, a stable sort groups them by folder, and a
 * second pass reads them. Cancellation is polled in both passes, with different effects.
 */
#include "zipmanager/discovery.h"

#include "components/zip/zip_master.h"
#include "platform/walker.h"

#include <algorithm>
#include <cctype>

namespace zipmanager {

// Each character of the name is lowercased and compared with ".zip", so "A.ZIP" matches. The name
// must be longer than the extension, so ".zip" alone does not.
bool isZipName(std::string_view name) {
    constexpr std::string_view ext = ".zip";
    if (name.size() <= ext.size()) return false;
    return std::equal(ext.begin(), ext.end(), name.end() - ext.size(),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(b)) == a; });
}

CatalogueScan ScanForArchives(const std::string& folder, bool allSubfolders,
                              CatalogueScanObserver* observer) {
    // A null observer is replaced by a base-class one whose methods do nothing and never cancel.
    CatalogueScanObserver none;
    CatalogueScanObserver& obs = observer ? *observer : none;
    CatalogueScan scan;

    platform::WalkOptions options;
    options.details = false;
    options.sorted = false; // the found archives are sorted below
    options.maxDepth = allSubfolders ? -1 : 1;
    obs.folderEntered(folder);
    platform::Failure rootError;
    auto result = platform::walk(
        folder, options,
        [&](const platform::WalkEntry& e) {
            if (obs.cancelled()) {
                scan.stopped = true;
                return platform::WalkAction::Stop;
            }
            // An error visit only counts an unreadable folder, and the walk goes on past it.
            if (e.visit == platform::WalkVisit::Error) {
                ++scan.unreadableFolders;
            } else if (e.kind == platform::FileKind::Directory) {
                obs.folderEntered(*e.path);
            } else if (e.kind == platform::FileKind::Regular && isZipName(e.name())) {
                scan.records.push_back({*e.path, {}, {}});
                obs.archiveFound(*e.path);
            }
            return platform::WalkAction::Continue;
        },
        &rootError);
    // Only a failure at the root fails the scan. It returns before sorting or reading, with an
    // error that names the folder.
    if (result == platform::WalkResult::RootError) {
        scan.status = platform::Failure(rootError.code,
                                        "Cannot search " + folder + ": " + rootError.code.message(), folder);
        return scan;
    }

    // Folders come before their contents, so sort to keep each folder's archives together.
    std::stable_sort(scan.records.begin(), scan.records.end(),
                     [](const ArchiveRecord& a, const ArchiveRecord& b) {
                         std::string fa = folderOf(a.Name), fb = folderOf(b.Name);
                         return fa != fb ? fa < fb : a.Name < b.Name;
                     });
    zip::ZipMaster reader;
    reader.unattended = true;
    const std::size_t total = scan.records.size();
    // A stop during the search still reads what it found; only a stop during the reading cuts the list.
    const bool searchStopped = scan.stopped;
    for (std::size_t i = 0; i < total; ++i) {
        // Cancellation is polled here only when the search ran to its end. The list is then cut to
        // the i archives already tried, so every kept record has been read.
        if (!searchStopped && obs.cancelled()) {
            scan.stopped = true;
            scan.records.resize(i);
            break;
        }
        ArchiveRecord& r = scan.records[i];
        // A true result counts the archive as unreadable and leaves its Size and Files empty.
        if (reader.setZipFileName(r.Name)) {
            ++scan.unreadableArchives;
        } else {
            r.Size = std::to_string(reader.zipFileSize());
            r.Files = std::to_string(reader.count());
        }
        obs.archiveRead(i + 1, total);
    }
    // Setting an empty name leaves the reader with no archive selected before it goes out of
    // scope.
    reader.setZipFileName("");
    return scan;
}

} // namespace zipmanager
