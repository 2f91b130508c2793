// Extract, test and extract-to-memory. Nothing an archive holds may land
// outside the target folder: names are checked, every folder and file is made
// through folder handles that never follow a link, and links from the archive
// are made last, only when they resolve inside through what is on disk by then.
#include "components/zip/zip_ops.h"
#include "platform/file.h"
#include "platform/paths.h"
#include "platform/threads.h"
#include "platform/time_convert.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <unordered_set>

namespace zip {

namespace {

// Splits on both '/' and '\' and drops empty parts, so "a//b/" gives {"a", "b"} and an empty path
// gives none. "." and ".." are kept for the caller to judge.
std::vector<std::string> components(std::string_view path) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t slash = path.find_first_of("/\\", start);
        if (slash == std::string_view::npos) slash = path.size();
        if (slash > start) out.emplace_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return out;
}

// Opens the folder at the first count components below root (count > 0) without following links.
platform::Directory openBelow(const platform::Directory& root, const std::vector<std::string>& parts,
                              std::size_t count) {
    // Each step opens the next part through the handle of the previous one. A default (empty)
    // Directory is returned when any part fails to open.
    platform::Directory current;
    const platform::Directory* at = &root;
    for (std::size_t i = 0; i < count; ++i) {
        auto next = at->openFolder(parts[i]);
        if (!next) return {};
        current = std::move(*next);
        at = &current;
    }
    return current;
}

// The target folder and handles to its subfolders; the last one used stays open.
// Handles are shared: a file being written on another thread keeps its folder's.
class TargetTree {
public:
    // A missing target folder is created only when create is set; create_directories also makes
    // any missing parents, and the folder is then reopened. A folder that is still missing is
    // reported as NotFound; any other failure is reported as OpenFailed with the platform message.
    Error open(const std::string& base, bool create) {
        base_ = base;
        auto opened = platform::Directory::open(base, true);
        if (!opened && opened.failure().code == std::errc::no_such_file_or_directory && create) {
            std::error_code ec;
            std::filesystem::create_directories(base, ec);
            if (ec)
                return {ErrorCode::WriteFailed,
                        "Cannot create the target folder " + base + ": " + ec.message() + "."};
            opened = platform::Directory::open(base, true);
        }
        if (!opened) {
            const platform::Failure& error = opened.failure();
            return {error.code == std::errc::no_such_file_or_directory ? ErrorCode::NotFound
                                                                       : ErrorCode::OpenFailed,
                    error.code == std::errc::no_such_file_or_directory
                        ? "The target folder " + base + " does not exist."
                        : error.message};
        }
        // Shared, so jobs on helper threads can hold the root handle after this tree moves on.
        root_ = std::make_shared<const platform::Directory>(std::move(*opened));
        return {};
    }
    const platform::Directory& root() const { return *root_; }
    const std::string& base() const { return base_; }

