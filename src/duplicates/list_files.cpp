/*
 * Saves and reloads the duplicate list as a clone record file and a node record file of fixed-size
 * records, each with a companion of long texts when any record needs one, plus a references file
 * of NUL-terminated paths. Archive rows in the references file start with kArchiveRowMark, which
 * lets loading tell them from reference rows. Saving writes every temporary file before committing
 * any of them. Loading drops records whose file or archive is no longer a regular file, and treats
 * an unreadable companion or references file as damage, deleting the whole set.
 */
#include "duplicates/list_files.h"

#include "duplicates/archive_entries.h"

#include "platform/atomic_file.h"
#include "platform/file_info.h"
#include "platform/paths.h"
#include "platform/short_string.h"
#include "shell/data_folders.h"
#include "shell/helpers.h"

#include <unordered_set>

namespace duplicates {

namespace fs = std::filesystem;

namespace {

// Records are acted on later (deleted, moved), so only a regular file still at its path counts.
bool stillThere(const std::string& path) {
    auto d = platform::fileDetails(platform::pathFromUtf8(path));
    // A failed lookup gives no details and counts as gone, as does a path now holding a folder or
    // a link.
    return d && d->kind == platform::FileKind::Regular;
}

template <typename Record, std::size_t Size, typename Encode>
std::string encodeAll(const std::vector<Record>& records, Encode encode, platform::LongTexts& longTexts) {
    std::string out;
    // Every record takes exactly Size bytes, so the output is records.size() * Size bytes and
    // loading can find record i at i * Size.
    out.reserve(records.size() * Size);
    unsigned char bytes[Size];
    for (const auto& r : records) {
        encode(r, bytes, &longTexts); // cannot fail with a companion to hold long texts
        out.append(reinterpret_cast<const char*>(bytes), Size);
    }
    return out;
}

// A record file and its companion, written as temporary files and put in place together.
struct RecordFileWriter {
    RecordFileWriter(const fs::path& path, std::string records, const platform::LongTexts& longTexts)
        : file(path), companion(ListFilePaths::longTextsOf(path)),
          companionPath(ListFilePaths::longTextsOf(path)), bytes(std::move(records)),
          longBytes(longTexts.serialize()), hasCompanion(!longTexts.empty()) {}
    // Only opens and fills the temporary files; the caller commits them later, so no old file is
    // replaced here.
    platform::Status write() {
        platform::Status done = file.open();
        if (done) done = file.write(bytes);
        if (done && hasCompanion) done = companion.open();
        if (done && hasCompanion) done = companion.write(longBytes);
        return done;
    }
    platform::AtomicFile file, companion;
    fs::path companionPath;
    std::string bytes, longBytes;
    bool hasCompanion;
};

// The companion of a record file; nullopt when it exists but cannot be read
// whole. A missing companion is empty: records that refer to it are then dropped.
std::optional<platform::LongTexts> readLongTexts(const fs::path& recordFile) {
    fs::path path = ListFilePaths::longTextsOf(recordFile);
    std::error_code ec;
    // A missing companion gives an empty set of long texts; a dangling link counts as present,
    // fails to read, and so makes the list damaged.
    if (!fs::exists(fs::symlink_status(path, ec))) return platform::LongTexts();
    auto bytes = platform::readWholeFile(path);
    if (!bytes) return std::nullopt;
    return platform::LongTexts::parse(*bytes);
}

} // namespace

ListFilePaths ListFilePaths::forListFile(const fs::path& listFile) {
    ListFilePaths files;
    files.clones = listFile;
    // Example: list.lst gives list.CLP as the node file; a list file already named x.CLP gives
    // x.CLP.CLP, so the two never share a path.
    files.nodes = fs::path(listFile).replace_extension(".CLP");
    if (files.nodes == files.clones) files.nodes += ".CLP"; // a list file named "x.CLP"
    return files;
}

ListFilePaths ListFilePaths::inFolder(const fs::path& folder) {
    fs::path dir = folder.empty() ? shell::dataFolder(shell::DataFolder::Duplicates) : folder;
    // Without a data folder both paths stay empty, which SaveCloneLists reports as
    // no_such_file_or_directory and OpenSavedCloneList as NotFound.
    if (dir.empty()) return {};
    return {dir / kCloneListFile, dir / kNodeListFile};
}

fs::path ListFilePaths::referencesOf(const fs::path& listFile) {
    fs::path p = listFile;
    p += kReferencesSuffix;
    return p;
}

fs::path ListFilePaths::longTextsOf(const fs::path& recordFile) {
    fs::path p = recordFile;
    p += kLongTextsSuffix;
    return p;
}

SaveOutcome SaveCloneLists(const std::vector<TCloneRecord>& clones, const std::vector<TNodeRecord>& nodes,
                           const ListFilePaths& files) {
    SaveOutcome outcome;
    if (files.clones.empty() || files.nodes.empty()) {
        outcome.error = std::make_error_code(std::errc::no_such_file_or_directory);
        return outcome;
    }
    platform::LongTexts cloneTexts, nodeTexts;
    std::string cloneBytes = encodeAll<TCloneRecord, kCloneRecordSize>(
        clones, [](const TCloneRecord& r, auto& b, auto* l) { return encodeCloneRecord(r, b, l); },
        cloneTexts);
    std::string nodeBytes = encodeAll<TNodeRecord, kNodeRecordSize>(
        nodes, [](const TNodeRecord& r, auto& b, auto* l) { return encodeNodeRecord(r, b, l); }, nodeTexts);
    RecordFileWriter cloneFile(files.clones, std::move(cloneBytes), cloneTexts);
    RecordFileWriter nodeFile(files.nodes, std::move(nodeBytes), nodeTexts);
    std::string references;
    // An archive row is written with the mark before its name and never as a reference row, even
    // when Reference is also set.
    for (const auto& r : clones)
        if (r.InArchive)
            references.append(1, kArchiveRowMark).append(r.FileName).push_back('\0');
        else if (r.Reference)
            references.append(r.FileName).push_back('\0');
    platform::AtomicFile referenceFile(ListFilePaths::referencesOf(files.clones));
    // Every temporary file is complete before any replaces its old file.
    platform::Status done = cloneFile.write();
    if (done) done = nodeFile.write();
    if (done && !references.empty()) done = referenceFile.open();
    if (done && !references.empty()) done = referenceFile.write(references);
    // Commit order is companions, then references, then clone file, then node file; after a failed
    // commit the later ones keep their old files.
    for (RecordFileWriter* w : {&cloneFile, &nodeFile})
        if (done && w->hasCompanion) done = w->companion.commit();
    if (done && !references.empty()) done = referenceFile.commit();
    if (done) done = cloneFile.file.commit();
    if (done) done = nodeFile.file.commit();
    outcome.saved = done.ok();
    if (!done) outcome.error = done.failure().code;
    if (outcome.saved) // a companion of an earlier save that this one does not need
        for (RecordFileWriter* w : {&cloneFile, &nodeFile}) {
            std::error_code ignored;
            if (!w->hasCompanion) fs::remove(w->companionPath, ignored);
        }
    // An empty references file is never written; an old one is removed so it cannot mark rows of
    // this save.
    if (outcome.saved && references.empty()) {
        std::error_code ignored;
        fs::remove(ListFilePaths::referencesOf(files.clones), ignored);
    }
    return outcome;
}

LoadOutcome OpenSavedCloneList(DuplicateScanObserver* observer, const ListFilePaths& files) {
    LoadOutcome outcome;
    const fs::path &clonePath = files.clones, &nodePath = files.nodes;
    std::error_code ec;
    if (clonePath.empty() || !fs::exists(fs::symlink_status(clonePath, ec))) {
        outcome.status = LoadStatus::NotFound;
        return outcome;
    }
    // Removes both record files, their companions and the references file, so a damaged list is
    // not tried again on the next load.
    auto damaged = [&] {
        std::error_code ignored;
        for (const fs::path& p : {clonePath, nodePath}) {
            fs::remove(p, ignored);
            fs::remove(ListFilePaths::longTextsOf(p), ignored);
        }
        fs::remove(ListFilePaths::referencesOf(clonePath), ignored);
        LoadOutcome bad;
        bad.status = LoadStatus::Damaged;
        return bad;
    };
    auto icon = [&](const std::string& path, IconList list) {
        return observer ? observer->imageIndex(path, list) : -1;
    };

    auto cloneTexts = readLongTexts(clonePath);
    // An unreadable companion turns into a failure here, so the list is treated as damaged without
    // reading the record file.
    auto cloneBytes = cloneTexts ? platform::readWholeFile(clonePath) : platform::Failure();
    if (!cloneBytes) return damaged();
    // A reference row taken for an ordinary one could be marked: a list whose
    // reference paths cannot be read is no list to use.
    std::unordered_set<std::string> references, archiveRows;
    if (fs::path file = ListFilePaths::referencesOf(clonePath); fs::exists(fs::symlink_status(file, ec))) {
        auto text = platform::readWholeFile(file);
        // Every path must end in NUL, so a file cut short mid-path is damage rather than a shorter
        // list.
        if (!text || (!text->empty() && text->back() != '\0')) return damaged();
        for (std::size_t from = 0; from < text->size();) {
            std::size_t end = text->find('\0', from);
            // The mark is stripped from archive rows; both sets are keyed by the row's FileName as
            // saved.
            if ((*text)[from] == kArchiveRowMark)
                archiveRows.emplace(*text, from + 1, end - from - 1);
            else
                references.emplace(*text, from, end - from);
            from = end + 1;
        }
    }
    std::string bytes = std::move(*cloneBytes);
    const std::size_t cloneCount = bytes.size() / kCloneRecordSize;
    // An incomplete last record counts as one that cannot be read.
    outcome.clonesDropped = bytes.size() % kCloneRecordSize != 0 ? 1 : 0;
    if (observer) observer->progressStarted(cloneCount);
    for (std::size_t i = 0; i < cloneCount; ++i) {
        auto r = decodeCloneRecord(
            reinterpret_cast<const unsigned char*>(bytes.data()) + i * kCloneRecordSize, &*cloneTexts);
        // Reference and InArchive are not taken from the decoded record but from the sets read
        // above.
        const bool inArchive = r && archiveRows.count(r->FileName) > 0;
        // An archive's row stays while its archive does.
        auto parts = inArchive ? splitArchiveRowPath(r->FileName) : std::nullopt;
        // An archive row whose path no longer splits, or whose archive is gone, is dropped like a
        // missing file.
        if (r && (inArchive ? parts && stillThere(parts->archive) : stillThere(r->FileName))) {
            r->ImageIndex = icon(r->FileName, IconList::Clones);
            r->Reference = references.count(r->FileName) > 0;
            r->InArchive = inArchive;
            outcome.clones.push_back(std::move(*r));
        } else {
            ++outcome.clonesDropped;
        }
        // Progress counts every clone record, kept or dropped; node records report none.
        if (observer) observer->progressed(i + 1);
    }

    auto nodeTexts = readLongTexts(nodePath);
    auto nodeBytes = nodeTexts ? platform::readWholeFile(nodePath) : platform::Failure();
    if (!nodeBytes) return damaged();
    bytes = std::move(*nodeBytes);
    const std::size_t nodeCount = bytes.size() / kNodeRecordSize;
    outcome.nodesDropped = bytes.size() % kNodeRecordSize != 0 ? 1 : 0;
    std::unordered_set<std::string> seenTypes;
    TypeNames typeNames;
    for (std::size_t i = 0; i < nodeCount; ++i) {
        auto n = decodeNodeRecord(reinterpret_cast<const unsigned char*>(bytes.data()) + i * kNodeRecordSize,
                                  &*nodeTexts);
        if (!n || !stillThere(n->NodePath)) {
            ++outcome.nodesDropped;
            continue;
        }
        n->NodeImage = icon(n->NodePath, IconList::Nodes);
        std::string type = typeNames.of(n->NodePath);
        // Type names are collected once each, in the order their first node appears.
        if (seenTypes.insert(type).second) outcome.types.push_back(std::move(type));
        outcome.nodes.push_back(std::move(*n));
    }
    outcome.status = LoadStatus::Loaded;
    return outcome;
}

} // namespace duplicates
