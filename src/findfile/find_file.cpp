#include "findfile/find_file.h"

#include "findfile/work_pool.h"
#include "platform/folder_reader.h"
#include "platform/paths.h"
#include "platform/time_convert.h"

#include <algorithm>
#include <memory>
#include <thread>

namespace findfile {

namespace {

// Sub-folders with any of these attributes (when the criteria exclude them) are not entered.
constexpr std::uint32_t kSubfolderAttrMask = 0x15146;

// Names are matched as the system's find-first does: a name without an
// extension is also tried with a trailing ".", so "*.*" finds "README".
bool nameMatches(const FileMask& mask, const std::string& name) {
    if (mask.matches(name)) return true;
    return name.find('.') == std::string::npos && mask.matches(name + '.');
}

} // namespace

TFindFile::TFindFile() = default;

TFindFile::~TFindFile() = default;

void TFindFile::Execute(const std::atomic<bool>* cancel) {
    if (busy_) return;
    busy_ = true;
    aborted_ = false;
    cancel_ = cancel;
    lastError_.clear();
    missingFolders_.clear();
    activeCriteria_ = std::make_unique<TSearchCriteria>();
    activeCriteria_->Assign(Criteria);
    subfolderOffAttrs_ = activeCriteria_->Attributes.OffAttributes & kSubfolderAttrMask;
    needsDetails_ = activeCriteria_->NeedsDetails();
    DoSearchBegin();
    try {
        runSearch();
    } catch (const std::exception& e) {
        lastError_ = e.what();
    } catch (...) {
        lastError_ = "Unknown error while searching";
    }
    finish();
}

void TFindFile::Abort() {
    if (busy_) aborted_ = true;
}

bool TFindFile::stopping() const {
    return aborted_.load() || (cancel_ && cancel_->load());
}

void TFindFile::finish() {
    if (stopping()) aborted_ = true;
    cancel_ = nullptr;
    activeCriteria_.reset();
    activeTarget_ = nullptr;
    busy_ = false;
    DoSearchFinish();
}

// A folder's entries whose names match: tested (and read) on any core, then
// reported in walk order.
struct TFindFile::PendingFolder {
    std::shared_ptr<platform::FolderReader> dir;
    std::string folder;
    std::vector<platform::FolderItem> items;
    std::vector<std::optional<platform::FileDetails>> details;
    std::vector<char> listed;            // details only from the listing: stat before reporting
    std::vector<std::size_t> candidates; // in report order: mask by mask, then as listed
    std::vector<char> passes;            // by item: every test passed
    std::vector<TFileDetails> found;     // by item: what a passing entry is reported with
    std::shared_ptr<WorkPool::Job> job;  // the tests
};

namespace {
// The times' conversion to local date-time values is most of a report's cost:
// it is done where the entry is tested, on any core.
void describe(TFileDetails& file, const std::string& folder, const std::string& name,
              const platform::FileDetails& d) {
    file.Location = folder;
    file.Name = name;
    file.Attributes = d.attributes;
    file.Size = d.size;
    file.CreatedTime = d.has(platform::field::Creation) ? platform::toDateTimeValue(d.creation) : 0;
    file.ModifiedTime = platform::toDateTimeValue(d.lastWrite);
    file.AccessedTime = platform::toDateTimeValue(d.lastAccess);
}

// Folders read ahead of the one being reported, at most: each keeps its folder open.
constexpr std::size_t kMaxPendingFolders = 64;
constexpr std::size_t kMaxPendingFiles = 8192;
constexpr unsigned kDiskWaiters = 4;
} // namespace

void TFindFile::runSearch() {
    // Pending folders go only after the pool has stopped: its steps point into them.
    struct Reset {
        TFindFile& f;
        ~Reset() {
            f.pending_.clear();
            f.pendingFiles_ = 0;
            f.pool_ = nullptr;
        }
    } reset{*this};
    // The candidates' stats and reads run on every core while this thread lists
    // the next folders; on a cold disk, more of them wait on it at once.
    WorkPool pool(platform::threadCount() - 1, kDiskWaiters);
    pool_ = &pool;
    const TTargetPaths& targets = activeCriteria_->Files.TargetPaths();
    for (std::size_t i = 0; i < targets.Count() && !stopping(); ++i) {
        level_ = 0;
        activeTarget_ = &targets.Items(i);
        activeMasks_.clear();
        for (const auto& m : activeTarget_->FileMasks)
            activeMasks_.emplace_back(m);
        auto dir = std::make_shared<platform::FolderReader>();
        platform::Status opened = dir->open(activeTarget_->Folder);
        const std::error_code error = opened ? std::error_code() : opened.failure().code;
        if (!opened &&
            (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory)) {
            missingFolders_.push_back(activeTarget_->Folder);
            continue;
        }
        searchFolder(dir, bool(opened), activeTarget_->Folder);
    }
    reportReady(true);
}

void TFindFile::searchFolder(const std::shared_ptr<platform::FolderReader>& dirHandle, bool opened,
                             const std::string& folder) {
    if (stopping()) return;
    const int level = ++level_;
    const TFolderIgnore ignore = DoFolderChange(folder);
    const TTargetPath& target = *activeTarget_;
    platform::FolderReader& dir = *dirHandle;

    auto here = std::make_shared<PendingFolder>();
    here->dir = dirHandle;
    here->folder = folder;
    auto& items = here->items;
    if (opened) (void)dir.readAll(items); // what could be read is still searched

    const bool reportHere = ignore == TFolderIgnore::fiNone || ignore == TFolderIgnore::fiJustSubfolders;
    if (reportHere && level >= target.MinLevel) {
        auto& candidates = here->candidates; // in report order: mask by mask, then as listed
        for (const FileMask& mask : activeMasks_)
            for (std::size_t i = 0; i < items.size() && !stopping(); ++i)
                if (nameMatches(mask, items[i].name)) candidates.push_back(i);
        if (!candidates.empty()) {
            // A content search whose other tests need only kinds and names reads every
            // candidate anyway: it stats only what it reports.
            const bool reads = !activeCriteria_->Content.Phrase().empty();
            const bool listedOnly = reads && !needsDetails_;
            auto& details = here->details;
            details.resize(items.size());
            here->listed.assign(listedOnly ? items.size() : 0, 0);
            here->passes.assign(items.size(), 0);
            here->found.resize(items.size());
            std::vector<std::size_t> toTest = candidates;
            std::sort(toTest.begin(), toTest.end());
            toTest.erase(std::unique(toTest.begin(), toTest.end()), toTest.end());
            for (std::size_t i : toTest) {
                if (!listedOnly || items[i].kind == platform::FileKind::Unknown) continue;
                platform::FileDetails d;
                d.kind = items[i].kind;
                d.valid = platform::field::Kind;
                d.attributes = platform::listedAttributes(d.kind, items[i].name);
                details[i] = d;
                here->listed[i] = 1;
            }
            // Each candidate is stat'ed, tested and read once, on any core; the
            // folder's matches are reported in order once all are done.
            PendingFolder* p = here.get(); // outlives the job: it is dropped only once the job is done
            const std::size_t count = toTest.size();
            here->job = pool_->post(count, [this, p, reads, toTest = std::move(toTest)](std::size_t k) {
                if (stopping()) return;
                const std::size_t i = toTest[k];
                const std::string& name = p->items[i].name;
                auto& d = p->details[i];
                if (!d)
                    if (auto now = p->dir->details(name)) d = *now;
                p->passes[i] = d && IsAcceptable(p->folder, name, *d) &&
                               (!reads || activeCriteria_->MatchesContentIn(*p->dir, name, *d));
                if (p->passes[i] && (p->listed.empty() || !p->listed[i]))
                    describe(p->found[i], p->folder, name, *d);
            });
            pendingFiles_ += candidates.size();
            pending_.push_back(here);
        }
    }
    reportReady(false);

    const bool enter = ignore == TFolderIgnore::fiNone || ignore == TFolderIgnore::fiJustThis;
    if (target.Recursive && enter && opened && (target.MaxLevel == 0 || level < target.MaxLevel)) {
        for (std::size_t i = 0; i < items.size() && !stopping(); ++i) {
            platform::FileKind kind = items[i].kind;
            if (kind == platform::FileKind::Directory && subfolderOffAttrs_ &&
                !(subfolderOffAttrs_ & platform::kAttributesFromDetails)) {
                // The listing tells these (a hidden name, say): no stat per folder.
                if (platform::listedAttributes(kind, items[i].name) & subfolderOffAttrs_) continue;
            } else if (kind == platform::FileKind::Unknown ||
                       (kind == platform::FileKind::Directory && subfolderOffAttrs_)) {
                // A stat of its own: the candidates' details belong to the pending job.
                const auto d = dir.details(items[i].name);
                if (!d) continue;
                kind = d->kind;
                if (d->attributes & subfolderOffAttrs_) continue;
            }
            if (kind != platform::FileKind::Directory) continue;
            std::string sub = folder + items[i].name + platform::separator();
            auto child = std::make_shared<platform::FolderReader>();
            platform::Status childOpened = child->openChild(dir, items[i].name, sub);
            if (!childOpened || child->isOpen()) // a folder that cannot be read is entered but yields nothing
                searchFolder(child, child->isOpen(), sub);
        }
    }
    --level_;
}

void TFindFile::reportReady(bool all) {
    while (!pending_.empty()) {
        PendingFolder& p = *pending_.front();
        if (p.job && !pool_->done(*p.job)) {
            const bool tooMany = pending_.size() > kMaxPendingFolders || pendingFiles_ > kMaxPendingFiles;
            if (!all && !stopping() && !tooMany) return;
            pool_->finish(*p.job);
        }
        std::shared_ptr<PendingFolder> done = std::move(pending_.front());
        pending_.pop_front();
        pendingFiles_ -= done->candidates.size();
        if (!stopping()) reportFolder(*done);
    }
}

void TFindFile::reportFolder(PendingFolder& p) {
    for (std::size_t i : p.candidates) {
        if (stopping()) break;
        if (!p.passes[i]) continue;
        if (!p.listed.empty() && p.listed[i]) { // found: now its size and times
            auto d = p.dir->details(p.items[i].name);
            p.listed[i] = 0;
            if (!d || d->kind != p.details[i]->kind) {
                p.passes[i] = 0; // gone or replaced since it was read
                continue;
            }
            p.details[i] = *d;
            describe(p.found[i], p.folder, p.items[i].name, *d);
        }
        DoFileMatch(p.found[i]);
    }
}

void TFindFile::DoSearchBegin() {
    if (OnSearchBegin) OnSearchBegin(*this);
}

void TFindFile::DoSearchFinish() {
    if (OnSearchFinish) OnSearchFinish(*this);
}

TFolderIgnore TFindFile::DoFolderChange(const std::string& folder) {
    TFolderIgnore ignore = TFolderIgnore::fiNone;
    if (!stopping() && OnFolderChange) OnFolderChange(*this, folder, ignore);
    return stopping() ? TFolderIgnore::fiNone : ignore;
}

void TFindFile::DoFileMatch(const TFileDetails& file) {
    if (stopping() || !OnFileMatch) return;
    OnFileMatch(*this, file);
}

bool TFindFile::IsAcceptable(const std::string& folder, const std::string& name,
                             const platform::FileDetails& d) {
    return !stopping() && activeCriteria_->MatchesButContent(folder, name, d);
}

} // namespace findfile