    // The folder at rel (made as needed); a link or file in the way is refused.
    std::shared_ptr<const platform::Directory> folder(const std::string& rel, const std::string& entry,
                                                      Error& error) {
        // Repeating the last rel returns the cached handle without touching the disk. Otherwise
        // the cache is dropped first, so a failure leaves no stale entry, and each part is made
        // and then opened through its parent's handle.
        if (rel.empty()) return root_;
        if (cached_ && rel == cachedRel_) return cached_;
        cached_.reset();
        platform::Directory current;
        const platform::Directory* at = root_.get();
        for (const std::string& part : components(rel)) {
            // When making a part fails, what is there decides the error: a link is refused as
            // unsafe, a non-folder is a write failure, and anything else passes on the platform
            // message.
            if (platform::Status made = at->makeFolder(part, 0777, true); !made) {
                auto details = at->details(part);
                std::string path = shown(at->pathOf(part));
                if (details && details->kind == platform::FileKind::Symlink)
                    error = {ErrorCode::UnsafeName, "Refused the entry " + quotedName(entry) +
                                                        ": the folder " + path +
                                                        " is a link, which extraction does not follow."};
                else if (details && details->kind != platform::FileKind::Directory)
                    error = {ErrorCode::WriteFailed,
                             "Cannot create the folder " + path + ": a file of that name exists."};
                else
                    error = {ErrorCode::WriteFailed, shown(made.failure().message)};
                return nullptr;
            }
            // An open refused with "too many symbolic link levels" is classed as an unsafe name;
            // other open failures count as write failures.
            auto next = at->openFolder(part);
            if (!next) {
                const platform::Failure& fe = next.failure();
                error = {fe.code == std::errc::too_many_symbolic_link_levels ? ErrorCode::UnsafeName
                                                                             : ErrorCode::WriteFailed,
                         "Refused the entry " + quotedName(entry) + ": " + shown(fe.message)};
                return nullptr;
            }
            current = std::move(*next);
            at = &current;
        }
        // Only the last folder is cached; a caller's shared_ptr keeps its handle alive after the
        // cache moves to another folder.
        cached_ = std::make_shared<const platform::Directory>(std::move(current));
        cachedRel_ = rel;
        return cached_;
    }

private:
    std::string base_;
    std::shared_ptr<const platform::Directory> root_;
    std::shared_ptr<const platform::Directory> cached_;
    std::string cachedRel_;
};

// True when a link in folder folderRel with this target stays inside the tree, resolving
// through links that exist now. A ".." after a part that does not exist yet is refused:
// a link made there later could turn it outward.
bool resolvesInside(const platform::Directory& root, const std::string& folderRel,
                    const std::string& target) {
    // Refuses targets that are empty, start with '/', contain a NUL, or begin with a drive letter
    // such as "C:".
    if (target.empty() || target[0] == '/' || target.find('\0') != std::string::npos ||
        (target.size() >= 2 && target[1] == ':'))
        return false;
    std::vector<std::string> stack = components(folderRel);
    std::deque<std::string> todo;
    for (auto& part : components(target))
        todo.push_back(part);
    bool unknown = false; // a part was absent or not a folder: the rest is only names
    int hops = 0;
    while (!todo.empty()) {
        std::string part = std::move(todo.front());
        todo.pop_front();
        if (part == ".") continue;
        if (part == "..") {
            if (unknown || stack.empty()) return false;
            stack.pop_back();
            continue;
        }
        if (unknown) {
            stack.push_back(part);
            continue;
        }
        // The current folder is reopened through openBelow on every part. A folder that cannot be
        // opened yields a failed details call, so the part counts as unknown.
        platform::Directory holder;
        if (!stack.empty()) holder = openBelow(root, stack, stack.size());
        const platform::Directory& at = stack.empty() ? root : holder;
        auto details = at ? at.details(part) : platform::Result<platform::FileDetails>(platform::Failure());
        if (details && details->kind == platform::FileKind::Symlink) {
            if (++hops > 40) return false;
            auto text = at.readSymlink(part);
            if (!text || text->empty() || (*text)[0] == '/') return false;
            auto inner = components(*text);
            todo.insert(todo.begin(), inner.begin(), inner.end());
            continue;
        }
        // A part that exists only as a file, or not at all, is pushed as a plain name, and every
        // later part stays name-only.
        unknown = !details || details->kind != platform::FileKind::Directory;
        stack.push_back(part);
    }
    return true;
}

std::optional<platform::FileTime> entryTime(const RawEntry& raw) {
    // The Unix timestamp extra field (0x5455) is exact and in UTC; prefer it.
    ByteReader r(raw.extra);
    // Each extra record is a 2-byte id, a 2-byte length and a body. In the first 0x5455 record
    // whose flags byte has bit 0 set, the next 4 bytes are signed seconds since the Unix epoch.
    // Without such a record, the DOS date and time are used.
    while (r.has(4)) {
        std::uint16_t id = r.u16(), len = r.u16();
        std::string_view body = r.bytes(len);
        if (id == 0x5455 && len >= 5 && (body[0] & 1)) {
            ByteReader b(body.substr(1));
            return platform::FileTime(std::chrono::seconds(static_cast<std::int32_t>(b.u32())));
        }
    }
    return platform::fromDosDateTime(raw.dosTime);
}

// Permissions for a new file; the process's umask applies on creation.
unsigned fileMode(const ZipEntry& e) {
    // Only the low nine Unix bits are used, with 0666 when there are none. For example, Unix mode
    // 0444 gives 0644 at creation, and writeEntryFile restores 0444 once the data is written.
    std::uint32_t unix = e.unixMode();
    unsigned mode = unix ? (unix & 0777) : 0666;
    if (!unix && (e.ExtFileAttrib & 0x01)) mode &= ~0222u; // DOS read-only
    return mode | 0600;                                    // we must be able to write it ourselves
}

// Writes an entry's data to a temporary file in folder, then renames it to name,
// so that an extract cut short never leaves a part of a file under its name.
// Without op (on a helper thread) the entry must not be encrypted.
Error writeEntryFile(ReadControl& control, Operation* op, VolumeReader& in, const Directory& dir,
                     const RawEntry& raw, const ZipEntry& entry, const platform::Directory& folder,
                     const std::string& name, bool replace) {
    std::string temp;
    // createTemporary sets temp to the generated name, which begins with the given prefix.
    platform::Result<platform::File> created = folder.createTemporary(".orvzip-", temp, fileMode(entry));
    if (!created) return {ErrorCode::WriteFailed, shown(created.failure().message)};
    platform::File& out = *created;
    // Removes the temporary file on every early return; temp is cleared after the rename so the
    // finished file is left alone.
    struct Cleanup {
        const platform::Directory& folder;
        std::string& temp;
        ~Cleanup() {
            if (!temp.empty()) (void)folder.removeFile(temp);
        }
    } cleanup{folder, temp};
    platform::Failure fe;
    // Keeps the platform failure so that a WriteFailed from the reader can carry the real reason.
    auto sink = [&](const char* d, std::size_t n) {
        platform::Status wrote = out.write(d, n);
        if (!wrote) fe = wrote.failure();
        return bool(wrote);
    };
    // Only the Operation path can ask for passwords; helper threads use the plain reader.
    Error e = op ? readEntryData(*op, in, dir, raw, entry.FileName, sink)
                 : readPlainEntryData(control, in, dir, raw, entry.FileName, sink);
    if (e.code == ErrorCode::WriteFailed) e.message = shown(fe.message);
    if (e) return e;
    std::uint32_t unix = entry.unixMode();
    // Modes without the owner's write bit are applied only after the data is written, because the
    // file was created with that bit set.
    if (unix && (unix & 0200) == 0) (void)out.setPermissions(unix & 0777);
    if (auto when = entryTime(raw)) (void)out.setLastWrite(*when);
    // The file is closed before the rename. With replace false, an existing name fails with
    // file_exists and gets its own message.
    platform::Status placed = out.close();
    if (placed) placed = folder.rename(temp, folder, name, replace);
    if (!placed) {
        fe = placed.failure();
        if (fe.code == std::errc::file_exists)
            return {ErrorCode::WriteFailed, "Cannot extract " + quotedName(entry.FileName) + ": " +
                                                shown(folder.pathOf(name)) + " exists."};
        return {ErrorCode::WriteFailed, shown(fe.message)};
    }
    temp.clear();
    return {};
}

// A link entry waits until every file is in place.
struct PendingLink {
    // index points into entries_; folderRel and name place the link, and target is the link text
    // read from the entry.
    std::size_t index;
    std::string folderRel;
    std::string name;
    std::string target;
};

// Checks that the target stays inside, then gets the folder through the tree so that no link on
// the way is followed. The link is made under a temporary name and renamed over name, replacing
// what is there.
Error makeLink(TargetTree& tree, const PendingLink& link, const std::string& entryName) {
    Error error;
    if (!resolvesInside(tree.root(), link.folderRel, link.target))
        return {ErrorCode::UnsafeName, "Refused the entry " + quotedName(entryName) + ": it is a link to " +
                                           quotedName(link.target) + ", outside the target folder."};
    auto folder = tree.folder(link.folderRel, entryName, error);
    if (!folder) return error;
    platform::Failure fe;
    // createTemporary gives a fresh name, which is then closed and removed; the link is made
    // there. If something takes the name first (file_exists), the loop tries again, up to 100
    // times; any other failure ends it.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string temp;
        // An unpredictable name: nobody can have put anything there beforehand.
        auto probe = folder->createTemporary(".orvzip-link-", temp);
        if (!probe) {
            fe = probe.failure();
            break;
        }
        probe = platform::File();
        (void)folder->removeFile(temp);
        if (platform::Status made = folder->makeSymlink(link.target, temp); !made) {
            fe = made.failure();
            if (fe.code == std::errc::file_exists) continue;
            break;
        }
        platform::Status named = folder->rename(temp, *folder, link.name, true);
        if (named) return {};
        fe = named.failure();
        (void)folder->removeFile(temp);
        break;
    }
    return {ErrorCode::WriteFailed, shown(fe.message)};
}

