#include "duplicates/scan.h"

#include "duplicates/archive_entries.h"
#include "duplicates/byte_classes.h"
#include "duplicates/content.h"
#include "duplicates/digest_cache.h"
#include "duplicates/list_files.h"
#include "platform/atomic_file.h"
#include "platform/locale_format.h"
#include "platform/paths.h"
#include "platform/short_string.h"
#include "platform/threads.h"
#include "platform/time_convert.h"
#include "platform/walker.h"
#include "shell/data_folders.h"
#include "shell/helpers.h"
#include "zipmanager/archive_search.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <span>
#include <unordered_map>
#include <unordered_set>

namespace duplicates {

namespace fs = std::filesystem;

namespace {

// One file the search kept.
struct Found {
    std::string path;
    std::uint32_t nameOffset = 0;
    std::uint64_t size = 0;
    platform::FileTime lastWrite{};
    platform::FileTime change{};
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint32_t root = 0; // index of the chosen folder it was found under
    bool reference = false; // under a reference folder

    std::string_view name() const { return std::string_view(path).substr(nameOffset); }
    DigestKey key() const {
        return {device, inode, size, lastWrite.time_since_epoch().count(), change.time_since_epoch().count()};
    }
};

std::string_view nameOf(std::string_view path) {
    const char separators[] = {'/', platform::separator(), '\0'};
    auto slash = path.find_last_of(separators);
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool isUnder(std::string_view path, std::string_view folder) {
    auto isSeparator = [](char c) { return c == '/' || c == platform::separator(); };
    if (path.substr(0, folder.size()) != folder) return false;
    // A root ("/", "C:\\") ends with its separator.
    return path.size() == folder.size() || isSeparator(path[folder.size()]) ||
           (!folder.empty() && isSeparator(folder.back()));
}

// The folder as the system resolves it, so that one folder named two ways (a link,
// "..", a trailing "/") is searched as one and no file is listed as its own copy.
std::string resolvedFolder(const std::string& text) {
    std::error_code ec;
    fs::path p = fs::canonical(platform::pathFromUtf8(text), ec);
    if (ec || !fs::is_directory(p, ec)) return {};
    return platform::utf8Of(p);
}

bool isZipName(std::string_view name) {
    if (name.size() < 4) return false;
    std::string_view ext = name.substr(name.size() - 4);
    return ext[0] == '.' && (ext[1] | 0x20) == 'z' && (ext[2] | 0x20) == 'i' && (ext[3] | 0x20) == 'p';
}

bool hiddenAndSystem(std::uint32_t attributes) {
    constexpr std::uint32_t both = platform::attr::Hidden | platform::attr::System;
    return (attributes & both) == both;
}

// A work file of fixed records, written atomically when the step ends, with its
// companion for long paths; a folder that cannot be written only costs the work file.
class WorkFile {
public:
    explicit WorkFile(const fs::path& path) : path_(path), file_(path) {
        ok_ = !path.empty() && file_.open();
    }
    platform::LongTexts* longTexts() { return &longTexts_; }
    void append(const unsigned char* record, std::size_t size) {
        if (!ok_) return;
        buffer_.append(reinterpret_cast<const char*>(record), size);
        if (buffer_.size() >= (1u << 20)) flush();
    }
    void close() {
        flush();
        std::error_code ec;
        fs::path companion = ListFilePaths::longTextsOf(path_);
        if (ok_ && !longTexts_.empty())
            ok_ = platform::writeFileAtomically(companion, longTexts_.serialize()).ok();
        else if (ok_)
            fs::remove(companion, ec);
        if (ok_) (void)file_.commit();
        ok_ = false;
    }

private:
    void flush() {
        if (ok_ && !file_.write(buffer_)) ok_ = false;
        buffer_.clear();
    }
    fs::path path_;
    platform::AtomicFile file_;
    platform::LongTexts longTexts_;
    std::string buffer_;
    bool ok_ = false;
};

// Confirms classes of files that agree on everything but their contents. Each
// worker has its own, so it shares nothing writable with the others; what it
// learns is merged on the calling thread once all have stopped.
class ContentCheck {
public:
    ContentCheck(const DuplicateScanSettings& settings, const std::vector<Found>& found,
                 const std::atomic<bool>& stop, const DigestCache* cache)
        : settings_(settings), found_(found), stop_(stop), cache_(cache) {}
    ContentCheck(const ContentCheck&) = delete;
    ContentCheck& operator=(const ContentCheck&) = delete;

    // Files found equal to another of their class, one run per set of equal
    // contents; classEnds marks where each run ends.
    std::vector<std::uint32_t> matched;
    std::vector<std::size_t> classEnds;
    std::size_t filesRead = 0, unreadable = 0, fromCache = 0;
    std::exception_ptr error;
    // Digests read here for the cache, and the cache entries used.
    std::vector<std::pair<DigestKey, CachedDigest>> learned;
    std::vector<DigestKey> used;
    ContentReader reader;

    // Equal bytes are what equal digests stand for, so up to kSideBySide files are
    // compared by their bytes in either mode. In a larger class each file is read
    // for its digest at most once; "Byte-to-Byte" then confirms equal digests byte
    // by byte. False when the scan was cancelled.
    bool confirm(std::span<const std::uint32_t> members) {
        if (cache_) return confirmByDigests(members);
        const bool bytes = settings_.compare == ContentCompare::ByteToByte;
        // Two files: one pass over both beats hashing them, and stops at their first
        // difference; equal bytes are what equal digests stand for.
        if (members.size() == 2) {
            filesRead += 2;
            switch (reader.compare(found_[members[0]].path, found_[members[1]].path, found_[members[0]].size,
                                   cancelCheck_)) {
            case ContentResult::Equal:
                take(members);
                break;
            case ContentResult::Unreadable:
                ++unreadable;
                break;
            case ContentResult::Different:
                break;
            case ContentResult::Cancelled:
                return false;
            }
            return !stopped();
        }
        // A few files: read side by side, which costs no digest at all.
        if (members.size() <= kSideBySide) {
            std::vector<const std::string*> paths;
            for (auto i : members)
                paths.push_back(&found_[i].path);
            filesRead += members.size();
            auto classes = reader.splitByContents(paths, found_[members[0]].size, cancelCheck_, unreadable);
            if (!classes) return false;
            for (const auto& c : *classes) {
                for (auto k : c)
                    matched.push_back(members[k]);
                classEnds.push_back(matched.size());
            }
            return !stopped();
        }
        // First blocks first: a file whose first block matches no other's differs
        // from all of them and is not read further.
        std::vector<std::pair<PartialMd5, std::uint32_t>> partials;
        for (auto i : members) {
            if (stopped()) return false;
            ++filesRead;
            if (auto p = reader.startMd5(found_[i].path, found_[i].size))
                partials.emplace_back(std::move(*p), i);
            else
                ++unreadable; // matches nothing; the scan goes on
        }
        std::stable_sort(partials.begin(), partials.end(), [](const auto& a, const auto& b) {
            return a.first.firstBlock < b.first.firstBlock;
        });
        std::vector<std::pair<Md5Digest, std::uint32_t>> digests;
        for (std::size_t i = 0; i < partials.size();) {
            std::size_t j = i + 1;
            while (j < partials.size() && partials[j].first.firstBlock == partials[i].first.firstBlock)
                ++j;
            for (std::size_t k = i; j - i >= 2 && k < j; ++k) {
                auto& [partial, file] = partials[k];
                if (auto d = reader.finishMd5(found_[file].path, found_[file].size, partial, cancelCheck_))
                    digests.emplace_back(*d, file);
                else if (stopped())
                    return false;
                else
                    ++unreadable;
            }
            i = j;
        }
        return forEachEqualRun(digests, [&](std::size_t from, std::size_t to) {
            if (bytes) return confirmByBytes(digests, from, to);
            takeRun(digests, from, to);
            return true;
        });
    }

private:
    // Files of a class read side by side, at most; a larger class is hashed first.
    static constexpr std::size_t kSideBySide = 32;

    bool stopped() const { return stop_.load(std::memory_order_relaxed); }

    // A file system that keeps whole seconds only cannot show a change made in the
    // second the file was read, so such a file changed in the last seconds is not
    // cached (times with a fraction of a second come from a finer clock).
    bool settled(const Found& f) const {
        auto wholeSeconds = [](platform::FileTime t) {
            return t == std::chrono::floor<std::chrono::seconds>(t);
        };
        return !(wholeSeconds(f.change) && wholeSeconds(f.lastWrite)) ||
               f.change + std::chrono::seconds(3) < startedAt_;
    }

    // With a digest cache every file's digest is what counts, read only when the
    // cache has none for the file as it is now: first blocks first, as above, and
    // the whole file only when its first block matches another's.
    bool confirmByDigests(std::span<const std::uint32_t> members) {
        struct Item {
            std::uint32_t file;
            CachedDigest digest;
            std::optional<PartialMd5> partial; // when the first block was read now
        };
        std::vector<Item> items;
        items.reserve(members.size());
        for (auto i : members) {
            if (stopped()) return false;
            const DigestKey key = found_[i].key();
            if (const CachedDigest* cached = cache_->find(key)) {
                ++fromCache;
                used.push_back(key);
                items.push_back({i, *cached, std::nullopt});
                continue;
            }
            ++filesRead;
            auto p = reader.startMd5(found_[i].path, found_[i].size);
            if (!p) {
                ++unreadable; // matches nothing; the scan goes on
                continue;
            }
            CachedDigest d;
            d.firstBlock = p->firstBlock;
            d.complete = p->complete;
            if (settled(found_[i])) learned.emplace_back(key, d);
            items.push_back({i, d, std::move(p)});
        }
        std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
            return a.digest.firstBlock < b.digest.firstBlock;
        });
        std::vector<std::pair<Md5Digest, std::uint32_t>> digests;
        for (std::size_t i = 0; i < items.size();) {
            std::size_t j = i + 1;
            while (j < items.size() && items[j].digest.firstBlock == items[i].digest.firstBlock)
                ++j;
            for (std::size_t k = i; j - i >= 2 && k < j; ++k) {
                Item& item = items[k];
                if (const Md5Digest* whole = item.digest.wholeDigest()) {
                    digests.emplace_back(*whole, item.file);
                    continue;
                }
                const Found& f = found_[item.file];
                if (!item.partial) { // the cache knew the first block only
                    ++filesRead;
                    item.partial = reader.startMd5(f.path, f.size);
                }
                auto d = item.partial ? reader.finishMd5(f.path, f.size, *item.partial, cancelCheck_)
                                      : std::nullopt;
                if (!d) {
                    if (stopped()) return false;
                    ++unreadable;
                    continue;
                }
                item.digest.hasWhole = true;
                item.digest.whole = *d;
                if (settled(f)) learned.emplace_back(f.key(), item.digest);
                digests.emplace_back(*d, item.file);
            }
            i = j;
        }
        return forEachEqualRun(digests, [&](std::size_t from, std::size_t to) {
            takeRun(digests, from, to);
            return true;
        });
    }

