/*
 * Cleans the checked rows of a scan result in three passes. The first pass collects each checked
 * file that still exists once, keyed by path, with the action of the first category that listed
 * it. The second pass reaches each file again through platform::VerifiedItem, then sends it to the
 * Trash or deletes it from the Trash, and writes a fresh empty list where the category asks for
 * one. The third pass drops the removed rows from their categories and brings counts, grand totals
 * and texts up to date from what is on disk now.
 */
#include "junk/clean.h"

#include "platform/file_info.h"
#include "platform/item_action.h"
#include "platform/paths.h"

#include <map>

namespace junk {

namespace {

bool exists(const std::string& path) {
    return platform::fileDetails(platform::pathFromUtf8(path)).ok();
}

// The space the file takes on disk now, or 0 when its details cannot be read, so a file that
// vanished adds nothing.
std::int64_t currentSize(const std::string& path) {
    auto d = platform::fileDetails(platform::pathFromUtf8(path));
    return d ? static_cast<std::int64_t>(d->allocated) : 0;
}

// The record of where a deleted Trash item came from (<Trash>/info/<name>.trashinfo
// beside <Trash>/files), removed as any item is; one left behind is harmless.
void removeTrashInfo(const std::string& path) {
    // For "/h/.local/share/Trash/files/a.txt" this gives files "/h/.local/share/Trash/files", info
    // "/h/.local/share/Trash/info" and the record "/h/.local/share/Trash/info/a.txt.trashinfo".
    std::string files = platform::withoutTrailingSeparator(platform::folderPart(path));
    std::string info = platform::folderPart(files) + "info";
    auto record =
        platform::recordNamedItem(platform::joinPath(info, platform::fileNamePart(path) + ".trashinfo"));
    // Only a regular file is removed: a folder or link by that name is left, as is a record that
    // cannot be found.
    if (!record || record->kind != platform::FileKind::Regular) return;
    if (auto verified = platform::VerifiedItem::open(*record, platform::Match::SameFile))
        (void)verified->remove();
}

} // namespace

// An XBEL document with no bookmarks in it.
std::string emptyRecentList() {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<xbel version=\"1.0\"\n"
           "      xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\"\n"
           "      xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\"\n"
           ">\n"
           "</xbel>\n";
}

CleanReport cleanCheckedFiles(JunkResult& result, const std::set<Browser>& running,
                              const CleanProgress& progress) {
    CleanReport report;
    // Collect first, so a file listed in two categories goes to the Trash once.
    struct Job {
        const platform::ItemIdentity* item;
        CleanAction action;
    };
    std::vector<std::string> paths;
    // Job::item points into a category's Details. It stays valid because Details is rebuilt only
    // in the last pass, after every job has run. The vector keeps the scan's order; the map only
    // finds the job.
    std::map<std::string, Job> jobs;
    for (TSearchGroups& category : result.FIDLIST) {
        // A running browser's rows are left as they are, still checked; the category is reported
        // only when at least one of its rows is checked.
        if (category.browser != Browser::None && running.count(category.browser)) {
            bool anyChecked = false;
            for (const auto& r : category.Details)
                anyChecked = anyChecked || r.checked;
            if (anyChecked) report.heldBack.push_back(category.fGroup + ": " + category.Description);
            continue;
        }
        for (TJunkFileRecord& record : category.Details) {
            if (!record.checked) continue;
            // Each missing checked row is unchecked and counted, even when another category lists
            // the same path; it stays listed.
            if (!exists(record.Caption)) {
                record.checked = false;
                ++report.missingCount;
                continue;
            }
            // A path already collected keeps the first category's action and item.
            if (jobs.emplace(record.Caption, Job{&record.item, category.action}).second)
                paths.push_back(record.Caption);
        }
    }

    std::set<std::string> removed;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const std::string& path = paths[i];
        // The index is that of the file about to be cleaned; a stop leaves this file and the later
        // ones listed and checked.
        if (progress && !progress(i, paths.size(), path)) {
            report.stopped = true;
            break;
        }
        const Job& job = jobs.at(path);
        // Only the very file the scan listed, reached again from the folder it was found in.
        bool recreate = job.action == CleanAction::TrashAndRecreate;
        // TrashAndRecreate and TrashFolder need Match::SameFile; every other action opens with
        // Match::Unchanged.
        bool sameFile = recreate || job.action == CleanAction::TrashFolder;
        auto verified = platform::VerifiedItem::open(*job.item, sameFile ? platform::Match::SameFile
                                                                         : platform::Match::Unchanged);
        // When the item cannot be opened again, that failure stands and nothing is touched.
        platform::Status gone = verified ? platform::Status() : verified.failure();
        // Emptying from the Trash deletes for good: a folder as a whole tree, anything else as one
        // item. The .trashinfo record is removed only after that succeeds.
        if (verified && job.action == CleanAction::EmptyFromTrash) {
            gone =
                job.item->kind == platform::FileKind::Directory ? verified->removeTree() : verified->remove();
            if (gone) removeTrashInfo(path);
        } else if (verified) {
            gone = verified->trash();
        }
        // The row stays listed and checked; the listed path fills in a failure that names none.
        if (!gone) {
            platform::Failure failure = gone.failure();
            if (failure.path.empty()) failure.path = path;
            report.failures.push_back(std::move(failure));
            continue;
        }
        removed.insert(path);
        report.removedPaths.push_back(path);
        report.deletedCount += job.action == CleanAction::EmptyFromTrash;
        // The file counts as removed even when the empty list cannot be written; that failure is
        // only added to the report.
        if (recreate) {
            // Into the folder that was verified, not by path: a swapped folder is not written into.
            platform::Status written =
                platform::writeFileIn(verified->folder(), verified->name(), emptyRecentList(), 0600);
            if (!written)
                report.failures.push_back(
                    {written.failure().code,
                     "The empty list could not be written: " + written.failure().message, path});
        }
    }

    // Categories held back in the first pass are skipped here too, so their rows and texts stay
    // unchanged.
    for (TSearchGroups& category : result.FIDLIST) {
        if (category.browser != Browser::None && running.count(category.browser)) continue;
        std::vector<TJunkFileRecord> kept;
        kept.reserve(category.Details.size());
        bool changed = false;
        for (TJunkFileRecord& record : category.Details) {
            // Any checked row whose path was removed leaves its category, so a file checked in two
            // categories is counted, and its bytes subtracted, in both.
            if (record.checked && removed.count(record.Caption)) {
                ++report.removedCount;
                report.removedBytes += record.Size;
                result.GrandCnt -= 1;
                result.GrandSz -= record.Size;
                changed = true;
                continue;
            }
            kept.push_back(std::move(record));
        }
        category.Details = std::move(kept);
        category.fChildren = static_cast<std::int64_t>(category.Details.size());
        // Texts are redone only for a category that lost rows, or for every category once any
        // checked file was found missing.
        if (!changed && report.missingCount == 0) continue;
        // The remaining size is measured again from disk, not taken from the scan's Size of each
        // row.
        std::int64_t remaining = 0;
        for (const auto& record : category.Details)
            remaining += currentSize(record.Caption);
        category.StaticTxt = staticText(remaining, category.fChildren);
        category.Footer = footerText(remaining) + ".";
    }
    return report;
}

} // namespace junk