// One entry read (and written) away from the operation's own thread.
struct Job {
    // raw and entry point into the directory and entries_, which must outlive the job. progressed
    // is written by the thread running the job and read by the operation's thread for progress.
    const RawEntry* raw = nullptr;
    const ZipEntry* entry = nullptr;
    std::shared_ptr<const platform::Directory> folder; // null: tested only
    std::string name;                                  // the file's name in folder
    // Written by the runner before finished is set under the mutex, so it is complete whenever
    // finished reads true.
    Error error;
    std::atomic<std::uint64_t> progressed{0};
    bool finished = false; // guarded by the pipeline's mutex
};

// Runs jobs on helper threads, each reading the archive through its own handle,
// while the operation's thread plans entries and reports them in entry order:
// the observer, its questions and the cancel check stay on that thread, which
// also takes on jobs nobody has started while it waits for one.
class Pipeline {
public:
    // One reader per helper. The first archive that fails to open stops the loop, so fewer
    // helpers, or none, may start. Thread k reads through readers_[k - 1].
    Pipeline(ZipMaster& zip, const Directory& dir, unsigned helpers) : dir_(dir) {
        for (unsigned i = 0; i < helpers; ++i) {
            auto in = std::make_unique<VolumeReader>();
            if (openArchive(zip, *in)) break;
            readers_.push_back(std::move(in));
        }
        threads_.start(static_cast<unsigned>(readers_.size()),
                       [this](unsigned k) { help(*readers_[k - 1]); });
    }
    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;