    using Digests = std::vector<std::pair<Md5Digest, std::uint32_t>>;

    // Sorts by digest and calls each(from, to) for every run of two or more equal
    // digests; false as soon as a call is.
    template <class Each> static bool forEachEqualRun(Digests& digests, Each&& each) {
        std::stable_sort(digests.begin(), digests.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (std::size_t i = 0; i < digests.size();) {
            std::size_t j = i + 1;
            while (j < digests.size() && digests[j].first == digests[i].first)
                ++j;
            if (j - i >= 2 && !each(i, j)) return false;
            i = j;
        }
        return true;
    }

    void takeRun(const Digests& digests, std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to; ++k)
            matched.push_back(digests[k].second);
        classEnds.push_back(matched.size());
    }

    bool confirmByBytes(const std::vector<std::pair<Md5Digest, std::uint32_t>>& digests, std::size_t from,
                        std::size_t to) {
        std::vector<std::uint32_t> files;
        for (std::size_t k = from; k < to; ++k)
            files.push_back(digests[k].second);
        ByteClassReader bytes{[&](std::uint32_t a, std::uint32_t b) {
                                  return reader.compare(found_[a].path, found_[b].path, found_[a].size,
                                                        cancelCheck_);
                              },
                              [&](std::uint32_t file) {
                                  return reader.startMd5(found_[file].path, found_[file].size).has_value();
                              }};
        auto classes = splitByBytes(files, bytes, unreadable);
        if (!classes) return false;
        for (const auto& c : *classes)
            take(c);
        return true;
    }

