#include "findfile/find_file.h"

#include "findfile/work_pool.h"
#include "platform/folder_reader.h"
#include "platform/time_convert.h"

#include <algorithm>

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

TFindFile::~TFindFile() {
    destroying_ = true;
    Abort();
    if (worker_.joinable()) worker_.join();
}

void TFindFile::Execute() {
    if (busy_) return;
    if (worker_.joinable()) // an earlier threaded search whose end notice has not arrived yet
        worker_.join();
    busy_ = true;
    aborted_ = false;
    lastError_.clear();
    missingFolders_.clear();
    activeCriteria_ = std::make_unique<TSearchCriteria>();
    activeCriteria_->Assign(Criteria);
    subfolderOffAttrs_ = activeCriteria_->Attributes.OffAttributes & kSubfolderAttrMask;
    needsDetails_ = activeCriteria_->NeedsDetails();
    DoSearchBegin();
    if (!Threaded) {
        try {
            runSearch();
        } catch (...) {
            finish();
            throw;
        }
        finish();
        return;
    }
    try {
        std::weak_ptr<int> alive = life_;
        worker_ = std::thread([this, alive] {
            runGuarded();
            if (PostFinish)
                PostFinish([this, alive] {
                    if (alive.lock()) finishThreaded();
                });
        });
    } catch (...) {
        finish();
        throw;
    }
}

void TFindFile::Abort() {
    if (busy_) aborted_ = true;
}

void TFindFile::WaitFor() {
    finishThreaded();
}

void TFindFile::finishThreaded() {
    if (!worker_.joinable()) return;
    worker_.join();
    finish();
}

void TFindFile::finish() {
    activeCriteria_.reset();
    activeTarget_ = nullptr;
    busy_ = false;
    DoSearchFinish();
}

void TFindFile::runGuarded() {
    try {
        runSearch();
    } catch (const std::exception& e) {
        lastError_ = e.what();
    } catch (...) {
        lastError_ = "Unknown error while searching";
    }
}

void TFindFile::runSearch() {
    // Reading contents is most of a content search's time: it runs on every core.
    const bool reads = !activeCriteria_->Content.Phrase().empty();
    WorkPool pool(reads ? std::max(1u, std::thread::hardware_concurrency()) - 1 : 0);
    pool_ = &pool;
    struct Reset {
        WorkPool*& pool;
        ~Reset() { pool = nullptr; }
    } reset{pool_};
    const TTargetPaths& targets = activeCriteria_->Files.TargetPaths();
    for (std::size_t i = 0; i < targets.Count() && !aborted_; ++i) {
        level_ = 0;
        activeTarget_ = &targets.Items(i);
        activeMasks_.clear();
        for (const auto& m : activeTarget_->FileMasks)
            activeMasks_.emplace_back(m);
        platform::FolderReader dir;
        std::error_code error;
        bool opened = dir.open(activeTarget_->Folder, error);
        if (!opened &&
            (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory)) {
            missingFolders_.push_back(activeTarget_->Folder);
            continue;
        }
        searchFolder(dir, opened, activeTarget_->Folder);
    }
}