    // The job must stay alive until it is finished, or until stop() has dropped it from the queue.
    void queue(Job& job) {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(&job);
        }
        work_.notify_one();
    }
    bool finished(const Job& job) {
        std::lock_guard lock(mutex_);
        return job.finished;
    }
    // Waits until job is done: runs queued jobs meanwhile (through in, asking op
    // about cancelling), and calls idle() about every 50 ms while others run it.
    // False when op was cancelled.
    bool await(Job& job, Operation& op, VolumeReader& in, const std::function<void()>& idle) {
        // While the queue has work, this thread runs the next job itself, checking op for
        // cancelling. Otherwise it waits up to 50 ms for a helper to finish, then releases the
        // lock for idle() and the cancel check so helpers are not held up.
        std::unique_lock lock(mutex_);
        while (!job.finished) {
            if (!queue_.empty()) {
                if (runNext<OnCaller>(lock, in, op).error.code == ErrorCode::Cancelled) return false;
                continue;
            }
            done_.wait_for(lock, std::chrono::milliseconds(50));
            lock.unlock();
            idle();
            bool stop = op.cancelled();
            lock.lock();
            if (stop) return false;
        }
        return true;
    }
    // Stops the helpers: jobs they run end as cancelled, queued ones stay unfinished.
    void stop() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
            queue_.clear();
        }
        stopFlag_ = true;
        work_.notify_all();
        threads_.join();
    }

private:
    // Helpers check the atomic flag instead of the Operation, which is used only on the caller's
    // thread.
    struct OnHelper final : ReadControl {
        const std::atomic<bool>& stop;
        Job& job;
        OnHelper(const std::atomic<bool>& s, Job& j) : stop(s), job(j) {}
        bool cancelled() override { return stop.load(std::memory_order_relaxed); }
        void advance(std::uint64_t bytes) override {
            job.progressed.fetch_add(bytes, std::memory_order_relaxed);
        }
    };
    struct OnCaller final : ReadControl {
        Operation& op;
        Job& job;
        OnCaller(Operation& o, Job& j) : op(o), job(j) {}
        bool cancelled() override { return op.cancelled(); }
        void advance(std::uint64_t bytes) override {
            job.progressed.fetch_add(bytes, std::memory_order_relaxed);
        }
    };

    // A job without a folder is a test: the data is read and checked with no sink. Exceptions
    // become WriteFailed errors so they do not escape a helper thread.
    void run(Job& job, ReadControl& control, VolumeReader& in) {
        try {
            job.error = job.folder
                            ? writeEntryFile(control, nullptr, in, dir_, *job.raw, *job.entry, *job.folder,
                                             job.name, true)
                            : readPlainEntryData(control, in, dir_, *job.raw, job.entry->FileName, nullptr);
        } catch (const std::exception& e) {
            job.error = {ErrorCode::WriteFailed,
                         "Cannot extract " + quotedName(job.entry->FileName) + ": " + e.what() + "."};
        }
    }

    // Takes the first queued job and runs it with the lock let go.
    template <class Control, class Owner>
    Job& runNext(std::unique_lock<std::mutex>& lock, VolumeReader& in, Owner& owner) {
        Job& job = *queue_.front();
        queue_.pop_front();
        lock.unlock();
        Control control{owner, job};
        run(job, control, in);
        lock.lock();
        job.finished = true;
        return job;
    }

    // stop_ is checked before taking work, so once it is set, queued jobs are left alone. done_
    // wakes a caller waiting in await.
    void help(VolumeReader& in) {
        std::unique_lock lock(mutex_);
        for (;;) {
            work_.wait(lock, [&] { return stop_ || !queue_.empty(); });
            if (stop_) return;
            runNext<OnHelper>(lock, in, stopFlag_);
            done_.notify_one();
        }
    }

    const Directory& dir_;
    std::vector<std::unique_ptr<VolumeReader>> readers_;
    std::mutex mutex_;
    std::condition_variable work_, done_;
    std::deque<Job*> queue_;
    // stop_ is read under the mutex by the wait condition; stopFlag_ is read without the lock by
    // running jobs.
    bool stop_ = false;
    std::atomic<bool> stopFlag_{false};
    // Last: its threads are stopped and joined before the members they use go.
    platform::HelperThreads threads_{[this] {
        {
            // Sets the same flags as stop() and wakes the helpers, but neither clears the queue
            // nor joins.
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        stopFlag_ = true;
        work_.notify_all();
    }};
};

} // namespace

