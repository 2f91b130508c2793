/*
 * Runs the find command. It drives the shared file finder over one folder with a name mask and an
 * optional content phrase. OnFileMatch adds each match to plain lines or a JSON document, and
 * OnFolderChange redraws the progress line. Output is written only after Execute returns. Missing
 * folders and the finder's last error are reported afterwards and make the exit code Failed.
 */
#include "cli/commands.h"

#include "findfile/find_file.h"

namespace cli {

int findCommand(const Args& args) {
    const char* name = "find";
    auto parsed = parse(args, {"--json"}, {"--content"});
    if (!parsed) return usageError(name, parsed.failure().message);
    const Parsed& p = *parsed;
    // Exactly two words: the folder first, then the mask.
    if (p.words.size() != 2) return usageError(name, "a folder and a mask are needed");
    const bool json = p.has("--json");
    findfile::TFindFile finder;
    finder.Criteria.Files.SetFileName(p.words[1]);
    finder.Criteria.Files.SetLocation(p.words[0]);
    // Without --content the phrase is the empty fallback.
    finder.Criteria.Content.SetPhrase(p.value("--content"));
    Progress progress;
    std::string text = json ? "{\"matches\":[" : "";
    std::size_t matches = 0;
    finder.OnFolderChange = [&](findfile::TFindFile&, const std::string& folder, findfile::TFolderIgnore&) {
        progress.show(folder);
    };
    finder.OnFileMatch = [&](findfile::TFindFile&, const findfile::TFileDetails& f) {
        const std::string path = f.Location + f.Name;
        // The local bool json hides the function cli::json, hence the qualified call below.
        if (json)
            text += std::string(matches ? "," : "") + "{\"path\":" + cli::json(path) +
                    ",\"size\":" + std::to_string(f.Size) + "}";
        else
            text += field(path) + "\n";
        // matches also decides whether a JSON comma is needed before the next entry.
        ++matches;
    };
    finder.Execute();
    progress.clear();
    if (json) text += "]}\n";
    out(text);
    int code = Done;
    for (const auto& missing : finder.MissingFolders()) {
        say("verlane-cli find: " + missing + ": no such folder");
        code = Failed;
    }
    if (!finder.LastError().empty()) {
        say("verlane-cli find: " + finder.LastError());
        code = Failed;
    }
    // The count goes to stderr even when something failed.
    say(std::to_string(matches) + " files found");
    return code;
}

} // namespace cli
