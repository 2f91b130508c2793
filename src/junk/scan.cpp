/*
 * Scans disk for junk by running rule steps in order and building one category of file records for
 * each run of steps that share a check box and caption. StepCollector gathers candidates for a
 * single step from its listed files, walked folders, per-item folders or launcher folders,
 * filtering on name masks, owner, age and skip rules. runJunkScan then sorts and deduplicates each
 * category's paths and turns them into records. When every step has run, countHardLinksOnce zeroes
 * the sizes of hard-linked files that removal would not free. The observer is polled throughout,
 * and a cancellation empties the result.
 */
#include "junk/scan.h"

#include "junk/categories.h"
#include "junk/mask.h"
#include "platform/atomic_file.h"
#include "platform/desktop.h"
#include "platform/file.h"
#include "platform/file_info.h"
#include "platform/file_use.h"
#include "platform/item_action.h"
#include "platform/locale_format.h"
#include "platform/paths.h"
#include "platform/shortcuts.h"
#include "platform/walker.h"
#include "shell/helpers.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace junk {

namespace {

using platform::FileDetails;
using platform::FileKind;

// One candidate: the details read when it was found, plus the recorded identity that later lets a
// clean act on the same object and not on whatever replaced it.
struct Found {
    FileDetails details;
    platform::ItemIdentity item; // item.path: the path as listed
};

// Names of the desktop session's own entries at the top of a temporary folder.
const MaskSet& sessionNames() {
    // Built on the first call and reused; both skipFolder and visitFile match these names only at
    // depth 1, directly under the walked folder.
    static const MaskSet names({".X11-unix", ".ICE-unix", ".XIM-unix", ".font-unix", ".Test-unix", ".X*-lock",
                                "systemd-private-*", "ssh-*", "tmux-*", "krb5cc*", "pulse-*", "dbus-*",
                                "snap-private-tmp", "verlane-*"});
    return names;
}

// Lowers byte by byte with the C tolower, casting through unsigned char so bytes above 127 are
// never passed as negative values.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

bool contains(const std::vector<std::string>& list, std::string_view item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// The text must be strictly longer than the ending, so ".gz" alone does not count as ending in
// ".gz", and stripping the ending always leaves a name.
bool endsWith(std::string_view text, std::string_view end) {
    return text.size() > end.size() && text.substr(text.size() - end.size()) == end;
}

// The name of the file a rotated log came from ("x.log.2.gz" -> "x.log"), empty
// when the name is no rotation: a number (up to three digits) or a date
// (eight digits after "-"), then a compression suffix, or ".old".
std::string rotatedFrom(std::string_view name) {
    // Trace for "x.log.2.gz": ".gz" is stripped, giving "x.log.2"; one digit follows a '.', so
    // "x.log" is returned. "app.log-12345678" loses eight digits after '-'. A compression suffix
    // by itself is also a rotation, so "syslog.gz" gives "syslog".
    bool rotated = false;
    for (std::string_view packed : {".gz", ".xz", ".bz2", ".zst"})
        if (endsWith(name, packed)) {
            name.remove_suffix(packed.size());
            rotated = true;
            break;
        }
    if (endsWith(name, ".old")) {
        name.remove_suffix(4);
        rotated = true;
    } else {
        std::size_t digits = 0;
        // Counts the trailing run of decimal digits, scanning back from the end of the (possibly
        // already stripped) name.
        while (digits < name.size() && name[name.size() - 1 - digits] >= '0' &&
               name[name.size() - 1 - digits] <= '9')
            ++digits;
        const char mark = digits < name.size() ? name[name.size() - 1 - digits] : '\0';
        // Requires at least one character before the mark, so ".1" or "-12345678" on its own is
        // not treated as a rotation.
        if (digits + 1 < name.size() && ((mark == '.' && digits <= 3) || (mark == '-' && digits == 8))) {
            name.remove_suffix(digits + 1);
            rotated = true;
        }
    }
    return rotated && !name.empty() ? std::string(name) : std::string();
}

// Gathers the candidates of one step into a caller's vector. It is built fresh for each step, so
// the process snapshot and current time are taken once per step and reused across every folder of
// that step.
class StepCollector {
public:
    StepCollector(const JunkStep& step, ScanObserver& observer)
        : step_(step), observer_(observer), masks_(step.masks), skipFolderMasks_(step.filter.skipFolderMasks),
          now_(std::chrono::system_clock::now()) {}

    // Appends to out; false when the observer asked to stop.
    bool collect(std::vector<Found>& out) {
        // Used by add(); collect must have set it before any walk or file check runs.
        out_ = &out;
        for (const std::string& file : step_.files)
            addSingleFile(file);
        for (const std::string& folder : step_.folders)
            if (!(step_.kind == StepKind::FolderPerItem || step_.kind == StepKind::EntryPerItem
                      ? collectFolders(folder)
                      : walkFolder(folder, false)))
                return false;
        // Launcher folders are walked with no depth limit and their files are matched against the
        // launcher mask, not the step's masks.
        if (step_.kind == StepKind::BrokenShortcuts)
            for (const std::string& folder : step_.launcherFolders)
                if (!walkFolder(folder, true)) return false;
        return !stopped_;
    }

private:
    // Example: with untouchedFor of 7 days, a file last read 3 days ago fails even if it was
    // written a year ago, because the later of the write and access times counts.
    bool passesFilter(const FileDetails& d) const {
        const FileFilter& f = step_.filter;
        if (f.ownOnly && d.owner != uid_) return false;
        if (f.untouchedFor.count() > 0) {
            auto last = std::max(d.lastWrite, d.lastAccess);
            if (now_ - last < f.untouchedFor) return false;
        }
        return true;
    }

    // A path found twice (a file also below a walked folder) is listed once after the sort.
    void add(const FileDetails& d, platform::ItemIdentity item) { out_->push_back({d, std::move(item)}); }

    // A recent-documents list without one document is what a clean leaves behind.
    static bool listsNothing(const std::string& path) {
        // An unreadable file yields false, so the file is kept as a candidate.
        auto text = platform::readWholeFile(platform::pathFromUtf8(path));
        return text && text->find("<bookmark ") == std::string::npos;
    }

    void addSingleFile(const std::string& path) {
        auto d = platform::fileDetails(platform::pathFromUtf8(path));
        if (!d || d->kind != FileKind::Regular || !passesFilter(*d)) return;
        // Skips a list that already holds no entries, since recreating it would free nothing.
        if (step_.action == CleanAction::TrashAndRecreate && listsNothing(path)) return;
        auto item = platform::recordNamedItem(path);
        // Replaced between the two looks: list it on the next scan.
        if (!item || item->kind != FileKind::Regular ||
            !(item->identity == platform::FileIdentity{d->device, d->inode}))
            return;
        add(*d, std::move(*item));
    }

    bool skipFolder(const platform::WalkEntry& e) const {
        const FileFilter& f = step_.filter;
        std::string_view name = e.name();
        // Folder names match exactly and case-sensitively; skipFolders compares the entry's whole
        // path as the walk produced it.
        if (contains(f.skipFolderNames, name) || contains(f.skipFolders, *e.path)) return true;
        if (skipFolderMasks_.matches(name)) return true;
        // Session entries such as ".X11-unix" are skipped only at the top of the folder; the same
        // names deeper down are walked.
        return f.skipSessionFolders && e.depth == 1 && sessionNames().matches(name);
    }

    // A rotated log: its live log, the same name without the rotation, is beside it.
    bool isRotatedLog(const platform::WalkEntry& e) const {
        std::string base = rotatedFrom(e.name());
        if (base.empty()) return false;
        // The folder is the path up to the separator before the name; an entry with nameOffset 0
        // gets an empty folder.
        const std::string folder = e.path->substr(0, e.nameOffset ? e.nameOffset - 1 : 0);
        // Unless the step accepts any name, the base must end in ".log" or sit in a folder named
        // log or logs in any case. Example: "/var/log/syslog.1" passes by its parent and needs
        // "/var/log/syslog" to exist as a regular file.
        if (!step_.filter.anyLogName && !endsWith(base, ".log")) {
            std::string parent = lower(platform::fileNamePart(folder));
            if (parent != "log" && parent != "logs") return false;
        }
        auto live = platform::fileDetails(platform::pathFromUtf8(platform::joinPath(folder, base)));
        return live && live->kind == FileKind::Regular;
    }

    // Names are matched first; only candidates are asked for their details.
    void visitFile(const platform::WalkEntry& e, bool launchers) {
        // Files are recorded against root_; when no root was recorded, nothing from this walk can
        // be listed.
        if (!root_) return;
        std::string_view name = e.name();
        if (step_.filter.skipSessionFolders && e.depth == 1 && sessionNames().matches(name)) return;
        bool candidate;
        // In the launcher walk only desktop entries or shell links are candidates; in a normal
        // broken-shortcuts walk only symlinks not named in skipNames are.
        if (step_.kind == StepKind::BrokenShortcuts)
            candidate = launchers ? e.kind == FileKind::Regular && launcherMask().matches(name)
                                  : e.kind == FileKind::Symlink && !contains(step_.filter.skipNames, name);
        else if (step_.kind == StepKind::RotatedLogs)
            candidate = e.kind == FileKind::Regular && isRotatedLog(e);
        else // sockets, FIFOs, devices and links are never junk to remove
            candidate = e.kind == FileKind::Regular && masks_.matches(name);
        if (!candidate) return;
        // Through the open folder, without the birth time: owner, times and size are all a step asks.
        auto d = e.readDetails();
        // A kind that changed between listing and reading means the entry was replaced, so it is
        // left for a later scan.
        if (!d || d->kind != e.kind) return;
        bool wanted = step_.kind == StepKind::BrokenShortcuts
                          ? platform::readShortcut(*e.path).status == platform::ShortcutInfo::Status::Broken
                          : passesFilter(*d);
        platform::ItemIdentity item;
        if (wanted && platform::recordItem(root_, *e.path, *d, item)) add(*d, std::move(item));
    }

    bool walkFolder(const std::string& folder, bool launchers) {
        if (folder.empty()) return true;
        if (contains(step_.filter.skipFolders, folder)) return true;
        // A category folder that is a link (thumbnails -> Documents) is never entered.
        auto root = platform::recordRoot(folder, false);
        if (!root) return true;
        root_ = std::make_shared<const platform::ScanRoot>(std::move(*root));
        platform::WalkOptions options;
        options.details = false;
        options.oneFileSystem = true;
        options.oneMount = true;
        options.followRootLink = false; // not even when it became one since it was recorded
        // The step's maxDepth applies only to normal folders; launcher folders pass -1.
        options.maxDepth = launchers ? -1 : step_.maxDepth;
        std::size_t visits = 0;
        auto result = platform::walk(folder, options, [&](const platform::WalkEntry& e) {
            // Asks the observer only on every 256th entry, because the check may run the window's
            // events and would otherwise dominate walks of large trees.
            if ((++visits & 255) == 0 && observer_.cancelled()) {
                stopped_ = true;
                return platform::WalkAction::Stop;
            }
            if (e.visit != platform::WalkVisit::Entry) return platform::WalkAction::Continue;
            // Pruning stops a skipped folder's whole subtree from being read, not just its
            // entries.
            if (e.kind == FileKind::Directory)
                return skipFolder(e) ? platform::WalkAction::Prune : platform::WalkAction::Continue;
            visitFile(e, launchers);
            return platform::WalkAction::Continue;
        });
        // Missing, skipped or unrecordable folders return true, counting as nothing found; only a
        // stop requested by the observer returns false.
        return result != platform::WalkResult::Stopped;
    }

    // A program that runs under the folder's name, or a lock file in it that
    // another program has open.
    bool inUse(const std::string& folder, std::string_view name) {
        // The process list is taken on the first folder that needs it and then kept for the rest
        // of the step.
        if (!processes_) {
            processes_.emplace();
            for (const auto& p : platform::processes().snapshot())
                processes_->insert(lower(p.executableName));
        }
        // Example: a folder "Slack" is in use when any running executable is named "slack" in any
        // case.
        if (processes_->count(lower(std::string(name)))) return true;
        auto entries = platform::listDirectory(platform::pathFromUtf8(folder));
        if (!entries) return false;
        static const MaskSet locks({"lock", ".lock", "*.lock", "LOCK", "*.lck", "lockfile"});
        for (const auto& entry : *entries) {
            // Only regular files named like lock files are opened, and a lock file that cannot be
            // opened does not count as in use.
            if (entry.details.kind != FileKind::Regular || !locks.matches(entry.name)) continue;
            auto file =
                platform::File::open(platform::joinPath(folder, entry.name), platform::OpenMode::Read);
            if (file && platform::openElsewhere(*file) == platform::OpenElsewhere::Yes) return true;
        }
        return false;
    }

    // Each folder directly below parent as one item: what all its files take on disk.
    bool collectFolders(const std::string& parent) {
        // Each parent gets its own recorded root, replacing root_ from any earlier folder of the
        // step.
        auto root = platform::recordRoot(parent, false);
        if (!root) return true;
        root_ = std::make_shared<const platform::ScanRoot>(std::move(*root));
        auto entries = platform::listDirectory(platform::pathFromUtf8(parent));
        if (!entries) return true;
        for (const auto& entry : *entries) {
            if (observer_.cancelled()) return false;
            const bool file =
                entry.details.kind == FileKind::Regular || entry.details.kind == FileKind::Symlink;
            // FolderPerItem takes only directories; EntryPerItem also takes regular files and
            // symlinks directly under the parent, each as one item.
            if (entry.details.kind != FileKind::Directory && !(file && step_.kind == StepKind::EntryPerItem))
                continue;
            // An empty mask list means every entry qualifies.
            if (!step_.masks.empty() && !masks_.matches(entry.name)) continue;
            std::string folder = platform::joinPath(parent, entry.name);
            if (file) {
                auto d = platform::fileDetails(platform::pathFromUtf8(folder));
                platform::ItemIdentity item;
                // A file item is re-read by path and dropped if its kind differs from the
                // listing's, which means it was replaced meanwhile.
                if (d && d->kind == entry.details.kind && platform::recordItem(root_, folder, *d, item))
                    add(*d, std::move(item));
                continue;
            }
            if (contains(step_.filter.skipFolderNames, entry.name) || skipFolderMasks_.matches(entry.name) ||
                contains(step_.filter.skipFolders, folder))
                continue;
            if (step_.filter.skipFoldersInUse && inUse(folder, entry.name)) continue;
            auto d = platform::fileDetails(platform::pathFromUtf8(folder));
            // The entry is re-read so that a folder replaced by a file or link after listing is
            // skipped, and so the owner check uses its current owner.
            if (!d || d->kind != FileKind::Directory || (step_.filter.ownOnly && d->owner != uid_)) continue;
            std::uint64_t total = 0;
            platform::WalkOptions options;
            options.oneFileSystem = true;
            options.oneMount = true;
            options.followRootLink = false;
            std::size_t visits = 0;
            auto walked = platform::walk(folder, options, [&](const platform::WalkEntry& e) {
                if ((++visits & 255) == 0 && observer_.cancelled()) {
                    stopped_ = true;
                    return platform::WalkAction::Stop;
                }
                // Files with more than one name are left out of the total, since removing this
                // folder alone may not free their blocks.
                if (e.visit == platform::WalkVisit::Entry && e.details && e.details->links <= 1)
                    total += e.details->allocated;
                return platform::WalkAction::Continue;
            });
            if (walked == platform::WalkResult::Stopped) return false;
            platform::ItemIdentity item;
            // The folder is recorded with its own details and the summed size is applied only to
            // the shown copy.
            if (!platform::recordItem(root_, folder, *d, item)) continue;
            FileDetails shown = *d;
            shown.allocated = total;
            // Setting links to 1 keeps countHardLinksOnce from treating a folder item as a shared
            // file.
            shown.links = 1;
            add(shown, std::move(item));
        }
        return true;
    }

    static const MaskSet& launcherMask() {
        // Shell links on Windows, desktop entries here.
        static const MaskSet mask({thisSystem() == System::Windows ? "*.lnk" : "*.desktop"});
        return mask;
    }

    const JunkStep& step_;
    ScanObserver& observer_;
    // Compiled once from the step so that each file name is matched without rebuilding the masks.
    MaskSet masks_;
    MaskSet skipFolderMasks_;
    std::chrono::system_clock::time_point now_;
    // Asked once: a walk of /tmp checks the owner of hundreds of thousands of files.
    std::uint32_t uid_ = platform::currentUserId();
    std::vector<Found>* out_ = nullptr;
    std::shared_ptr<const platform::ScanRoot> root_;           // of the folder being walked
    std::optional<std::unordered_set<std::string>> processes_; // executable names, lower case, once
    bool stopped_ = false;
};

// A file with several names frees its blocks only when every name goes: it
// counts once when all its names are listed, and nothing while one stays.
void countHardLinksOnce(JunkResult& result) {
    // Names that the scan listed for one file, plus how many names the file has on disk.
    struct Names {
        std::uint32_t links = 0;
        std::vector<TJunkFileRecord*> listed;
    };
    // Keyed by device and inode, so names of one file found in different categories meet in one
    // entry.
    std::map<std::pair<std::uint64_t, std::uint64_t>, Names> shared;
    for (TSearchGroups& category : result.FIDLIST)
        for (TJunkFileRecord& record : category.Details)
            if (record.links > 1) {
                Names& names = shared[{record.item.identity.device, record.item.identity.inode}];
                names.links = record.links;
                names.listed.push_back(&record);
            }
    if (shared.empty()) return;
    for (auto& [identity, names] : shared) {
        // The same path listed by two categories is one name.
        std::set<std::string> paths;
        for (const TJunkFileRecord* record : names.listed)
            paths.insert(record->Caption);
        // Example: a file with 3 links listed under 2 distinct paths keeps no size anywhere;
        // listed under all 3, only its first listed record keeps the size.
        bool allNames = paths.size() >= names.links;
        for (std::size_t i = 0; i < names.listed.size(); ++i)
            if (!allNames || i > 0) names.listed[i]->Size = 0;
    }
    // Totals are rebuilt from the adjusted record sizes; GrandCnt and each fChildren keep counting
    // every record, including those set to zero.
    result.GrandSz = 0;
    result.tileBytes = {};
    for (TSearchGroups& category : result.FIDLIST) {
        category.Size = 0;
        for (const TJunkFileRecord& record : category.Details)
            category.Size += record.Size;
        category.StaticTxt = staticText(category.Size, category.fChildren);
        category.Footer = footerText(category.Size);
        result.GrandSz += category.Size;
        if (category.tile >= 0 && category.tile < kTileCount)
            result.tileBytes[category.tile] += category.Size;
    }
}

} // namespace

// Compares ASCII letters without case, then breaks ties so the order is strict. Example: "/tmp/B"
// sorts after "/tmp/a" because 'b' > 'a'; of "A" and "a", the byte compare puts "A" first. Equal
// paths compare equal, so duplicates end up adjacent.
bool pathLess(const std::string& a, const std::string& b) {
    const std::size_t n = std::min(a.size(), b.size());
    // ASCII case folding inline: the locale's tolower per byte was the sort's main cost.
    auto fold = [](char c) {
        auto u = static_cast<unsigned char>(c);
        return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u + ('a' - 'A')) : u;
    };
    for (std::size_t i = 0; i < n; ++i) {
        // Paths of one category share long folders: equal bytes are skipped eight at a time.
        for (std::uint64_t x, y; i + 8 <= n; i += 8) {
            // memcpy reads the eight bytes without depending on the alignment of the string data.
            std::memcpy(&x, a.data() + i, 8);
            std::memcpy(&y, b.data() + i, 8);
            if (x != y) break;
        }
        while (i < n && a[i] == b[i])
            ++i;
        // The common length was reached with every byte equal, so only the lengths can still
        // differ.
        if (i == n) break;
        auto ca = fold(a[i]), cb = fold(b[i]);
        if (ca != cb) return ca < cb;
    }
    // With one path a prefix of the other ignoring case, the shorter sorts first.
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

// The loop index jumps from group to group: first..last are the steps of one category. Every step
// in the group is collected into one found vector before any records are built.
ScanEnd runJunkScan(const std::vector<JunkStep>& steps, const BoxChecked& isChecked, JunkResult& result,
                    ScanObserver& observer) {
    result.clear();
    bool cancelled = false;
    for (std::size_t first = 0; first < steps.size() && !cancelled;) {
        // Steps in a row that share a box and a caption give one category.
        std::size_t last = first + 1;
        // A step with an empty box is never merged, so it forms a category on its own and runs
        // without being checked.
        while (last < steps.size() && !steps[first].box.empty() && steps[last].box == steps[first].box &&
               steps[last].group == steps[first].group && steps[last].description == steps[first].description)
            ++last;
        const JunkStep& step = steps[first];
        const std::size_t next = last;
        if ((cancelled = observer.cancelled())) break;
        // Only the first step's box is asked, and only now, so a box ticked or cleared while
        // earlier steps ran still takes effect.
        if (!step.box.empty() && !(isChecked && isChecked(step.box))) {
            first = next;
            continue;
        }
        std::vector<Found> found;
        bool looked = false;
        for (std::size_t i = first; i < last && !cancelled; ++i) {
            // Counts whether any step had files or folders configured, not whether anything was
            // found.
            looked = looked || !steps[i].files.empty() || !steps[i].folders.empty();
            observer.stepStarted(steps[i]);
            // A cancelled collect ends the group at once; what was already found is discarded with
            // the result.
            if (!StepCollector(steps[i], observer).collect(found)) cancelled = true;
        }
        first = next;
        if (cancelled) break;
        // The order is sorted, not the records: moving them costs more than comparing.
        std::vector<std::uint32_t> order(found.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = static_cast<std::uint32_t>(i);
        std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
            return pathLess(found[a].item.path, found[b].item.path);
        });
        // unique works because pathLess keeps identical paths adjacent, so a path found by two
        // steps of the group gets one record.
        order.erase(std::unique(order.begin(), order.end(),
                                [&](std::uint32_t a, std::uint32_t b) {
                                    return found[a].item.path == found[b].item.path;
                                }),
                    order.end());
        TSearchGroups category;
        category.fGroup = step.group;
        category.Description = step.description;
        category.box = step.box;
        category.tile = step.tile;
        category.browser = step.browser;
        category.action = step.action;
        // Also polled per record, so a very large category can still be cancelled while its
        // records are built.
        observer.collecting(order.size());
        category.Details.reserve(order.size());
        for (std::size_t i = 0; i < order.size(); ++i) {
            if ((cancelled = observer.cancelled())) break;
            Found& f = found[order[i]];
            TJunkFileRecord record;
            record.Caption = f.item.path;
            // What removing it frees: its blocks on disk, not its length (a sparse file takes little).
            record.Size = static_cast<std::int64_t>(f.details.allocated);
            record.links = f.details.links;
            record.modified = f.details.lastWrite;
            record.item = std::move(f.item);
            category.Size += record.Size;
            category.Details.push_back(std::move(record));
            observer.collected(i + 1);
        }
        if (cancelled) break;
        category.fChildren = static_cast<std::int64_t>(category.Details.size());
        category.StaticTxt = staticText(category.Size, category.fChildren);
        category.Footer = footerText(category.Size);
        // A program with no profile here leaves its tile bare.
        if (step.tile >= 0 && step.tile < kTileCount && looked) {
            result.tileBytes[step.tile] += category.Size;
            result.tileTouched[step.tile] = true;
        }
        // An empty category is dropped but its tile was already marked touched above, so a profile
        // with nothing to clean still shows as looked at.
        if (category.Details.empty()) continue;
        result.GrandSz += category.Size;
        result.GrandCnt += category.fChildren;
        result.FIDLIST.push_back(std::move(category));
        observer.categoryAdded(result);
    }
    // Clearing here means a cancelled scan never leaves a partial result for the caller to show.
    if (cancelled) {
        result.clear();
        return ScanEnd::Cancelled;
    }
    // Runs once over all categories, because names of one file may be listed by different steps.
    countHardLinksOnce(result);
    return ScanEnd::Completed;
}