// Plans chosen entries in order on this thread. Plain files become jobs for helpers, or for this
// thread while it waits. Encrypted files, files the observer is asked about, and links are handled
// here after a full drain. Reports go out in entry order, and links are made last.
Error ZipMaster::Extract() {
    Operation op(*this);
    // Refused when the archive object is already busy with another operation.
    if (op.refused()) return op.busyError();
    VolumeReader in;
    if (Error e = openArchive(*this, in)) return e;
    const bool testOnly = extrOptions & ExtrTest;
    std::vector<std::size_t> chosen = selectedEntries(true);
    // Progress is counted in compressed bytes.
    std::uint64_t totalSize = 0;
    for (std::size_t i : chosen)
        totalSize += directory_->raw[i].compressedSize;
    if (chosen.empty())
        return {ErrorCode::NothingToDo, "No entry of " + fileName_ + " matches the names given."};

    TargetTree tree;
    if (!testOnly) {
        // With no base folder given, the current folder is the target.
        std::string base =
            extrBaseDir.empty() ? std::string(".") : platform::withoutTrailingSeparator(extrBaseDir);
        if (Error e = tree.open(base, extrOptions & ExtrForceDirs)) return e;
    }

    op.totals(static_cast<int>(chosen.size()), totalSize);
    int failures = 0;
    Error firstFailure;
    // Every failure is reported and counted; only the first is kept for the final result.
    auto fail = [&](Error e) {
        op.message(e);
        ++extractCounts_.failed;
        if (!failures++) firstFailure = e;
    };

    // What became of a planned entry, reported in entry order once its job is done.
    struct Report {
        // number is the entry's position among the chosen, counting from 1. A report without a job
        // had its outcome decided while planning, and its counts are added when it is reported.
        std::size_t index = 0;
        int number = 0;
        std::unique_ptr<Job> job;
        Error failure, note;
        int files = 0, folders = 0, kept = 0, succeeded = 0;
        std::uint64_t reportedBytes = 0;
    };
    std::deque<Report> reports;
    // Compressed bytes of queued jobs not yet reported; this limits how far planning runs ahead.
    std::uint64_t aheadBytes = 0;
    // Files queued since the last drain, by a name that is the same whatever the case:
    // another entry that names one of them (or a folder on its path) waits for it.
    std::unordered_set<std::string> planned;
    // Lowercases ASCII letters only; other bytes are compared exactly.
    auto key = [](std::string text) {
        for (char& c : text)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return text;
    };
    // Helpers start only for 8 or more entries, one fewer than the thread count because this
    // thread also runs jobs. max keeps the subtraction from wrapping when the count is 0. With
    // fewer than 8 entries, every job runs here inside await.
    const unsigned helpers = chosen.size() >= 8 ? std::max(platform::threadCount(), 1u) - 1 : 0;
    Pipeline pipeline(*this, *directory_, helpers);

    // Forwards only the growth since the last call, so the progress totals match the bytes
    // actually read.
    auto progressOf = [&](Report& r) {
        std::uint64_t now = r.job->progressed.load(std::memory_order_relaxed);
        if (now > r.reportedBytes) op.advance(now - r.reportedBytes);
        r.reportedBytes = now;
    };
    // newItem is given at report time, which keeps items in entry order even when jobs finish out
    // of order.
    auto report = [&](Report& r) {
        const ZipEntry& entry = entries_[r.index];
        op.newItem(entry.FileName, directory_->raw[r.index].compressedSize, r.number);
        if (r.job) {
            progressOf(r);
            aheadBytes -= directory_->raw[r.index].compressedSize;
            if (r.job->error) {
                fail(r.job->error);
            } else {
                ++successCount_;
                if (!testOnly) ++extractCounts_.files;
            }
            return;
        }
        if (r.failure) fail(r.failure);
        if (r.note) op.message(r.note);
        successCount_ += r.succeeded;
        extractCounts_.files += r.files;
        extractCounts_.folders += r.folders;
        extractCounts_.kept += r.kept;
    };
    // Reports planned entries in order: all of them, or (all false) those done by now
    // and, while more than the window is planned ahead, waits for the oldest.
    auto drain = [&](bool all) {
        while (!reports.empty()) {
            Report& front = reports.front();
            if (front.job && !pipeline.finished(*front.job)) {
                const bool wait = all || reports.size() > 1024 || aheadBytes > (32u << 20);
                if (!wait) break;
                if (!pipeline.await(*front.job, op, in, [&] { progressOf(front); })) return false;
            }
            report(front);
            reports.pop_front();
        }
        if (all) planned.clear();
        return true;
    };
    // Cancelled: helpers stop, and what they finished before is still reported.
    auto cancelled = [&] {
        pipeline.stop();
        while (!reports.empty()) {
            Report& front = reports.front();
            if (front.job && (!front.job->finished || front.job->error.code == ErrorCode::Cancelled)) break;
            report(front);
            reports.pop_front();
        }
        op.endBatch();
        return op.cancelError();
    };

    // Links are kept for after every file is written, so they are checked against the finished
    // tree.
    std::vector<PendingLink> links;
    int number = 0;
    for (std::size_t index : chosen) {
        if (op.cancelled()) return cancelled();
        const ZipEntry& entry = entries_[index];
        const RawEntry& raw = directory_->raw[index];
        Report planning;
        planning.index = index;
        planning.number = ++number;
        // Each planned report is queued and followed by an opportunistic drain; false means
        // cancelled.
        auto done = [&](Report r) {
            reports.push_back(std::move(r));
            return drain(false);
        };
        // Entries that need the caller's thread (passwords, questions, links) run there
        // as before, after every entry before them has been reported.
        auto onCaller = [&] {
            if (!drain(true)) return false;
            op.newItem(entry.FileName, raw.compressedSize, planning.number);
            return true;
        };
        const bool encrypted = raw.flags & kFlagEncrypted;
        // In test mode, folders pass at once, plain files become jobs without a folder, and
        // encrypted files are read here so that a password can be asked for.
        if (testOnly) {
            if (entry.isFolder()) {
                planning.succeeded = 1;
                if (!done(std::move(planning))) return cancelled();
                continue;
            }
            if (!encrypted) {
                planning.job = std::make_unique<Job>();
                planning.job->raw = &raw;
                planning.job->entry = &entry;
                aheadBytes += raw.compressedSize;
                pipeline.queue(*planning.job);
                if (!done(std::move(planning))) return cancelled();
                continue;
            }
            if (!onCaller()) return cancelled();
            Error e = readEntryData(op, in, *directory_, raw, entry.FileName, nullptr);
            if (e.code == ErrorCode::Cancelled) return cancelled();
            if (e)
                fail(e);
            else
                ++successCount_;
            continue;
        }

        // An empty result means the name could leave the target folder.
        std::string rel = safeRelativePath(entry.FileName);
        if (rel.empty()) {
            planning.failure = {ErrorCode::UnsafeName,
                                "Refused the entry " + quotedName(entry.FileName) +
                                    ": its name would place it outside the target folder."};
            if (!done(std::move(planning))) return cancelled();
            continue;
        }
        // Without folder names, folder entries are only counted and files land in the target
        // folder under their last name part.
        if (!(extrOptions & ExtrDirNames)) {
            if (entry.isFolder()) {
                planning.succeeded = planning.folders = 1;
                if (!done(std::move(planning))) return cancelled();
                continue;
            }
            rel = platform::fileNamePart(rel);
        }
        std::string folderRel = platform::withoutTrailingSeparator(platform::folderPart(rel));
        if (entry.isFolder()) folderRel = rel;
        if (!planned.empty()) {
            // A folder on the way whose name a queued file takes: that file comes first.
            for (std::size_t slash = 0; slash != std::string::npos;) {
                slash = folderRel.find('/', slash + 1);
                if (planned.count(key(folderRel.substr(0, slash)))) {
                    if (!drain(true)) return cancelled();
                    break;
                }
            }
        }
        Error error;
        // Folders are made on this thread while planning, so jobs only write files into folders
        // that already exist.
        auto folder = tree.folder(folderRel, entry.FileName, error);
        if (!folder) {
            planning.failure = error;
            if (!done(std::move(planning))) return cancelled();
            continue;
        }
        if (entry.isFolder()) {
            planning.succeeded = planning.folders = 1;
            if (!done(std::move(planning))) return cancelled();
            continue;
        }
        std::string name = platform::fileNamePart(rel);
        // Used only in messages.
        std::string target = tree.base() + "/" + rel;
        // An earlier queued file with the same name, ignoring case, is written before this entry
        // looks at what exists.
        if (planned.count(key(rel)) && !drain(true)) return cancelled();

        auto existing = folder->details(name);
        bool exists = existing.ok();
        // An existing folder of that name fails the entry; a missing file under freshen skips it
        // with no count.
        if (exists && existing->kind == platform::FileKind::Directory) {
            planning.failure = {ErrorCode::WriteFailed, "Cannot extract " + quotedName(entry.FileName) +
                                                            ": a folder " + shown(target) + " exists."};
            if (!done(std::move(planning))) return cancelled();
            continue;
        }
        if (!exists && (extrOptions & ExtrFreshen)) {
            if (!done(std::move(planning))) return cancelled();
            continue;
        }
        bool announced = false;
        if (exists) {
            auto when = entryTime(raw);
            // Newer means more than a second later. An entry at 10:00:01 over a file at 10:00:00
            // is not newer.
            bool newer = when && *when > existing->lastWrite + std::chrono::seconds(1);
            bool updating = extrOptions & (ExtrUpdate | ExtrFreshen);
            if (updating && !newer) {
                planning.kept = 1;
                if (!done(std::move(planning))) return cancelled();
                continue;
            }
            bool overwrite = (extrOptions & ExtrOverWrite) || updating;
            // Asking the observer needs this thread and a full drain. After that the entry is
            // announced, so a kept file is counted directly instead of through reports.
            if (!unattended && observer_) {
                if (!onCaller()) return cancelled();
                announced = true;
                overwrite = observer_->extractOverwrite(target, newer, overwrite);
            }
            if (!overwrite) {
                if (announced) {
                    ++extractCounts_.kept;
                    continue;
                }
                planning.kept = 1;
                if (unattended)
                    planning.note = {ErrorCode::WriteFailed, "Kept the existing file " + shown(target) + "."};
                if (!done(std::move(planning))) return cancelled();
                continue;
            }
        }

        if (entry.isSymlink()) {
            if (!announced && !onCaller()) return cancelled();
            std::string text;
            // Link text over 4096 bytes is refused before reading.
            if (raw.uncompressedSize > 4096) {
                fail({ErrorCode::Damaged,
                      "The link entry " + quotedName(entry.FileName) + " is damaged: it is too long."});
                continue;
            }
            Error e =
                readEntryData(op, in, *directory_, raw, entry.FileName, [&](const char* d, std::size_t n) {
                    text.append(d, n);
                    return true;
                });
            if (e.code == ErrorCode::Cancelled) return cancelled();
            if (e)
                fail(e);
            else
                links.push_back({index, folderRel, name, text});
            continue;
        }

        // Encrypted entries and entries already announced are written here with op, which can ask
        // for passwords.
        if (encrypted || announced) {
            if (!announced && !onCaller()) return cancelled();
            Error e = writeEntryFile(op, &op, in, *directory_, raw, entry, *folder, name, true);
            if (e.code == ErrorCode::Cancelled) return cancelled();
            if (e) {
                fail(e);
            } else {
                ++successCount_;
                ++extractCounts_.files;
            }
            continue;
        }
        planning.job = std::make_unique<Job>();
        planning.job->raw = &raw;
        planning.job->entry = &entry;
        planning.job->folder = std::move(folder);
        planning.job->name = name;
        // Recorded so later entries using this name, or a folder of this name, wait for it.
        planned.insert(key(rel));
        aheadBytes += raw.compressedSize;
        pipeline.queue(*planning.job);
        if (!done(std::move(planning))) return cancelled();
    }
    // Helpers are stopped once all jobs are reported, so no file is still being written when the
    // links are checked and made.
    if (!drain(true)) return cancelled();
    pipeline.stop();
    for (const PendingLink& link : links) {
        if (Error e = makeLink(tree, link, entries_[link.index].FileName)) {
            fail(e);
        } else {
            ++successCount_;
            ++extractCounts_.files;
        }
    }
    op.endBatch();
    // One failure returns that error; more than one returns PartlyFailed with the count and the
    // first message.
    if (failures == 1) return firstFailure;
    if (failures > 1)
        return {ErrorCode::PartlyFailed, std::to_string(failures) + " of " + std::to_string(chosen.size()) +
                                             " entries failed; the first: " + firstFailure.message};
    return {};
}

