/*
 * Walks a folder tree depth first, either on the calling thread (walk) or on several threads
 * (walkInParallel). Walker lists one open folder and reports each of its entries to the callback.
 * It then opens each subfolder it may enter and either recurses into it or passes it to a Handoff.
 * One path string is extended and cut back for each entry, so an entry's path is valid only during
 * its callback. SharedFolders is the Handoff for the parallel walk: a locked stack of opened
 * folders that threads pop and walk with their own Walker, sharing a stop flag and the first
 * exception.
 */
#include "platform/walker.h"

#include "platform/folder_reader.h"
#include "platform/paths.h"
#include "platform/threads.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <vector>

namespace platform {

namespace {

// The separators a path may hold: the system's own and "/".
const std::string kSeparators = std::string("/") + separator();

// Accepts "/" as well as the system separator, so paths that mix the two still split at either.
bool isSeparatorChar(char c) {
    return c == '/' || c == separator();
}

// Takes an opened sub-folder off a walker's hands, to be walked on another thread.
class Handoff {
public:
    virtual ~Handoff() = default;
    // True when it took the folder (path is its full path, depth its entries' depth).
    virtual bool take(FolderReader& folder, const std::string& path, int depth) = 0;
    // Polled before each entry, so a stop set by another thread ends this walker's loop soon
    // after.
    virtual bool stopped() const = 0;
};

// Keeps one path string for the whole walk: each entry's name is appended after the folder's path
// and cut back afterwards, so WalkEntry::path changes with the next entry and must be copied if
// kept. Options and callback are held by reference and must outlive the walker.
class Walker {
public:
    Walker(const WalkOptions& options, const WalkCallback& callback, Handoff* handoff = nullptr)
        : options_(options), callback_(callback), handoff_(handoff) {}

    // Returns false when the walk must stop.
    bool walkFolder(FolderReader& folder, int depth) {
        std::vector<FolderItem> items;
        Status read = folder.readAll(items);
        // A failed listing becomes an Error visit for this folder itself (depth - 1, with path
        // still the folder's path). Any entries already read are still reported unless the
        // callback answers Stop.
        bool go = read || reportError(depth - 1, read.failure().code);
        if (options_.sorted)
            std::sort(items.begin(), items.end(),
                      [](const FolderItem& a, const FolderItem& b) { return a.name < b.name; });

        const std::size_t base = path.size();
        // base is the folder's path length, restored for each entry. atRoot holds when that path
        // already ends in a separator, so none is added: "/" plus "etc" gives "/etc" with
        // nameOffset 1, while "/home" plus "a" gives "/home/a" with nameOffset 6.
        const bool atRoot = base > 0 && isSeparatorChar(path[base - 1]);
        // Indexes of the subfolders to enter, gathered so that every entry of this folder is
        // reported before any subfolder is opened.
        std::vector<std::size_t> descend;
        for (std::size_t i = 0; go && i < items.size(); ++i) {
            if (handoff_ && handoff_->stopped()) return false;
            FolderItem& item = items[i];
            setPath(base, atRoot, item.name);
            WalkEntry entry;
            entry.path = &path;
            entry.nameOffset = atRoot ? base : base + 1;
            entry.depth = depth;
            entry.kind = item.kind;
            entry.folder = &folder;
            FileDetails details;
            // A stat is also made when the listing gave no kind, so a folder can still be
            // recognised and entered; the details are attached to the entry only when the options
            // ask for them.
            if (options_.details || item.kind == FileKind::Unknown) {
                if (auto d = folder.details(item.name, options_.creationTime)) {
                    details = *d;
                    entry.kind = item.kind = d->kind;
                    if (options_.details) entry.details = &details;
                } else if (d.failure().code == std::errc::no_such_file_or_directory) {
                    continue; // vanished since the listing
                } else {
                    // Any other stat failure still reports the entry with its error. Its kind is
                    // left as listed, so an Unknown entry is not entered.
                    entry.error = d.failure().code;
                }
            }
            WalkAction action = callback_(entry);
            // Stop ends the loop after this entry. Prune, or reaching maxDepth, leaves a folder
            // off the descend list: with maxDepth 2, entries at depth 2 are reported but their
            // folders are not opened.
            if (action == WalkAction::Stop)
                go = false;
            else if (item.kind == FileKind::Directory && action == WalkAction::Continue &&
                     (options_.maxDepth < 0 || depth < options_.maxDepth))
                descend.push_back(i);
        }

        // The parent's mount id is read once, and only when a mount check may be needed.
        std::uint64_t mount = options_.oneMount && !descend.empty() ? folder.mountId() : 0;
        for (std::size_t k = 0; go && k < descend.size(); ++k) {
            setPath(base, atRoot, items[descend[k]].name);
            FolderReader child;
            // The last argument is true only when pseudo file systems are not skipped. A success
            // that leaves child closed is passed over without a report.
            Status opened =
                child.openChild(folder, items[descend[k]].name, path, !options_.skipPseudoFileSystems);
            if (opened && child.isOpen()) {
                // Compares device numbers of child and parent; a folder on another device is
                // skipped without a report.
                if (options_.oneFileSystem && child.device() != folder.device()) continue;
                // Unknown ids (0) on both sides are taken as the same mount: the device test above still
                // holds.
                if (options_.oneMount && child.device() != folder.device()) continue;
                if (options_.oneMount && child.mountId() != mount) continue;
                // A folder the handoff takes is moved away to be walked by another thread, and
                // this walker goes on with the next subfolder.
                if (handoff_ && handoff_->take(child, path, depth + 1)) continue;
                // Otherwise the subfolder is walked on this thread; a false answer skips the
                // remaining subfolders.
                go = walkFolder(child, depth + 1);
            } else if (!opened)
                go = reportError(depth, opened.failure().code);
        }
        // Cuts the path back to this folder's own path, which the Leave visit and the caller both
        // need.
        path.resize(base);
        // The Leave visit is about this folder's own entry, so it is skipped at depth 1, where the
        // folder is the root, which is never reported.
        if (go && options_.postOrder && depth > 1) {
            WalkEntry leave;
            leave.visit = WalkVisit::Leave;
            leave.path = &path;
            // With no separator, find_last_of gives npos and npos + 1 wraps to 0, so the whole
            // path is taken as the name.
            leave.nameOffset = path.find_last_of(kSeparators) + 1;
            leave.depth = depth - 1;
            leave.kind = FileKind::Directory;
            go = callback_(leave) != WalkAction::Stop;
        }
        return go;
    }