    void take(std::span<const std::uint32_t> equal) {
        matched.insert(matched.end(), equal.begin(), equal.end());
        classEnds.push_back(matched.size());
    }

    const DuplicateScanSettings& settings_;
    const std::vector<Found>& found_;
    const std::atomic<bool>& stop_;
    const DigestCache* cache_;
    const platform::FileTime startedAt_ = std::chrono::system_clock::now();
    CancelCheck cancelCheck_ = [this] { return stopped(); };
};

class Scan {
public:
    Scan(const DuplicateScanSettings& settings, DuplicateScanObserver& observer, fs::path workFolder)
        : settings_(settings), observer_(observer), workFolder_(std::move(workFolder)) {}

    DuplicateScanResult run() {
        bool done = search() && checkDuplicates() && createGroupLists();
        observer_.statusChanged(kStatusDone);
        result_.counts.bytesRead = bytesRead_;
        if (!done) {
            result_.cancelled = true;
            result_.clones.clear();
            result_.items.clear();
            result_.nodes.clear();
            result_.types.clear();
        }
        return std::move(result_);
    }

private:
    bool cancelled() {
        if (!cancel_) cancel_ = observer_.cancelled();
        return cancel_;
    }

    // Called from the comparisons of a long sort: the observer hears from the scan every
    // 16,384 of them, so a window that lets events run there keeps painting through the sort.
    void sortTick() {
        if ((++comparisons_ & 0x3FFF) == 0) cancelled();
    }

    bool excluded(std::string_view path) const {
        return std::any_of(exclusions_.begin(), exclusions_.end(),
                           [&](const std::string& e) { return isUnder(path, e); });
    }

    // What lies in a hidden or system folder is as hidden as the folder, so with
    // those files ignored the folder is not entered (a chosen folder is always searched).
    bool skipsFolder(const platform::FileDetails& d) const {
        const auto& s = settings_;
        return s.testAttributes && ((s.skipHidden && (d.attributes & platform::attr::Hidden)) ||
                                    (s.skipSystem && (d.attributes & platform::attr::System)));
    }

    bool accepts(std::string_view name, const platform::FileDetails& d) const {
        const auto& s = settings_;
        if (hiddenAndSystem(d.attributes)) return false;
        if (s.testAttributes && ((s.skipHidden && (d.attributes & platform::attr::Hidden)) ||
                                 (s.skipSystem && (d.attributes & platform::attr::System)) ||
                                 (s.skipReadOnly && (d.attributes & platform::attr::ReadOnly))))
            return false;
        if ((s.minSize && d.size < *s.minSize) || (s.maxSize && d.size > *s.maxSize)) return false;
        if ((s.changedAfter && d.lastWrite < *s.changedAfter) ||
            (s.changedBefore && d.lastWrite > *s.changedBefore))
            return false;
        if (s.masks.empty()) return true;
        return std::any_of(s.masks.begin(), s.masks.end(),
                           [&](const std::string& m) { return matchesMask(name, m); });
    }