Error ZipMaster::ExtractFileToMemory(const std::string& entryName, std::string& out) {
    out.clear();
    // Takes the first entry whose name matches exactly; the archive being closed is reported only
    // when no entry matches.
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].FileName == entryName) return extractOneToMemory(i, out);
    if (fileName_.empty()) return {ErrorCode::NoArchive, "No zip archive is open."};
    return {ErrorCode::NotFound,
            "The archive " + fileName_ + " holds no entry " + quotedName(entryName) + "."};
}

Error ZipMaster::ExtractEntryToMemory(int index, std::string& out) {
    out.clear();
    if (index < 0 || static_cast<std::size_t>(index) >= entries_.size())
        return {ErrorCode::NotFound,
                "The archive " + fileName_ + " holds no entry number " + std::to_string(index) + "."};
    return extractOneToMemory(static_cast<std::size_t>(index), out);
}

// Sizes over 2^31 are refused. At most 64 MiB is reserved ahead, and the output is cleared on any
// failure.
Error ZipMaster::extractOneToMemory(std::size_t index, std::string& out) {
    Operation op(*this);
    if (op.refused()) return op.busyError();
    VolumeReader in;
    if (Error e = openArchive(*this, in)) return e;
    const ZipEntry& entry = entries_[index];
    if (entry.isFolder()) return {ErrorCode::NotFound, quotedName(entry.FileName) + " is a folder entry."};
    const RawEntry& raw = directory_->raw[index];
    // Memory is only promised up to a sane size; the reader also stops at the declared size.
    if (raw.uncompressedSize > (std::uint64_t(1) << 31))
        return {ErrorCode::Unsupported,
                "The entry " + quotedName(entry.FileName) + " is too large to open in memory."};
    out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(raw.uncompressedSize, 64u << 20)));
    op.totals(1, raw.compressedSize);
    op.newItem(entry.FileName, raw.compressedSize, 1);
    Error error = readEntryData(op, in, *directory_, raw, entry.FileName, [&](const char* d, std::size_t n) {
        out.append(d, n);
        return true;
    });
    op.endBatch();
    if (error)
        out.clear();
    else
        successCount_ = 1;
    return error;
}