// Caches the type text in the record, so each record is typed at most once.
const std::string& typeText(TJunkFileRecord& record) {
    if (!record.fType.empty()) return record.fType;
    if (record.item.kind == FileKind::Directory) return record.fType = "File folder";
    std::string name = platform::fileNamePart(record.Caption);
    std::string ext = platform::extensionPart(name);
    // A name without an extension ("Makefile", "README") is typed whole: no shared answer.
    if (ext.empty()) return record.fType = GetFileType(name);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    static std::mutex lock;
    static std::unordered_map<std::string, std::string> byExtension;
    std::lock_guard<std::mutex> hold(lock);
    auto it = byExtension.find(ext);
    // Each lower-cased extension is asked once by name "x" plus the extension; the map is shared
    // by all records and guarded by the mutex.
    if (it == byExtension.end()) it = byExtension.emplace(ext, GetFileType("x" + ext)).first;
    return record.fType = it->second;
}

const std::string& dateText(TJunkFileRecord& record) {
    // Formats on first request and keeps the text in the record.
    if (record.fDate.empty()) record.fDate = platform::formatDateTime(record.modified);
    return record.fDate;
}

// Example shape: a display size, then " in 12 files".
std::string staticText(std::int64_t bytes, std::int64_t count) {
    return ConvertToDisplaySize(bytes) + " in " + std::to_string(count) + " files";
}

std::string footerText(std::int64_t bytes) {
    return ConvertToDisplaySize(bytes) + " can be freed";
}

} // namespace junk
