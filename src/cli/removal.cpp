/*
 * Runs the two commands that remove things: shred and empty-folders. shred checks every named file
 * before asking, so files that are missing, refused by the check or have more than one link are
 * known before anything is overwritten. It then overwrites and deletes the rest one at a time,
 * with a percentage progress line. empty-folders lists the empty folders below one directory; with
 * --delete it asks once, then moves each folder to the Trash or removes it for good. Both report
 * as plain lines or one JSON document, name every failed or kept item on stderr, and exit Failed
 * when any exists.
 */
#include "cli/commands.h"

#include "disposal/empty_folders.h"
#include "platform/file_info.h"
#include "shredder/passes.h"
#include "shredder/shredder.h"

namespace cli {

namespace {

using Kept = std::vector<std::pair<std::string, std::string>>; // path, reason

// A JSON array of strings; "[]" when there are none.
std::string listJson(const std::vector<std::string>& paths) {
    std::string s = "[";
    for (std::size_t i = 0; i < paths.size(); ++i)
        s += (i ? "," : "") + json(paths[i]);
    return s + "]";
}

std::string keptJson(const Kept& kept) {
    std::string s = "[";
    for (std::size_t i = 0; i < kept.size(); ++i)
        s += std::string(i ? "," : "") + "{\"path\":" + json(kept[i].first) +
             ",\"reason\":" + json(kept[i].second) + "}";
    return s + "]";
}

struct ShredProgress : shredder::ShredObserver {
    Progress line;
    std::string path;
    void written(std::uint64_t done, std::uint64_t total) override {
        // A total of zero shows 100, avoiding a division by zero. 512 of 2048 bytes shows "25%
        // path".
        line.show(std::to_string(total ? done * 100 / total : 100) + "% " + path);
    }
};

} // namespace

int shredCommand(const Args& args) {
    const char* name = "shred";
    auto parsed = parse(args, {"--yes", "--json"}, {});
    if (!parsed) return usageError(name, parsed.failure().message);
    const Parsed& p = *parsed;
    if (p.words.empty()) return usageError(name, "no file given");

    // Every file is looked at first: a refusal is known before anything is overwritten.
    std::vector<std::pair<std::string, platform::ItemIdentity>> ready;
    Kept failed;
    // One cache serves the checks of all the named files.
    shredder::CaveatCache cache;
    for (const std::string& file : p.words) {
        auto item = shredder::recordFile(file);
        // checkFile runs only when recordFile succeeded; otherwise the default FileCheck is not
        // consulted.
        shredder::FileCheck check = item ? shredder::checkFile(*item, &cache) : shredder::FileCheck{};
        // A missing file gets the same message whether recordFile or checkFile noticed it.
        if (!item && item.failure().code == std::errc::no_such_file_or_directory)
            failed.emplace_back(file, "\"" + file + "\" does not exist");
        else if (!item)
            failed.emplace_back(file, item.failure().message);
        else if (check.verdict == shredder::FileCheck::Verdict::Missing)
            failed.emplace_back(file, "\"" + file + "\" does not exist");
        else if (check.verdict == shredder::FileCheck::Verdict::Refused)
            failed.emplace_back(file, check.reason);
        else if (check.linkCount > 1)
            failed.emplace_back(file, "\"" + file + "\" has other names (hard links); it is not shredded");
        else {
            for (const auto& caveat : check.caveats)
                say("note: " + file + ": " + caveat);
            // The recorded item moves into ready and is not used again here.
            ready.emplace_back(file, std::move(*item));
        }
    }
    int code = Done;
    std::vector<std::string> shredded;
    // Nothing is asked when every file was refused.
    if (!ready.empty()) {
        code = confirm("Overwrite and delete " + std::to_string(ready.size()) + " file(s) for good?",
                       p.has("--yes"));
        // With no terminal and no --yes, the command returns at once, before any output.
        if (code == Usage) return Usage;
    }
    // When the person said no, code is Failed, nothing is overwritten, and the files in ready
    // appear in neither list.
    if (code == Done) {
        ShredProgress progress;
        for (const auto& [path, item] : ready) {
            progress.path = path;
            shredder::ShredOptions options;
            options.rounds = shredder::kDefaultRounds;
            auto result = shredder::overwriteAndDeleteFile(item, options, &progress);
            // The progress line is cleared before any note or failure is written to stderr.
            progress.line.clear();
            if (!result.note.empty()) say("note: " + path + ": " + result.note);
            if (result.outcome == shredder::Outcome::Shredded)
                shredded.push_back(path);
            else
                failed.emplace_back(path, result.message.empty() ? "it was already gone" : result.message);
        }
    }
    std::string text;
    if (p.has("--json")) {
        text = "{\"shredded\":" + listJson(shredded) + ",\"failed\":" + keptJson(failed) + "}\n";
    } else {
        for (const auto& path : shredded)
            text += "SHREDDED\t" + field(path) + "\n";
        for (const auto& [path, reason] : failed)
            text += "FAILED\t" + field(path) + "\t" + field(reason) + "\n";
    }
    out(text);
    for (const auto& [path, reason] : failed)
        say(path + ": " + reason);
    // A failure list that is not empty overrides code. Otherwise code carries Done, or Failed when
    // the person said no.
    return failed.empty() ? code : Failed;
}

int emptyFoldersCommand(const Args& args) {
    const char* name = "empty-folders";
    auto parsed = parse(args, {"--delete", "--permanent", "--yes", "--json"}, {});
    if (!parsed) return usageError(name, parsed.failure().message);
    const Parsed& p = *parsed;
    // Exactly one folder is needed.
    if (p.words.size() != 1) return usageError(name, "one folder is needed");
    // --permanent without --delete is a usage error.
    if (p.has("--permanent") && !p.has("--delete")) return usageError(name, "--permanent goes with --delete");
    const std::string& dir = p.words[0];
    auto details = platform::fileDetails(dir, true);
    // A missing path or one that is not a directory gives Failed. The system message is added only
    // when the lookup itself failed.
    if (!details || details->kind != platform::FileKind::Directory) {
        say("verlane-cli empty-folders: " + dir + " is no folder" +
            (details ? "" : ": " + details.failure().code.message()));
        return Failed;
    }
    std::vector<std::string> found = disposal::findEmptyFolders(dir);
    std::vector<std::string> deleted;
    Kept kept;
    int code = Done;
    const bool json = p.has("--json");
    std::string text;
    // In plain mode the list is built first so it can be printed before the question.
    if (!json)
        for (const auto& f : found)
            text += field(f) + "\n";
    // The list is written and flushed before the question on stderr. Nothing is asked when no
    // empty folder was found.
    if (p.has("--delete") && !found.empty()) {
        out(text);
        text.clear();
        std::fflush(stdout);
        const bool trash = !p.has("--permanent");
        // For example "Move 3 empty folders to the Trash?", or "Delete 3 empty folders for good?"
        // with --permanent.
        code = confirm(std::string(trash ? "Move " : "Delete ") + std::to_string(found.size()) +
                           " empty folders" + (trash ? " to the Trash?" : " for good?"),
                       p.has("--yes"));
        if (code == Done) {
            Progress progress;
            for (const auto& f : found) {
                progress.show(f);
                // Each folder is deleted separately; one that is kept does not stop the rest.
                auto done = disposal::deleteEmptyFolder(f, trash);
                if (done.deleted)
                    deleted.push_back(f);
                else
                    kept.emplace_back(f, done.reason);
            }
            progress.clear();
            for (const auto& f : deleted)
                if (!json) text += "DELETED\t" + field(f) + "\n";
            for (const auto& [path, reason] : kept) {
                if (!json) text += "KEPT\t" + field(path) + "\t" + field(reason) + "\n";
                say(path + ": " + reason);
            }
            if (!kept.empty()) code = Failed;
        }
    }
    if (json)
        text = "{\"folders\":" + listJson(found) + ",\"deleted\":" + listJson(deleted) +
               ",\"kept\":" + keptJson(kept) + "}\n";
    out(text);
    return code;
}

} // namespace cli
