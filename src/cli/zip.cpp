/*
 * Runs the "zip" command: list, test, extract or add on one archive. The words are checked for
 * their operation and count, then a ZipMaster is set up unattended with a ZipReporter as its
 * observer, and the archive name is set before the work branches. Each branch prints its result
 * with out, as tab-separated text or as JSON with --json. Engine messages go through say as they
 * arrive. The return value is Done, Failed or a usage error.
 */
#include "cli/commands.h"

#include "components/zip/zip_master.h"

#include <cstdio>
#include <filesystem>

namespace cli {

namespace {

// The engine's lines go to stderr, and progress to the terminal's progress line.
struct ZipReporter : zip::ZipObserver {
    // Shows the name of the file being worked on; message() clears it before printing.
    Progress line;
    std::vector<std::string> messages;
    void progress(const zip::ProgressDetails& d) override {
        if (d.kind == zip::ProgressType::NewFile) line.show(d.itemName);
    }
    // The line is cleared first so the message is not mixed into the progress text. The message is
    // also kept for the "messages" array of the test and extract JSON.
    void message(const zip::Error& error) override {
        line.clear();
        say(error.message);
        messages.push_back(error.message);
    }
};

// Nine bytes hold eight hex digits and the terminator, so 0x1A2B gives "00001a2b".
std::string hex8(std::uint32_t v) {
    char buffer[9];
    std::snprintf(buffer, sizeof buffer, "%08x", v);
    return buffer;
}

// Builds a JSON array of quoted strings, for example {"a","b"} gives ["a","b"]. An empty vector
// gives [].
std::string messagesJson(const std::vector<std::string>& messages) {
    std::string s = "[";
    for (std::size_t i = 0; i < messages.size(); ++i)
        s += (i ? "," : "") + json(messages[i]);
    return s + "]";
}

int failed(const std::string& what, const zip::Error& error) {
    say("verlane-cli zip " + what + ": " + error.message);
    return Failed;
}

int list(zip::ZipMaster& z, bool asJson) {
    // The JSON form carries the encrypted and folder flags, which the text form leaves out.
    std::string text = asJson ? "{\"archive\":" + json(z.zipFileName()) + ",\"entries\":[" : "";
    bool first = true;
    for (const auto& e : z.entries()) {
        if (asJson)
            text += std::string(first ? "" : ",") + "{\"name\":" + json(e.FileName) +
                    ",\"size\":" + std::to_string(e.UncompressedSize) +
                    ",\"compressed\":" + std::to_string(e.CompressedSize) + ",\"crc32\":\"" + hex8(e.CRC32) +
                    "\",\"encrypted\":" + (e.Encrypted ? "true" : "false") +
                    ",\"folder\":" + (e.isFolder() ? "true" : "false") + "}";
        else
            text += field(e.FileName) + "\t" + std::to_string(e.UncompressedSize) + "\t" +
                    std::to_string(e.CompressedSize) + "\t" + hex8(e.CRC32) + "\n";
        first = false;
    }
    if (asJson) text += "]}\n";
    out(text);
    return Done;
}

} // namespace

int zipCommand(const Args& args) {
    const char* name = "zip";
    auto parsed = parse(args, {"--json"}, {});
    if (!parsed) return usageError(name, parsed.failure().message);
    const Parsed& p = *parsed;
    const bool asJson = p.has("--json");
    const Args& w = p.words;
    if (w.empty()) return usageError(name, "list, test, extract or add is needed");
    const std::string& op = w[0];
    // These count checks only fire for known operations, so an unknown one with any number of
    // words reaches the check below.
    if ((op == "list" || op == "test") && w.size() != 2) return usageError(name, op + " takes one archive");
    if (op == "extract" && w.size() != 3) return usageError(name, "extract takes an archive and a folder");
    if (op == "add" && w.size() < 3) return usageError(name, "add takes an archive and files or folders");
    if (op != "list" && op != "test" && op != "extract" && op != "add")
        return usageError(name, "unknown operation \"" + op + "\"");

    ZipReporter reporter;
    zip::ZipMaster z;
    z.setObserver(&reporter);
    z.unattended = true; // never asks: existing files are kept, encrypted entries reported
    zip::Error error = z.setZipFileName(w[1]);
    // Only add may go on when the archive is missing, because it writes a new one. Any other
    // error, or a missing archive for the other operations, ends the command here.
    if (error && !(op == "add" && error.code == zip::ErrorCode::NotFound)) return failed(op, error);

    if (op == "list") return list(z, asJson);
    if (op == "test" || op == "extract") {
        if (op == "extract") {
            z.extrBaseDir = w[2];
            // Extracts with folder names, and folders are created as needed.
            z.extrOptions = zip::ExtrDirNames | zip::ExtrForceDirs;
            error = z.Extract();
        } else {
            error = z.Test();
        }
        // The progress line is cleared so the summary starts on a clean line.
        reporter.line.clear();
        const auto& counts = z.extractCounts();
        // "files" and "kept" appear only for extract. "ok" comes from successCount and "failed"
        // from the extract counts.
        if (asJson)
            out("{\"archive\":" + json(w[1]) + ",\"ok\":" + std::to_string(z.successCount()) +
                (op == "extract" ? ",\"files\":" + std::to_string(counts.files) +
                                       ",\"kept\":" + std::to_string(counts.kept)
                                 : std::string()) +
                ",\"failed\":" + std::to_string(counts.failed) +
                ",\"messages\":" + messagesJson(reporter.messages) + "}\n");
        else
            out("OK\t" + std::to_string(z.successCount()) + "\n");
        // The summary is printed before an engine error is returned, so partial counts still reach
        // the user.
        if (error) return failed(op, error);
        // Kept files were asked for (existing files are never replaced), not a failure.
        return counts.failed ? Failed : Done;
    }

    // add: names as given, relative to the current folder, as zip -r stores them.
    z.rootDir = std::filesystem::current_path().string();
    z.addOptions = zip::AddDirNames | zip::AddRecurseDirs;
    // Every word after the archive name is an item to add.
    z.fSpecArgs.assign(w.begin() + 2, w.end());
    error = z.Add();
    reporter.line.clear();
    std::string text = asJson ? "{\"archive\":" + json(w[1]) + ",\"items\":[" : "";
    bool first = true, anyFailed = false;
    // Any outcome other than Stored or Skipped is reported as "failed" and makes the command
    // return Failed.
    for (const auto& item : z.addReport()) {
        const char* outcome = item.outcome == zip::AddOutcome::Stored    ? "stored"
                              : item.outcome == zip::AddOutcome::Skipped ? "skipped"
                                                                         : "failed";
        anyFailed = anyFailed || item.outcome == zip::AddOutcome::Failed;
        if (asJson) {
            text += std::string(first ? "" : ",") + "{\"path\":" + json(item.path) +
                    ",\"name\":" + json(item.storedName) + ",\"outcome\":\"" + outcome +
                    "\",\"reason\":" + json(item.reason) + "}";
        } else if (item.outcome == zip::AddOutcome::Stored) {
            text += "STORED\t" + field(item.storedName) + "\n";
        } else {
            text += (item.outcome == zip::AddOutcome::Skipped ? "SKIPPED\t" : "FAILED\t") + field(item.path) +
                    "\t" + field(item.reason) + "\n";
            // Skipped and failed items are also passed to say with their reason. Stored ones go
            // only to the listing.
            say(item.path + ": " + item.reason);
        }
        first = false;
    }
    if (asJson) text += "]}\n";
    out(text);
    // An error from Add() takes precedence over per-item failures.
    if (error) return failed(op, error);
    return anyFailed ? Failed : Done;
}

} // namespace cli