    // Collects every regular file of the chosen folders that passes the settings.
    bool search() {
        observer_.statusChanged(kStatusSearching);
        observer_.progressStarted(0);
        for (const auto& e : settings_.exclusions) {
            std::string r = resolvedFolder(e);
            exclusions_.push_back(r.empty() ? e : r);
        }
        platform::WalkOptions options;
        options.details = true;
        options.maxDepth = !settings_.includeSubfolders ? 1
                           : settings_.recurseDepth > 0 ? settings_.recurseDepth + 1
                                                        : -1;
        // The walk runs on every core; each thread keeps what it finds, and only
        // this one talks to the observer.
        const unsigned threads = platform::threadCount(settings_.contentWorkers);
        std::vector<std::vector<Found>> kept(threads);
        std::vector<std::vector<std::string>> zips(threads);
        std::atomic<std::size_t> count{0};
        std::atomic<bool> stop{false};
        std::uint32_t rootIndex = 0;
        auto visit = [&](const platform::WalkEntry& e, unsigned thread) {
            if (e.visit != platform::WalkVisit::Entry) return platform::WalkAction::Continue;
            if (thread == 0 && cancelled()) stop = true;
            if (stop.load(std::memory_order_relaxed)) return platform::WalkAction::Stop;
            if (e.kind == platform::FileKind::Directory) {
                if ((e.details && (hiddenAndSystem(e.details->attributes) || skipsFolder(*e.details))) ||
                    excluded(*e.path))
                    return platform::WalkAction::Prune;
                if (thread == 0) observer_.folderEntered(*e.path);
                return platform::WalkAction::Continue;
            }
            if (settings_.insideArchives && e.kind == platform::FileKind::Regular && isZipName(e.name()))
                zips[thread].push_back(*e.path);
            // Only regular files: links, pipes, sockets and devices never take part.
            if (e.kind != platform::FileKind::Regular || !e.details || !accepts(e.name(), *e.details))
                return platform::WalkAction::Continue;
            kept[thread].push_back({*e.path, static_cast<std::uint32_t>(e.nameOffset), e.details->size,
                                    e.details->lastWrite, e.details->change, e.details->device,
                                    e.details->inode, rootIndex});
            const std::size_t n = count.fetch_add(1, std::memory_order_relaxed) + 1;
            if (thread == 0) observer_.progressed(n);
            return platform::WalkAction::Continue;
        };
        // Reference folders are searched as well: their files are what the others are compared with.
        std::vector<std::string> folders = settings_.folders;
        for (const auto& r : settings_.references) {
            std::string resolved = resolvedFolder(r);
            if (resolved.empty()) continue;
            references_.push_back(resolved);
            folders.push_back(resolved);
        }
        for (const auto& folder : folders) {
            if (cancelled()) return false;
            std::string root = resolvedFolder(folder);
            if (root.empty() || excluded(root)) continue; // a folder that does not exist contributes nothing
            // The folder as it is now, so that an action later reaches the very files listed.
            auto recorded = platform::recordRoot(root, true);
            rootIndex = static_cast<std::uint32_t>(roots_.size());
            roots_.push_back(recorded ? std::make_shared<const platform::ScanRoot>(std::move(*recorded))
                                      : nullptr);
            observer_.folderEntered(root);
            platform::walkInParallel(root, options, threads, visit, nullptr, [&] {
                observer_.progressed(count.load(std::memory_order_relaxed));
                if (cancelled()) stop = true;
                return !stop.load();
            });
            if (cancel_ || stop) return false;
        }
        found_.reserve(count.load());
        for (auto& k : kept) {
            std::move(k.begin(), k.end(), std::back_inserter(found_));
            std::vector<Found>().swap(k);
        }
        // A folder chosen twice, or with its subfolder, finds the same paths again.
        std::sort(found_.begin(), found_.end(), [this](const Found& a, const Found& b) {
            sortTick();
            return a.path < b.path;
        });
        found_.erase(std::unique(found_.begin(), found_.end(),
                                 [](const Found& a, const Found& b) { return a.path == b.path; }),
                     found_.end());
        if (!references_.empty())
            for (Found& f : found_)
                f.reference = std::any_of(references_.begin(), references_.end(),
                                          [&](const std::string& r) { return isUnder(f.path, r); });
        result_.counts.filesFound = found_.size();
        if (settings_.insideArchives) collectArchives(zips);
        return true;
    }

    // The catalogued archives, then those the search met, each once.
    void collectArchives(const std::vector<std::vector<std::string>>& met) {
        fs::path lists = settings_.archiveLists.empty() ? shell::dataFolder(shell::DataFolder::Archives)
                                                        : settings_.archiveLists;
        std::vector<std::string> all;
        if (!lists.empty()) all = zipmanager::archivesOfAllLists(lists.string());
        std::vector<std::string> walked;
        for (const auto& m : met)
            walked.insert(walked.end(), m.begin(), m.end());
        std::sort(walked.begin(), walked.end());
        all.insert(all.end(), walked.begin(), walked.end());
        std::unordered_set<std::string> seen;
        for (auto& a : all)
            if (!excluded(a) && seen.insert(a).second) archives_.push_back(std::move(a));
    }

    bool acceptsEntry(const ArchiveEntry& e) const {
        const auto& s = settings_;
        if ((s.minSize && e.size < *s.minSize) || (s.maxSize && e.size > *s.maxSize)) return false;
        if (s.masks.empty()) return true;
        return std::any_of(s.masks.begin(), s.masks.end(),
                           [&](const std::string& m) { return matchesMask(e.name(), m); });
    }

