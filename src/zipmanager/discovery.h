#pragma once
// Finding the zip archives below a folder and reading each just far enough to
// learn its size and entry count. Uses a zip component of its own, so a scan
// never changes the archive the window has open.
#include "platform/failure.h"
#include "zipmanager/catalogue.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zipmanager {

// The window's side of a scan; every method has a harmless default.
class CatalogueScanObserver {
public:
    virtual ~CatalogueScanObserver() = default;
    virtual void folderEntered(const std::string& folder) { (void)folder; }
    virtual void archiveFound(const std::string& path) { (void)path; }
    // Reading the found archives: done of total.
    virtual void archiveRead(std::size_t done, std::size_t total) { (void)done, (void)total; }
    // Polled often; true stops the search (archives found so far are still read) or the reading.
    virtual bool cancelled() { return false; }
};

struct CatalogueScan {
    std::vector<ArchiveRecord> records; // in search order (sorted by folder, then name)
    std::size_t unreadableArchives = 0; // found but could not be opened (their rows have no size or count)
    std::size_t unreadableFolders = 0;  // folders the search could not enter
    bool stopped = false;               // the search or the reading ended early
    platform::Status status;            // fails when the folder itself could not be searched
};

// Whether a file name ends in ".zip" in any case (and has more before it).
bool isZipName(std::string_view name);

// Every regular file named *.zip (any case) below folder, into subfolders when
// allSubfolders; pseudo file systems and links to folders are not entered.
CatalogueScan ScanForArchives(const std::string& folder, bool allSubfolders,
                              CatalogueScanObserver* observer = nullptr);

} // namespace zipmanager