    // Set by the caller to the folder's path before walkFolder; during each callback it holds the
    // current entry's full path.
    std::string path;

private:
    void setPath(std::size_t base, bool atRoot, const std::string& name) {
        path.resize(base);
        if (!atRoot) path += separator();
        path += name;
    }

    // Reports path itself, the folder that failed, as an Error visit; returns false when the
    // callback answers Stop.
    bool reportError(int depth, std::error_code error) {
        WalkEntry entry;
        entry.visit = WalkVisit::Error;
        entry.path = &path;
        entry.nameOffset = path.find_last_of(kSeparators) + 1;
        entry.depth = depth;
        entry.kind = FileKind::Directory;
        entry.error = error;
        return callback_(entry) != WalkAction::Stop;
    }

    const WalkOptions& options_;
    const WalkCallback& callback_;
    Handoff* handoff_ = nullptr;
};

// Folders waiting for a thread. A walker hands a sub-folder over only while
// few wait, and walks it itself otherwise, so open folders stay few.
class SharedFolders : public Handoff {
public:
    // limit caps how many opened folders may wait at once; walkInParallel sets it to four per
    // thread.
    explicit SharedFolders(std::size_t limit) : limit_(limit) {}

    bool take(FolderReader& folder, const std::string& path, int depth) override {
        std::lock_guard lock(mutex_);
        // Refuses when the stack is full or the walk is stopping, and the caller then walks the
        // folder itself. On success the folder is moved in and one idle thread is woken.
        if (waiting_.size() >= limit_ || stop_) return false;
        waiting_.push_back({std::move(folder), path, depth});
        wake_.notify_one();
        return true;
    }
    // Read without the lock: a stale false only lets the walker report a few more entries before
    // it sees the stop.
    bool stopped() const override { return stop_.load(std::memory_order_relaxed); }
    void stop() {
        std::lock_guard lock(mutex_);
        stop_ = true;
        wake_.notify_all();
    }