void TFindFile::searchFolder(platform::FolderReader& dir, bool opened, const std::string& folder) {
    if (aborted_) return;
    const int level = ++level_;
    const TFolderIgnore ignore = DoFolderChange(folder);
    const TTargetPath& target = *activeTarget_;

    std::vector<platform::FolderItem> items;
    std::error_code error;
    if (opened) dir.readAll(items, error); // what could be read is still searched
    // Each entry is stat'ed at most once, and only when a test needs it.
    std::vector<std::optional<platform::FileDetails>> details(items.size());
    std::vector<bool> statDone(items.size());
    auto detailsOf = [&](std::size_t i) -> const std::optional<platform::FileDetails>& {
        if (!statDone[i]) {
            std::error_code ec;
            details[i] = dir.details(items[i].name, ec);
            statDone[i] = true;
        }
        return details[i];
    };

    const bool reportHere = ignore == TFolderIgnore::fiNone || ignore == TFolderIgnore::fiJustSubfolders;
    if (reportHere && level >= target.MinLevel) {
        // A content search whose other tests need only kinds and names reads every
        // candidate anyway: it stats only what it reports.
        const bool reads = !activeCriteria_->Content.Phrase().empty();
        const bool listedOnly = reads && !needsDetails_;
        std::vector<char> listed(listedOnly ? items.size() : 0);
        std::vector<std::size_t> passed; // in report order: mask by mask, then as listed
        for (const FileMask& mask : activeMasks_) {
            for (std::size_t i = 0; i < items.size(); ++i) {
                if (aborted_) break;
                if (!nameMatches(mask, items[i].name)) continue;
                if (listedOnly && items[i].kind != platform::FileKind::Unknown && !statDone[i]) {
                    platform::FileDetails d;
                    d.kind = items[i].kind;
                    d.attributes = platform::listedAttributes(d.kind, items[i].name);
                    details[i] = d;
                    statDone[i] = true;
                    listed[i] = 1;
                }
                const auto& d = detailsOf(i);
                if (d && IsAcceptable(folder, items[i].name, *d)) passed.push_back(i);
            }
        }
        // The folder's contents are read together, each file once, and reported in order.
        std::vector<char> readOk(items.size(), 1);
        if (reads && !passed.empty()) {
            std::vector<std::size_t> toRead = passed;
            std::sort(toRead.begin(), toRead.end());
            toRead.erase(std::unique(toRead.begin(), toRead.end()), toRead.end());
            pool_->run(toRead.size(), [&](std::size_t k) {
                const std::size_t i = toRead[k];
                readOk[i] = !aborted_ && activeCriteria_->MatchesContentIn(dir, items[i].name, *details[i]);
            });
        }
        for (std::size_t i : passed) {
            if (aborted_) break;
            if (!readOk[i]) continue;
            if (listedOnly && listed[i]) { // found: now its size and times
                std::error_code ec;
                auto d = dir.details(items[i].name, ec);
                listed[i] = 0;
                if (!d || d->kind != details[i]->kind) {
                    readOk[i] = 0; // gone or replaced since it was read
                    continue;
                }
                details[i] = d;
            }
            DoFileMatch(folder, items[i].name, *details[i]);
        }
    }

    const bool enter = ignore == TFolderIgnore::fiNone || ignore == TFolderIgnore::fiJustThis;
    if (target.Recursive && enter && opened && (target.MaxLevel == 0 || level < target.MaxLevel)) {
        for (std::size_t i = 0; i < items.size() && !aborted_; ++i) {
            platform::FileKind kind = items[i].kind;
            if (kind == platform::FileKind::Unknown ||
                (kind == platform::FileKind::Directory && subfolderOffAttrs_)) {
                const auto& d = detailsOf(i);
                if (!d) continue;
                kind = d->kind;
                if (d->attributes & subfolderOffAttrs_) continue;
            }
            if (kind != platform::FileKind::Directory) continue;
            std::string sub = folder + items[i].name + '/';
            platform::FolderReader child;
            std::error_code childError;
            bool childOpened = child.openChild(dir, items[i].name, sub, childError);
            if (childOpened || childError) // a folder that cannot be read is entered but yields nothing
                searchFolder(child, childOpened, sub);
        }
    }
    --level_;
}

void TFindFile::DoSearchBegin() {
    if (OnSearchBegin) OnSearchBegin(*this);
}

void TFindFile::DoSearchFinish() {
    if (OnSearchFinish && !destroying_) OnSearchFinish(*this);
}

TFolderIgnore TFindFile::DoFolderChange(const std::string& folder) {
    TFolderIgnore ignore = TFolderIgnore::fiNone;
    if (!aborted_ && OnFolderChange) OnFolderChange(*this, folder, ignore);
    return aborted_ ? TFolderIgnore::fiNone : ignore;
}

void TFindFile::DoFileMatch(const std::string& folder, const std::string& name,
                            const platform::FileDetails& d) {
    if (aborted_ || !OnFileMatch) return;
    TFileDetails file;
    file.Location = folder;
    file.Name = name;
    file.Attributes = d.attributes;
    file.Size = d.size;
    file.CreatedTime = platform::toDateTimeValue(d.creation);
    file.ModifiedTime = platform::toDateTimeValue(d.lastWrite);
    file.AccessedTime = platform::toDateTimeValue(d.lastAccess);
    OnFileMatch(*this, file);
}

bool TFindFile::IsAcceptable(const std::string& folder, const std::string& name,
                             const platform::FileDetails& d) {
    return !aborted_ && activeCriteria_->MatchesButContent(folder, name, d);
}

} // namespace findfile
