#include "duplicates/list_files.h"

#include "platform/atomic_file.h"
#include "platform/file_info.h"
#include "shell/data_folders.h"
#include "shell/helpers.h"

#include <unordered_set>

namespace duplicates {

namespace fs = std::filesystem;

namespace {

fs::path listFolder(const fs::path& folder) {
    return folder.empty() ? shell::dataFolder(shell::DataFolder::Duplicates) : folder;
}

// Records are acted on later (deleted, moved), so only a regular file still at its path counts.
bool stillThere(const std::string& path) {
    std::error_code ec;
    auto d = platform::fileDetails(path, ec);
    return d && d->kind == platform::FileKind::Regular;
}

template <typename Record, std::size_t Size, typename Encode>
std::string encodeAll(const std::vector<Record>& records, Encode encode, std::size_t& leftOut) {
    std::string out;
    out.reserve(records.size() * Size);
    unsigned char bytes[Size];
    for (const auto& r : records) {
        if (encode(r, bytes))
            out.append(reinterpret_cast<const char*>(bytes), Size);
        else
            ++leftOut;
    }
    return out;
}

} // namespace

SaveOutcome SaveCloneLists(const std::vector<TCloneRecord>& clones, const std::vector<TNodeRecord>& nodes,
                           const fs::path& folder) {
    SaveOutcome outcome;
    fs::path dir = listFolder(folder);
    if (dir.empty()) {
        outcome.error = std::make_error_code(std::errc::no_such_file_or_directory);
        return outcome;
    }
    std::string cloneBytes = encodeAll<TCloneRecord, kCloneRecordSize>(
        clones, [](const TCloneRecord& r, auto& b) { return encodeCloneRecord(r, b); },
        outcome.clonesLeftOut);
    std::string nodeBytes = encodeAll<TNodeRecord, kNodeRecordSize>(
        nodes, [](const TNodeRecord& r, auto& b) { return encodeNodeRecord(r, b); }, outcome.nodesLeftOut);
    // Both temporary files are complete before either replaces its old file.
    platform::AtomicFile cloneFile(dir / kCloneListFile), nodeFile(dir / kNodeListFile);
    outcome.saved = cloneFile.open(outcome.error) && cloneFile.write(cloneBytes, outcome.error) &&
                    nodeFile.open(outcome.error) && nodeFile.write(nodeBytes, outcome.error) &&
                    cloneFile.commit(outcome.error) && nodeFile.commit(outcome.error);
    return outcome;
}

LoadOutcome OpenSavedCloneList(DuplicateScanObserver* observer, const fs::path& folder) {
    LoadOutcome outcome;
    fs::path dir = listFolder(folder);
    const fs::path clonePath = dir / kCloneListFile, nodePath = dir / kNodeListFile;
    std::error_code ec;
    if (dir.empty() || !fs::exists(fs::symlink_status(clonePath, ec))) {
        outcome.status = LoadStatus::NotFound;
        return outcome;
    }
    auto damaged = [&] {
        std::error_code ignored;
        fs::remove(clonePath, ignored);
        fs::remove(nodePath, ignored);
        LoadOutcome bad;
        bad.status = LoadStatus::Damaged;
        return bad;
    };
    auto icon = [&](const std::string& path, IconList list) {
        return observer ? observer->imageIndex(path, list) : -1;
    };

    std::string bytes;
    if (!platform::readWholeFile(clonePath, bytes, ec)) return damaged();
    const std::size_t cloneCount = bytes.size() / kCloneRecordSize;
    // An incomplete last record counts as one that cannot be read.
    outcome.clonesDropped = bytes.size() % kCloneRecordSize != 0 ? 1 : 0;
    if (observer) observer->progressStarted(cloneCount);
    for (std::size_t i = 0; i < cloneCount; ++i) {
        auto r =
            decodeCloneRecord(reinterpret_cast<const unsigned char*>(bytes.data()) + i * kCloneRecordSize);
        if (r && stillThere(r->FileName)) {
            r->ImageIndex = icon(r->FileName, IconList::Clones);
            outcome.clones.push_back(std::move(*r));
        } else {
            ++outcome.clonesDropped;
        }
        if (observer) observer->progressed(i + 1);
    }

    if (!platform::readWholeFile(nodePath, bytes, ec)) return damaged();
    const std::size_t nodeCount = bytes.size() / kNodeRecordSize;
    outcome.nodesDropped = bytes.size() % kNodeRecordSize != 0 ? 1 : 0;
    std::unordered_set<std::string> seenTypes;
    TypeNames typeNames;
    for (std::size_t i = 0; i < nodeCount; ++i) {
        auto n = decodeNodeRecord(reinterpret_cast<const unsigned char*>(bytes.data()) + i * kNodeRecordSize);
        if (!n || !stillThere(n->NodePath)) {
            ++outcome.nodesDropped;
            continue;
        }
        n->NodeImage = icon(n->NodePath, IconList::Nodes);
        std::string type = typeNames.of(n->NodePath);
        if (seenTypes.insert(type).second) outcome.types.push_back(std::move(type));
        outcome.nodes.push_back(std::move(*n));
    }
    outcome.status = LoadStatus::Loaded;
    return outcome;
}

} // namespace duplicates