    // Walks folders as they come until none waits and no thread is busy. A thread
    // with whileWaiting calls it every few milliseconds while it has nothing to
    // walk; false from it stops the walk.
    void work(const WalkOptions& options, const WalkCallback& callback,
              const std::function<bool()>* whileWaiting = nullptr) {
        Walker walker(options, callback, this);
        // A thread may go on when the walk is stopping, a folder waits, or no thread is busy. No
        // busy thread together with an empty stack means the walk is finished.
        auto ready = [&] { return stop_ || !waiting_.empty() || busy_ == 0; };
        for (;;) {
            Waiting next;
            {
                std::unique_lock lock(mutex_);
                while (!ready()) {
                    // Without a usable whileWaiting, this is a plain wait on the predicate.
                    if (!whileWaiting || !*whileWaiting) {
                        wake_.wait(lock, ready);
                        break;
                    }
                    // Otherwise the thread waits in 20 ms slices and calls whileWaiting between
                    // them with the lock released, so other threads can hand folders over
                    // meanwhile.
                    if (wake_.wait_for(lock, std::chrono::milliseconds(20), ready)) break;
                    lock.unlock();
                    bool go = false;
                    try {
                        go = (*whileWaiting)();
                    } catch (...) {
                        // Keeps the exception if it is the first. go stays false, so a throwing
                        // whileWaiting also stops the walk.
                        lock.lock();
                        if (!error_) error_ = std::current_exception();
                        lock.unlock();
                    }
                    lock.lock();
                    if (!go) {
                        stop_ = true;
                        wake_.notify_all();
                    }
                }
                if (stop_ || waiting_.empty()) {
                    wake_.notify_all(); // the walk is over for everyone
                    return;
                }
                next = std::move(waiting_.back()); // the newest: deep first, as one thread walks
                waiting_.pop_back();
                // A thread counts as busy while it walks, so idle threads keep waiting for the
                // folders it may hand over.
                ++busy_;
            }
            bool go = true;
            try {
                // The same Walker is reused for each folder taken, with its path reset to that
                // folder's path.
                walker.path = next.path;
                go = walker.walkFolder(next.folder, next.depth);
            } catch (...) {
                std::lock_guard lock(mutex_);
                // Only the first exception is kept; walkInParallel rethrows it after every thread
                // has joined.
                if (!error_) error_ = std::current_exception();
                go = false;
            }
            next.folder.close();
            if (!go) stop();
            std::lock_guard lock(mutex_);
            // When the last busy thread finds nothing waiting, it wakes all waiting threads, which
            // then see that the walk is over and return.
            if (--busy_ == 0 && waiting_.empty()) wake_.notify_all();
        }
    }

    void start(FolderReader& root, const std::string& path) {
        // Pushes without the lock, so it must run before any thread calls work; the root's entries
        // are at depth 1.
        waiting_.push_back({std::move(root), path, 1});
    }
    std::exception_ptr error() const { return error_; }

private:
    struct Waiting {
        FolderReader folder;
        std::string path;
        int depth = 1;
    };
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<Waiting> waiting_;
    const std::size_t limit_;
    unsigned busy_ = 0;
    std::atomic<bool> stop_{false};
    std::exception_ptr error_;
};

} // namespace

Result<FileDetails> WalkEntry::readDetails(bool creationTime) const {
    // Entries from Error and Leave visits carry no folder, so they get a bad_file_descriptor
    // failure here.
    if (!folder)
        return Failure{std::make_error_code(std::errc::bad_file_descriptor),
                       "Cannot read the details of " + *path + ": its folder is not open."};
    return folder->details(std::string(name()), creationTime);
}

WalkResult walk(const std::string& root, const WalkOptions& options, const WalkCallback& callback,
                Failure* rootError) {
    FolderReader folder;
    // If the root cannot be opened, no callback runs and the failure goes to rootError when one is
    // given.
    if (Status opened = folder.open(root, options.followRootLink); !opened) {
        if (rootError) *rootError = opened.failure();
        return WalkResult::RootError;
    }
    Walker walker(options, callback);
    walker.path = root;
    // The result is the base that entry names are appended to; setPath adds no separator while it
    // still ends in one.
    walker.path = withoutTrailingSeparator(walker.path);
    return walker.walkFolder(folder, 1) ? WalkResult::Completed : WalkResult::Stopped;
}

WalkResult walkInParallel(const std::string& root, const WalkOptions& options, unsigned threads,
                          const ParallelWalkCallback& callback, Failure* rootError,
                          const std::function<bool()>& whileWaiting) {
    threads = threadCount(threads);
    FolderReader folder;
    if (Status opened = folder.open(root, options.followRootLink); !opened) {
        if (rootError) *rootError = opened.failure();
        return WalkResult::RootError;
    }
    std::string path = root;
    path = withoutTrailingSeparator(path);
    WalkOptions shared = options;
    shared.sorted = false;
    // Threads walk branches independently, so no order across folders can be kept: sorting and
    // Leave visits are turned off for the shared walk.
    shared.postOrder = false;
    SharedFolders folders(4 * static_cast<std::size_t>(threads));
    folders.start(folder, path);
    std::vector<WalkCallback> callbacks;
    for (unsigned t = 0; t < threads; ++t)
        callbacks.emplace_back([&callback, t](const WalkEntry& e) { return callback(e, t); });
    HelperThreads helpers([&] { folders.stop(); });
    helpers.start(threads - 1, [&](unsigned t) { folders.work(shared, callbacks[t]); });
    // The calling thread walks too, with callback index 0, and is the only thread that calls
    // whileWaiting.
    folders.work(shared, callbacks[0], &whileWaiting);
    helpers.join();
    // An exception from any thread is rethrown here, after the helpers have joined.
    if (auto error = folders.error()) std::rethrow_exception(error);
    // Stopped covers both a callback's Stop and a false answer from whileWaiting.
    return folders.stopped() ? WalkResult::Stopped : WalkResult::Completed;
}

} // namespace platform