Error ZipMaster::ExtractEntryToFile(int index, const std::string& path, bool replace) {
    std::string folderPath = platform::folderPart(path);
    // A path with no folder part goes to the current folder; the folder is flushed only after a
    // successful extract.
    auto folder = platform::Directory::open(folderPath.empty() ? std::string(".") : folderPath, true);
    if (!folder) return {ErrorCode::OpenFailed, shown(folder.failure().message)};
    Error error = ExtractEntryToFolder(index, *folder, platform::fileNamePart(path), replace);
    if (!error) (void)folder->flush();
    return error;
}

Error ZipMaster::ExtractEntryToFolder(int index, const platform::Directory& folder, const std::string& name,
                                      bool replace) {
    // The operation is taken before the index is checked; folder and link entries are refused.
    Operation op(*this);
    if (op.refused()) return op.busyError();
    if (index < 0 || static_cast<std::size_t>(index) >= entries_.size())
        return {ErrorCode::NotFound,
                "The archive " + fileName_ + " holds no entry number " + std::to_string(index) + "."};
    VolumeReader in;
    if (Error e = openArchive(*this, in)) return e;
    const ZipEntry& entry = entries_[static_cast<std::size_t>(index)];
    const RawEntry& raw = directory_->raw[static_cast<std::size_t>(index)];
    if (entry.isFolder() || entry.isSymlink())
        return {ErrorCode::InvalidArgument, "The entry " + quotedName(entry.FileName) + " is not a file."};
    op.totals(1, raw.compressedSize);
    op.newItem(entry.FileName, raw.compressedSize, 1);
    Error error = writeEntryFile(op, &op, in, *directory_, raw, entry, folder, name, replace);
    op.endBatch();
    if (!error) successCount_ = 1;
    return error;
}