    // Entries equal to a file join that file's group: files and entries meet by
    // size (and name, unless any name will do), then by the CRC the archive's
    // directory holds (computed for files only where an entry of their size
    // exists), and are confirmed by their contents, the entry read streaming.
    bool matchArchiveEntries() {
        const CancelCheck cancel = [this] { return cancelled(); };
        ArchiveListing listing = listArchiveEntries(archives_, cancel);
        result_.notes.insert(result_.notes.end(), listing.notes.begin(), listing.notes.end());
        if (cancel_) return false;
        for (auto& e : listing.entries)
            if (acceptsEntry(e)) entries_.push_back(std::move(e));
        if (entries_.empty()) return true;
        auto keyOf = [&](std::string_view name, std::uint64_t size) {
            std::string k = std::to_string(size);
            if (!settings_.anyName) k.append(1, '\0').append(name);
            return k;
        };
        std::unordered_map<std::string, std::vector<std::uint32_t>> filesByKey;
        std::unordered_set<std::string> entryKeys;
        for (const auto& e : entries_)
            entryKeys.insert(keyOf(e.name(), e.size));
        std::vector<std::uint32_t> files;
        for (std::uint32_t f = 0; f < found_.size(); ++f)
            if (entryKeys.count(keyOf(found_[f].name(), found_[f].size))) files.push_back(f);
        observer_.progressStarted(files.size() + entries_.size());
        std::vector<std::optional<FileSums>> sums(files.size());
        if (!onEveryCore(files.size(), [&](std::size_t i) {
                sums[i] = fileSums(found_[files[i]].path, found_[files[i]].size, nullptr);
            }))
            return false;
        result_.counts.filesRead += files.size();
        for (std::size_t i = 0; i < files.size(); ++i) {
            if (sums[i])
                filesByKey[keyOf(found_[files[i]].name(), found_[files[i]].size)].push_back(
                    static_cast<std::uint32_t>(i));
            else
                ++result_.counts.unreadable;
        }
        EntryReader reader;
        for (std::uint32_t n = 0; n < entries_.size(); ++n) {
            if (cancelled()) return false;
            observer_.progressed(files.size() + n);
            const ArchiveEntry& e = entries_[n];
            auto it = filesByKey.find(keyOf(e.name(), e.size));
            if (it == filesByKey.end()) continue;
            std::vector<std::uint32_t> sameCrc;
            for (auto i : it->second)
                if (sums[i]->crc == e.crc) sameCrc.push_back(i);
            if (sameCrc.empty()) continue;
            ++result_.counts.archiveEntriesRead;
            const std::string& archive = archives_[e.archive];
            auto digest = reader.md5(archive, e, cancel);
            if (!digest) {
                if (cancel_) return false;
                result_.notes.push_back(archiveRowPath(archive, e.storedName) +
                                        " could not be read: " + digest.failure().message);
                continue;
            }
            for (auto i : sameCrc) {
                if (sums[i]->md5 != *digest) continue;
                const std::uint32_t f = files[i];
                if (settings_.compare == ContentCompare::ByteToByte) {
                    auto same = reader.compareWithFile(archive, e, found_[f].path, cancel);
                    if (same && *same == ContentResult::Cancelled) return false;
                    if (!same || *same != ContentResult::Equal) continue;
                }
                attached_[f].push_back(n);
                break;
            }
        }
        bytesRead_ += reader.bytesRead();
        // A file alone but for its entries is a group of its own.
        if (settings_.anyName && contentClass_.size() != found_.size())
            contentClass_.assign(found_.size(), 0);
        soloGroup_.assign(found_.size(), false);
        for (const auto& [f, entries] : attached_) {
            result_.counts.archiveEntries += entries.size();
            if (matched_[f]) continue;
            matched_[f] = true;
            soloGroup_[f] = true;
            if (settings_.anyName) contentClass_[f] = 0x80000000u | f;
        }
        return true;
    }

