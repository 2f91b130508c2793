/*
 * Creates autostart .desktop entries, edits them, takes edits back, and lists the programs in the
 * XDG application folders. addEntry checks the input, picks a file name free in every user and
 * common autostart place, and writes the file under a temporary name renamed into place. editEntry
 * and revertEdit read the listed file, change its text with the desktop_file functions, and write
 * it only through a VerifiedItem opened on the identity recorded at listing. A system file is
 * never written: its edit becomes a user file of the same name, and a revert that makes that copy
 * equal the system file trashes the copy.
 */
#include "startup/startup_add.h"

#include "platform/file.h"
#include "platform/file_info.h"
#include "platform/item_action.h"
#include "platform/known_folders.h"
#include "platform/paths.h"
#include "startup/desktop_file.h"
#include "startup/startup_files.h"
#include "startup/startup_places.h"

#include <algorithm>
#include <cstdlib>
#include <set>

namespace startup {

namespace fs = std::filesystem;

namespace {

bool hasLineBreak(const std::string& text) {
    return text.find_first_of("\r\n") != std::string::npos;
}

// Reports only the first problem: blank name, blank command, then a line break in any of the
// three; the comment may be empty.
bool validInput(const std::string& name, const std::string& exec, const std::string& comment,
                std::string& message) {
    auto blank = [](const std::string& s) { return s.find_first_not_of(" \t") == std::string::npos; };
    if (blank(name))
        message = "The entry needs a name.";
    else if (blank(exec))
        message = "The entry needs a command to run.";
    else if (hasLineBreak(name) || hasLineBreak(exec) || hasLineBreak(comment))
        message = "The name, command and description must each be one line.";
    else
        return true;
    return false;
}

// A file name for an entry called name: letters, digits, "-", "_" and "." kept (ASCII, lower
// case), anything else a "-".
std::string fileStem(const std::string& name) {
    std::string stem;
    // Upper-case ASCII is folded; each run of anything else, non-ASCII bytes and '-' included,
    // becomes one '-', never at the start. E.g. "My App (beta)" gives "my-app-beta", and a name of
    // only non-ASCII letters gives "program".
    for (unsigned char c : name) {
        bool keep = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
        if (c >= 'A' && c <= 'Z')
            stem += static_cast<char>(c - 'A' + 'a');
        else if (keep)
            stem += static_cast<char>(c);
        else if (!stem.empty() && stem.back() != '-')
            stem += '-';
    }
    while (!stem.empty() && (stem.back() == '-' || stem.back() == '.'))
        stem.pop_back();
    while (!stem.empty() && stem.front() == '.')
        stem.erase(0, 1);
    // Capped at 64 before the extension and any -N suffix are added.
    if (stem.size() > 64) stem.resize(64);
    return stem.empty() ? "program" : stem;
}

// True when any place an entry can be in already has this file name: a new
// user file must neither replace one nor shadow a system entry.
bool nameTaken(const std::string& fileName) {
    std::vector<fs::path> places{userFolder(StateEnabled), userFolder(StateDisabled),
                                 userFolder(StatePacked)};
    for (const fs::path& common : commonFolders())
        places.push_back(common);
    // Any hit makes addEntry try the next numbered name.
    return std::any_of(places.begin(), places.end(), [&](const fs::path& place) {
        return entryExists(place / platform::pathFromUtf8(fileName));
    });
}

// Writes text as a new file name in folder: never over an existing file or link.
bool writeNewFile(const fs::path& folder, const std::string& name, const std::string& text, unsigned mode,
                  std::string& message) {
    // Each step runs only when the one before succeeded: write to a temporary file, flush, close,
    // rename to name, then flush the folder.
    auto opened = openPlace(folder, true, true);
    if (!opened) {
        message = opened.failure().message;
        return false;
    }
    platform::Directory& place = *opened;
    std::string temporary;
    auto file = place.createTemporary(".verlane-new-", temporary, mode);
    platform::Status done = file ? file->write(text) : file.failure();
    if (done) done = file->flush();
    if (done) done = file->close();
    if (done) done = place.rename(temporary, place, name, false);
    if (done) done = place.flush();
    if (!done) {
        // The final name is reached only by the rename; on any failure the temporary file is
        // removed when one was created.
        if (!temporary.empty()) (void)place.removeFile(temporary);
        message = "Cannot write " + platform::utf8Of(folder / platform::pathFromUtf8(name)) + ": " +
                  done.failure().message;
    }
    return bool(done);
}

// Replaces the listed file's text, checked to be the file listed; a link there is replaced.
bool rewriteListed(const StartupEntry& e, const std::string& text, std::string& message) {
    // Without the identity recorded at listing there is nothing to match, so the write is refused.
    // The new text keeps the current file's mode, or kPrivateMode when it cannot be read.
    if (!e.item) {
        message = e.path + " was not recorded when it was listed, so it is left alone.";
        return false;
    }
    auto verified = platform::VerifiedItem::open(*e.item, platform::Match::SameFile);
    platform::Status replaced =
        verified
            ? verified->replaceWith(text, fileMode(platform::pathFromUtf8(e.path)).value_or(kPrivateMode))
            : verified.failure();
    if (!replaced) {
        message = failureText(replaced.failure());
        return false;
    }
    return true;
}

// True only for the system file itself, not for a user copy that shadows it.
bool isSystemFile(const StartupEntry& e) {
    return e.systemCopy && e.path == e.systemPath;
}

// The user's applications folder first, then each absolute entry of XDG_DATA_DIRS in order, with
// the default list when the variable is unset or empty.
std::vector<fs::path> applicationFolders() {
    std::vector<fs::path> out;
    fs::path home = platform::knownFolder(platform::KnownFolder::LocalAppData);
    if (!home.empty()) out.push_back(home / "applications");
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    std::string list = dirs && *dirs ? dirs : "/usr/local/share:/usr/share";
    std::size_t at = 0;
    // <= also visits the empty piece after a final ':'; "/a::/b:" yields /a and /b, empty and
    // relative pieces being skipped.
    while (at <= list.size()) {
        auto end = list.find(':', at);
        if (end == std::string::npos) end = list.size();
        std::string dir = list.substr(at, end - at);
        if (!dir.empty() && dir.front() == '/') out.push_back(platform::pathFromUtf8(dir) / "applications");
        at = end + 1;
    }
    return out;
}

} // namespace

std::vector<MenuProgram> menuPrograms() {
    std::vector<MenuProgram> out;
    std::set<std::string> seen; // desktop file ids: the first folder wins
    for (const fs::path& folder : applicationFolders()) {
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(folder, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (it->path().extension() != kDesktopExtension) continue;
            // The id is the path below the folder with '/' made '-', so kde/foo.desktop has id
            // kde-foo.desktop; the user's folder comes first, so its copy hides a system one.
            std::string id = platform::utf8Of(fs::relative(it->path(), folder, ec));
            std::replace(id.begin(), id.end(), '/', '-');
            if (!seen.insert(id).second) continue;
            auto text = readStartupFile(it->path());
            if (!text) continue;
            DesktopFacts facts = readDesktopFacts(*text);
            bool noDisplay = text->find("\nNoDisplay=true") != std::string::npos;
            // Skips hidden or undisplayed entries and those without a command or a name.
            if (facts.hidden || noDisplay || facts.command.empty() || facts.name.empty()) continue;
            out.push_back(
                {facts.name, facts.command, facts.comment, facts.icon, platform::utf8Of(it->path())});
        }
    }
    // Sorted by the localised name in byte order.
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return out;
}

platform::Result<std::string> addEntry(const NewEntry& entry) {
    std::string message;
    if (!validInput(entry.name, entry.exec, entry.comment, message)) return platform::Failure({}, message);
    fs::path folder = userFolder(StateEnabled);
    if (folder.empty()) return platform::Failure({}, "There is no autostart folder.");
    std::string stem = fileStem(entry.name);
    std::string fileName = stem + kDesktopExtension;
    // The stem alone first, then stem-2, stem-3 and so on, until the name is free in every place.
    for (int n = 2; nameTaken(fileName); ++n)
        fileName = stem + "-" + std::to_string(n) + kDesktopExtension;
    std::string text = newDesktopText(entry.name, entry.exec, entry.comment, entry.icon);
    if (!writeNewFile(folder, fileName, text, kPrivateMode, message)) return platform::Failure({}, message);
    // The full path of the written file.
    return platform::utf8Of(folder / platform::pathFromUtf8(fileName));
}

bool isEditable(const StartupEntry& e) {
    return (e.type == EntryType::UserFolder || e.type == EntryType::CommonFolder) &&
           e.extension == kDesktopExtension && isChangeable(e) && !e.pending();
}

// A system file never counts as edited; its edits live in the user copy.
bool isEdited(const StartupEntry& e) {
    return isEditable(e) && e.edited && !isSystemFile(e);
}

platform::Status editEntry(const StartupEntry& e, const std::string& name, const std::string& exec,
                           const std::string& comment) {
    if (!isEditable(e))
        return platform::Failure(
            {}, "Only autostart entries (.desktop files) without a pending change can be edited here.");
    std::string message;
    if (!validInput(name, exec, comment, message)) return platform::Failure({}, message);
    auto text = readStartupFile(platform::pathFromUtf8(e.path));
    if (!text) return platform::Failure({}, "Cannot read " + e.path, e.path);
    std::string edited = editDesktopText(*text, name, exec, comment);
    // A user file is rewritten in place, checked against the file listed.
    if (!isSystemFile(e))
        return rewriteListed(e, edited, message) ? platform::Status()
                                                 : platform::Failure({}, message, e.path);
    // The system file stays as it is: the edit is a user file of the same name, which shadows it.
    fs::path folder = userFolder(StateEnabled);
    // The copy takes the system file's name and mode; writeNewFile does not write over a user file
    // already there.
    if (!writeNewFile(folder, e.name, edited, fileMode(platform::pathFromUtf8(e.path)).value_or(kPrivateMode),
                      message))
        return platform::Failure({}, message, platform::utf8Of(folder / platform::pathFromUtf8(e.name)));
    return {};
}

platform::Status revertEdit(const StartupEntry& e) {
    if (!isEdited(e)) return platform::Failure({}, "The entry carries no edit to take back.");
    auto text = readStartupFile(platform::pathFromUtf8(e.path));
    if (!text) return platform::Failure({}, "Cannot read " + e.path, e.path);
    std::string reverted = revertEditText(*text);
    // When taking the edit back leaves exactly the system file's text, the user copy says nothing
    // of its own and goes to the trash so the system entry shows again; otherwise the reverted
    // text is written back.
    if (e.systemCopy && readStartupFile(platform::pathFromUtf8(e.systemPath)) == reverted) {
        if (!e.item) return platform::Failure({}, e.path + " was not recorded when it was listed.", e.path);
        auto verified = platform::VerifiedItem::open(*e.item, platform::Match::SameFile);
        platform::Status trashed = verified ? verified->trash() : verified.failure();
        if (trashed) return {};
        platform::Failure failure = trashed.failure();
        // The message takes failureText's wording for the failure.
        failure.message = failureText(failure);
        return failure;
    }
    std::string message;
    return rewriteListed(e, reverted, message) ? platform::Status() : platform::Failure({}, message, e.path);
}

} // namespace startup