Error ZipMaster::ReadEntry(int index, const EntrySink& sink) {
    // The index is checked before the operation is taken. Later errors are prefixed with the
    // archive's name, and encrypted entries are refused before the archive is opened.
    if (index < 0 || static_cast<std::size_t>(index) >= entries_.size())
        return {ErrorCode::NotFound,
                "The archive " + fileName_ + " holds no entry number " + std::to_string(index) + "."};
    Operation op(*this);
    if (op.refused()) return op.busyError();
    const ZipEntry& entry = entries_[static_cast<std::size_t>(index)];
    const RawEntry& raw = directory_->raw[static_cast<std::size_t>(index)];
    auto named = [&](Error e) {
        e.message = shown(fileName_) + ": " + e.message;
        return e;
    };
    if (entry.isFolder())
        return named(
            {ErrorCode::InvalidArgument, "The entry " + quotedName(entry.FileName) + " is a folder."});
    if (raw.flags & kFlagEncrypted)
        return named({ErrorCode::NeedPassword, "The entry " + quotedName(entry.FileName) +
                                                   " is encrypted and cannot be read without its password."});
    VolumeReader in;
    if (Error e = openArchive(*this, in)) return named(e);
    Error error = readEntryData(op, in, *directory_, raw, entry.FileName, sink);
    if (error) return named(error);
    successCount_ = 1;
    return {};
}

} // namespace zip