    // Step 1: every file that matches at least one other file under the criteria.
    // The tests are all equalities (name, size, times, contents), so a file matches
    // another exactly when its class under all of them has two or more members:
    // sorting by name and size finds the classes without testing pairs.
    bool checkDuplicates() {
        observer_.statusChanged(kStatusChecking);
        std::vector<std::uint32_t> order(found_.size());
        std::iota(order.begin(), order.end(), 0u);
        const bool anyName = settings_.anyName;
        std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
            sortTick();
            const Found &fa = found_[a], &fb = found_[b];
            if (!anyName)
                if (int c = fa.name().compare(fb.name())) return c < 0;
            if (fa.size != fb.size) return fa.size < fb.size;
            return fa.path < fb.path;
        });
        // A run of one name (or, with any name, of one size); bySize cuts it by size too.
        auto runEnd = [&](std::size_t i, bool bySize) {
            const Found& first = found_[order[i]];
            std::size_t j = i + 1;
            while (j < order.size() && (anyName ? found_[order[j]].size == first.size
                                                : found_[order[j]].name() == first.name() &&
                                                      (!bySize || found_[order[j]].size == first.size)))
                ++j;
            return j;
        };
        std::size_t candidates = 0;
        for (std::size_t i = 0; i < order.size();) {
            std::size_t j = runEnd(i, false);
            if (j - i >= 2) candidates += j - i;
            i = j;
        }
        result_.counts.candidates = candidates;
        observer_.progressStarted(candidates);
        matched_.assign(found_.size(), false);
        for (std::size_t i = 0; i < order.size();) {
            std::size_t j = runEnd(i, false);
            for (std::size_t k = i; j - i >= 2 && k < j;) {
                std::size_t m = runEnd(k, true);
                if (m - k >= 2) splitByDates({order.begin() + k, order.begin() + m});
                k = m;
            }
            i = j;
        }
        if (cancelled() || !checkContents(candidates)) return false;
        if (settings_.insideArchives) {
            if (!matchArchiveEntries()) return false;
            observer_.progressStarted(candidates);
        }
        observer_.progressed(candidates);
        for (std::uint32_t index : order)
            if (matched_[index]) pairs_.push_back(index);
        // With any name a group is one set of equal contents: its members side by
        // side, the groups of one size in the order of their first path.
        if (anyName) {
            std::unordered_map<std::uint32_t, std::size_t> rank;
            for (std::uint32_t index : pairs_)
                rank.try_emplace(contentClass_[index], rank.size());
            std::stable_sort(pairs_.begin(), pairs_.end(), [&](std::uint32_t a, std::uint32_t b) {
                if (found_[a].size != found_[b].size) return found_[a].size < found_[b].size;
                return rank[contentClass_[a]] < rank[contentClass_[b]];
            });
        }
        return true;
    }

    // Files of one name and size (in path order), split by the chosen date tests.
    void splitByDates(std::vector<std::uint32_t> members) {
        const bool creation = settings_.sameCreationDate, modified = settings_.sameModifiedDate;
        if (!creation && !modified) return addClass(members);
        // "Same creation date" compares last-write times as local date-times (to the
        // millisecond); "Same modified date" compares the upper 32 bits of the file times.
        auto key = [&](std::uint32_t i) {
            std::uint64_t ticks = platform::toFileTime(found_[i].lastWrite);
            return std::pair<std::uint64_t, std::uint64_t>(creation ? ticks / 10000 : 0,
                                                           modified ? ticks >> 32 : 0);
        };
        std::stable_sort(members.begin(), members.end(),
                         [&](std::uint32_t a, std::uint32_t b) { return key(a) < key(b); });
        for (std::size_t i = 0; i < members.size();) {
            std::size_t j = i + 1;
            while (j < members.size() && key(members[j]) == key(members[i]))
                ++j;
            if (j - i >= 2) addClass({members.begin() + i, members.begin() + j});
            i = j;
        }
    }

    // Files that agree on everything but their contents: matched at once, or kept
    // for the content check.
    void addClass(std::span<const std::uint32_t> members) {
        if (!settings_.compareContent && !settings_.anyName) {
            for (auto i : members)
                matched_[i] = true;
            return;
        }
        classes_.push_back({classMembers_.size(), members.size(), found_[members[0]].size * members.size()});
        classMembers_.insert(classMembers_.end(), members.begin(), members.end());
    }

    // Reads the kept classes on one thread per core, largest first so that no long
    // class starts last. Only this thread talks to the observer: it waits in short
    // slices, reporting progress and passing a cancel on to the workers.
    bool checkContents(std::size_t candidates) {
        if (classes_.empty()) return true;
        std::stable_sort(classes_.begin(), classes_.end(),
                         [](const ContentClass& a, const ContentClass& b) { return a.bytes > b.bytes; });
        unsigned workers = platform::threadCount(settings_.contentWorkers);
        workers = static_cast<unsigned>(std::clamp<std::size_t>(workers, 1, classes_.size()));
        // Digests stand for contents only where MD5 is the chosen comparison.
        std::optional<DigestCache> cache;
        if (!settings_.digestCache.empty() && settings_.compare == ContentCompare::MD5) {
            std::string note;
            cache = DigestCache::load(settings_.digestCache, note);
            if (!note.empty()) result_.notes.push_back(note);
        }

        std::atomic<bool> stop{false};
        std::atomic<std::size_t> next{0}, filesDone{0};
        std::mutex mutex;
        std::condition_variable finished;
        unsigned running = 0;
        std::vector<std::unique_ptr<ContentCheck>> checks;
        for (unsigned w = 0; w < workers; ++w)
            checks.push_back(
                std::make_unique<ContentCheck>(settings_, found_, stop, cache ? &*cache : nullptr));
        auto work = [&](ContentCheck& check) {
            try {
                for (std::size_t c; !stop.load() && (c = next.fetch_add(1)) < classes_.size();) {
                    const ContentClass& k = classes_[c];
                    if (!check.confirm({classMembers_.data() + k.first, k.count})) break;
                    filesDone.fetch_add(k.count);
                }
            } catch (...) {
                check.error = std::current_exception();
                stop = true;
            }
            std::lock_guard lock(mutex);
            --running;
            finished.notify_one();
        };
        // Whatever leaves this function, no worker outlives what it reads.
        platform::HelperThreads threads([&] { stop = true; });
        {
            std::lock_guard lock(mutex);
            running += threads.start(workers, [&](unsigned w) { work(*checks[w - 1]); });
        }
        if (threads.size() == 0) {
            ++running;
            work(*checks.front());
        }

        const std::size_t before = candidates - classMembers_.size();
        for (bool done = false; !done;) {
            {
                std::unique_lock lock(mutex);
                done = finished.wait_for(lock, std::chrono::milliseconds(20), [&] { return running == 0; });
            }
            observer_.progressed(before + filesDone.load());
            if (cancelled()) stop = true;
            done = done || stop.load();
        }
        threads.join();

        if (settings_.anyName) contentClass_.assign(found_.size(), 0);
        std::uint32_t nextClass = 0;
        for (const auto& check : checks) {
            if (check->error) std::rethrow_exception(check->error);
            for (auto i : check->matched)
                matched_[i] = true;
            if (settings_.anyName) {
                std::size_t from = 0;
                for (std::size_t end : check->classEnds) {
                    for (std::size_t k = from; k < end; ++k)
                        contentClass_[check->matched[k]] = nextClass;
                    ++nextClass;
                    from = end;
                }
            }
            result_.counts.filesRead += check->filesRead;
            result_.counts.unreadable += check->unreadable;
            result_.counts.cachedDigests += check->fromCache;
            bytesRead_ += check->reader.bytesRead();
        }
        if (cache) keepDigests(*cache, checks);
        return !cancel_;
    }

    // What was read goes into the cache, also after a cancel: it is as true then.
    // The file is written only when something was learnt.
    void keepDigests(DigestCache& cache, const std::vector<std::unique_ptr<ContentCheck>>& checks) {
        bool learnt = false;
        for (const auto& check : checks) {
            for (const auto& key : check->used)
                cache.touch(key);
            for (const auto& [key, digest] : check->learned)
                cache.put(key, digest);
            learnt = learnt || !check->learned.empty();
        }
        if (!learnt) return;
        if (auto saved = cache.save(settings_.digestCache); !saved)
            result_.notes.push_back("The digest cache " + platform::utf8Of(settings_.digestCache) +
                                    " could not be written: " + saved.failure().text());
    }

    // Calls step(i) once for every i below count, on every core. This thread takes
    // part and alone talks to the observer (progress, cancel). False when cancelled.
    bool onEveryCore(std::size_t count, const std::function<void(std::size_t)>& step) {
        bool finished = platform::parallelFor(count, 0, step, [&](std::size_t done) {
            observer_.progressed(done);
            return !cancelled();
        });
        return finished && !cancelled();
    }

    const std::string& typeOf(const Found& f) { return types_.of(f.path); }

    // The user's date-time format shows whole seconds, and copies often share their time.
    const std::string& dateText(platform::FileTime t) {
        auto seconds = std::chrono::floor<std::chrono::seconds>(t);
        auto [it, added] = dates_.try_emplace(seconds.time_since_epoch().count());
        if (added) it->second = platform::formatDateTime(seconds);
        return it->second;
    }

    // Steps 2 and 3: the clone records in pair-list order, cut into groups, and one
    // node record per file name.
    bool createGroupLists() {
        observer_.statusChanged(kStatusCreating);
        observer_.progressStarted(pairs_.size());
        fs::path folder = workFolder_.empty() ? shell::dataFolder(shell::DataFolder::Temp) : workFolder_;
        WorkFile clones(folder.empty() ? fs::path() : folder / "clist.cln");
        WorkFile nodes(folder.empty() ? fs::path() : folder / "clistN.cln");
        bool ok = createCloneRecords(clones) && createNodeRecords(nodes);
        clones.close();
        nodes.close();
        return ok;
    }

    bool createCloneRecords(WorkFile& work) {
        // A file gone or changed since it was compared is left out; a group that
        // keeps a single file is then no group of duplicates and is left out too.
        std::vector<std::optional<platform::FileDetails>> now(pairs_.size());
        bool complete = onEveryCore(pairs_.size(), [&](std::size_t i) {
            const Found& f = found_[pairs_[i]];
            auto d = platform::fileDetails(f.path);
            if (d && d->kind == platform::FileKind::Regular && d->size == f.size) now[i] = *d;
        });
        if (!complete) return false;
        std::vector<std::pair<std::uint32_t, platform::FileDetails>> alive;
        for (std::size_t i = 0; i < pairs_.size(); ++i) {
            if (now[i])
                alive.emplace_back(pairs_[i], *now[i]);
            else
                ++result_.counts.vanished;
        }
        auto sameGroup = [&](std::size_t a, std::size_t b) {
            if (!soloGroup_.empty() && (soloGroup_[alive[a].first] || soloGroup_[alive[b].first]))
                return false;
            if (settings_.anyName) return contentClass_[alive[a].first] == contentClass_[alive[b].first];
            const Found &fa = found_[alive[a].first], &fb = found_[alive[b].first];
            return fa.name() == fb.name() && fa.size == fb.size;
        };
        std::int32_t group = -1, color = 2, cloneId = 0;
        for (std::size_t first = 0, end = 0; first < alive.size(); first = end) {
            end = first + 1;
            while (end < alive.size() && sameGroup(end - 1, end))
                ++end;
            // Copies that all lie in reference folders or archives leave nothing to mark: no group.
            std::size_t rows = end - first;
            for (std::size_t i = first; i < end; ++i)
                if (auto it = attached_.find(alive[i].first); it != attached_.end())
                    rows += it->second.size();
            const bool listed =
                rows >= 2 && std::any_of(alive.begin() + first, alive.begin() + end,
                                         [&](const auto& a) { return !found_[a.first].reference; });
            if (!listed) continue;
            ++group;
            color = color == 1 ? 2 : 1;
            for (std::size_t i = first; i < end; ++i)
                if (!createCloneRecord(work, alive[i].first, alive[i].second, group, color, cloneId))
                    return false;
            for (std::size_t i = first; i < end; ++i)
                if (auto it = attached_.find(alive[i].first); it != attached_.end())
                    for (std::uint32_t n : it->second)
                        createEntryRecord(work, entries_[n], group, color, cloneId);
        }
        observer_.progressed(pairs_.size());
        return true;
    }

    bool createCloneRecord(WorkFile& work, std::uint32_t index, const platform::FileDetails& d,
                           std::int32_t group, std::int32_t color, std::int32_t& cloneId) {
        if (cancelled()) return false;
        const Found& f = found_[index];
        TCloneRecord r;
        r.FileName = f.path;
        r.FileSize = std::to_string(d.size);
        r.FileType = typeOf(f);
        r.FileDate = dateText(d.lastWrite);
        r.ImageIndex = observer_.imageIndex(f.path, IconList::Clones);
        r.GroupColor = color;
        r.GroupIndex = group;
        r.CloneID = ++cloneId;
        r.Reference = f.reference;
        unsigned char bytes[kCloneRecordSize];
        encodeCloneRecord(r, bytes, work.longTexts());
        work.append(bytes, sizeof bytes);
        if (settings_.anyName ? namesListed_.insert(f.name()).second
                              : nodeFiles_.empty() || found_[nodeFiles_.back().first].name() != f.name())
            nodeFiles_.emplace_back(index, d.size);
        if (const auto& root = roots_[f.root]) {
            platform::FileDetails listed;
            listed.kind = platform::FileKind::Regular;
            listed.size = f.size;
            listed.lastWrite = f.lastWrite;
            listed.device = f.device;
            listed.inode = f.inode;
            platform::ItemIdentity item;
            if (platform::recordItem(root, f.path, listed, item))
                result_.items.emplace(f.path, std::move(item));
        }
        result_.clones.push_back(std::move(r));
        return true;
    }

    void createEntryRecord(WorkFile& work, const ArchiveEntry& e, std::int32_t group, std::int32_t color,
                           std::int32_t& cloneId) {
        TCloneRecord r;
        r.FileName = archiveRowPath(archives_[e.archive], e.storedName);
        r.FileSize = std::to_string(e.size);
        r.FileType = types_.of(e.storedName);
        if (auto when = platform::fromDosDateTime(e.dosTime)) r.FileDate = dateText(*when);
        r.ImageIndex = observer_.imageIndex(e.storedName, IconList::Clones);
        r.GroupColor = color;
        r.GroupIndex = group;
        r.CloneID = ++cloneId;
        r.InArchive = true;
        unsigned char bytes[kCloneRecordSize];
        encodeCloneRecord(r, bytes, work.longTexts());
        work.append(bytes, sizeof bytes);
        result_.clones.push_back(std::move(r));
    }

    bool createNodeRecords(WorkFile& work) {
        observer_.statusChanged(kStatusIndexing);
        observer_.progressStarted(nodeFiles_.size());
        // The navigator's entries are "name;path" texts kept in case-insensitive order.
        auto key = [&](std::uint32_t i) {
            std::string k = std::string(found_[i].name()) + ";" + found_[i].path;
            for (char& c : k)
                if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            return k;
        };
        std::vector<std::pair<std::string, std::size_t>> keyed;
        for (std::size_t i = 0; i < nodeFiles_.size(); ++i)
            keyed.emplace_back(key(nodeFiles_[i].first), i);
        std::sort(keyed.begin(), keyed.end());

        std::unordered_map<std::string_view, std::pair<std::uint64_t, std::size_t>> totals;
        for (const auto& r : result_.clones) {
            auto& t = totals[nameOf(r.FileName)];
            t.first += r.size();
            ++t.second;
        }
        std::unordered_set<std::string> seenTypes;
        for (std::size_t k = 0; k < keyed.size(); ++k) {
            if (cancelled()) return false;
            const auto& [index, size] = nodeFiles_[keyed[k].second];
            const Found& f = found_[index];
            const auto& t = totals[f.name()];
            TNodeRecord n;
            n.NodeName = std::string(f.name());
            n.NodePath = f.path;
            n.NodeSize = ConvertToDisplaySize(static_cast<std::int64_t>(size));
            n.NodeImage = observer_.imageIndex(f.path, IconList::Nodes);
            n.NodeSummary = nodeSummaryText(t.first, t.second);
            unsigned char bytes[kNodeRecordSize];
            encodeNodeRecord(n, bytes, work.longTexts());
            work.append(bytes, sizeof bytes);
            const std::string& type = typeOf(f);
            if (seenTypes.insert(type).second) result_.types.push_back(type);
            result_.nodes.push_back(std::move(n));
            observer_.progressed(k + 1);
        }
        return true;
    }

    const DuplicateScanSettings& settings_;
    DuplicateScanObserver& observer_;
    fs::path workFolder_;
    DuplicateScanResult result_;
    bool cancel_ = false;
    std::uint64_t comparisons_ = 0;
    std::uint64_t bytesRead_ = 0;
    std::vector<std::string> exclusions_;
    std::vector<std::string> references_;                          // resolved reference folders
    std::vector<std::shared_ptr<const platform::ScanRoot>> roots_; // per chosen folder; null: not recorded
    std::vector<Found> found_;
    std::vector<bool> matched_;
    std::vector<std::string> archives_; // zip archives whose entries take part
    std::vector<ArchiveEntry> entries_; // their file entries that pass the settings
    std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> attached_; // file -> entries equal to it
    std::vector<bool> soloGroup_;             // files matched through their entries alone
    std::vector<std::uint32_t> contentClass_; // any name: the set of equal contents of each matched file
    struct ContentClass {
        std::size_t first, count; // in classMembers_
        std::uint64_t bytes;
    };
    std::vector<ContentClass> classes_; // classes that need their contents read
    std::vector<std::uint32_t> classMembers_;
    std::vector<std::uint32_t> pairs_;                               // the pair list, in its order
    std::vector<std::pair<std::uint32_t, std::uint64_t>> nodeFiles_; // first file of each name, its size
    std::unordered_set<std::string_view> namesListed_;               // any name: one navigator entry per name
    TypeNames types_;
    std::unordered_map<std::int64_t, std::string> dates_; // date-time text by second
};

} // namespace

DuplicateScanResult scanForDuplicates(const DuplicateScanSettings& settings, DuplicateScanObserver& observer,
                                      const fs::path& workFolder) {
    try {
        return Scan(settings, observer, workFolder).run();
    } catch (const std::exception& e) {
        DuplicateScanResult failed;
        failed.status = platform::Failure({}, e.what());
        return failed;
    } catch (...) {
        DuplicateScanResult failed;
        failed.status = platform::Failure({}, "unknown error");
        return failed;
    }
}

} // namespace duplicates
