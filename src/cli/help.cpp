/*
 * Holds the one help table for every command and derives from it the --help pages, the command
 * overview, usage synopses and the roff manual page. commandHelp builds the table once. synopsis
 * and helpText search it by exact name and fall back to general text for an empty or unknown name.
 * manPage reuses the same details text: blank lines split it into .PP paragraphs, and lines
 * starting with two spaces and "--" become .TP option entries, all escaped through roff.
 */
#include "cli/help.h"

#include <sstream>

namespace cli {

namespace {
// This text ends every --help page and forms the man page's DESCRIPTION. Its blank lines matter
// because paragraphs splits on them.
const char* kCommon =
    "Results go to stdout, one per line (fields separated by tabs), or as one JSON document with --json. "
    "Progress and messages go to stderr; the progress line only appears on a terminal.\n\n"
    "Exit status: 0 when everything asked was done, 1 when something failed (each item is named on "
    "stderr with the reason), 2 on a usage error (nothing was done).\n\n"
    "Commands that remove files ask first. Without a terminal they refuse with status 2 unless --yes is "
    "given.";
} // namespace

const std::vector<CommandHelp>& commandHelp() {
    // The function-local static is built on the first call and returned by reference. An option
    // line in details must read "  --opt ARG  text", with two spaces before the option and two
    // after it, for paragraphs to split the option from its description.
    static const std::vector<CommandHelp> all = {
        {"duplicates", "DIR... [--content md5|bytes|none] [--min-size N] [--reference DIR] [--json]",
         "list files that are copies of each other",
         "Searches the folders and all their subfolders. With --content md5 (the default) or bytes, files "
         "are copies when they have the same size and the same contents, whatever their names; with "
         "--content none, when they have the same name and the same size.\n\n"
         "Plain output: GROUP<TAB>SIZE<TAB>PATH for each file, groups numbered from 0.\n\n"
         "  --content md5|bytes|none  how contents are compared (default md5)\n"
         "  --min-size N  leave out files smaller than N bytes (default 1: empty files are no copies)\n"
         "  --reference DIR  also search DIR; list only groups with a file in DIR, and only their files "
         "outside it (the copies of the files kept in DIR). This filters what is listed and is kept as it "
         "always was for scripts; it is not the reference folders of the window and orv-bench, whose "
         "files are compared but never marked\n"
         "  --json  {\"groups\":[{\"size\":N,\"files\":[{\"path\":...,\"reference\":bool}]}]}"},
        {"junk", "[--all] [--deep] [--clean] [--yes] [--json]", "list (and clean) junk files of this user",
         "Lists the junk of the user's home as the Cleaner finds it: the categories checked by default, "
         "or every category with --all; --deep adds the deep scan for the shipped file types.\n\n"
         "Plain output: CATEGORY<TAB>SIZE<TAB>PATH. With --clean every listed file goes to the Trash (as "
         "Repair All does), and each gets CLEANED<TAB>PATH or KEPT<TAB>PATH<TAB>REASON. Files of a running "
         "browser are kept.\n\n"
         "  --all  every category, not only the default ones\n"
         "  --deep  also the deep scan\n"
         "  --clean  move the listed files to the Trash (asks unless --yes)\n"
         "  --yes  do not ask\n"
         "  --json  {\"items\":[{\"category\":...,\"size\":N,\"path\":...}],\"cleaned\":[...],"
         "\"kept\":[{\"path\":...,\"reason\":...}]}"},
        {"find", "DIR MASK [--content TEXT] [--json]", "find files by name and contents",
         "Searches DIR and its subfolders for files whose name matches MASK (* and ?, several masks "
         "separated by ';'), as the Find files window does.\n\n"
         "Plain output: the full path of each match.\n\n"
         "  --content TEXT  only files containing TEXT (any case)\n"
         "  --json  {\"matches\":[{\"path\":...,\"size\":N}]}"},
        {"zip", "list ARCHIVE | test ARCHIVE | extract ARCHIVE DIR | add ARCHIVE PATH... [--json]",
         "list, test, extract or add to a zip archive",
         "list prints NAME<TAB>SIZE<TAB>COMPRESSED<TAB>CRC32 for each entry. test decompresses and checks "
         "every entry and prints OK<TAB>COUNT. extract writes the entries below DIR (made when missing), "
         "keeping the entries' folders and every existing file; each kept file is named on stderr. add "
         "stores the files and folders (with their subfolders) under their names as given, making the "
         "archive when it is missing, and prints STORED<TAB>NAME for each.\n\n"
         "  --json  one document with the entries, or what the operation did"},
        {"startup", "list [--json]", "list the programs started with the session",
         "Lists the startup entries as the Startup Manager shows them.\n\n"
         "Plain output: TYPE<TAB>STATE<TAB>CAPTION<TAB>COMMAND, with STATE 1 for enabled and 0 for "
         "disabled.\n\n"
         "  --json  {\"entries\":[{\"type\":N,\"enabled\":bool,\"caption\":...,\"command\":...}]}"},
        {"shred", "FILE... [--yes] [--json]", "overwrite files and delete them",
         "Overwrites each file with patterns and then removes it, as the Shredder does. A file with "
         "other names (hard links) is refused. Asks first unless --yes.\n\n"
         "Plain output: SHREDDED<TAB>PATH or FAILED<TAB>PATH<TAB>REASON.\n\n"
         "  --yes  do not ask\n"
         "  --json  {\"shredded\":[...],\"failed\":[{\"path\":...,\"reason\":...}]}"},
        {"empty-folders", "DIR [--delete] [--permanent] [--yes] [--json]", "list (and delete) empty folders",
         "Lists the empty folders below DIR (DIR itself never), a folder holding only empty folders "
         "included.\n\n"
         "Plain output: the path of each. With --delete each goes to the Trash (or is removed for good with "
         "--permanent) and gets DELETED<TAB>PATH or KEPT<TAB>PATH<TAB>REASON.\n\n"
         "  --delete  delete the folders found (asks unless --yes)\n"
         "  --permanent  with --delete: remove instead of moving to the Trash\n"
         "  --yes  do not ask\n"
         "  --json  {\"folders\":[...],\"deleted\":[...],\"kept\":[{\"path\":...,\"reason\":...}]}"},
    };
    return all;
}

std::string synopsis(const std::string& name) {
    // Linear search by exact name; the first match wins.
    for (const auto& c : commandHelp())
        if (c.name == name) return "verlane-cli " + c.name + " " + c.synopsis;
    // The fallback for any name not in the table.
    return "verlane-cli COMMAND [OPTION]... (verlane-cli --help lists the commands)";
}

std::string helpText(const std::string& name) {
    std::ostringstream s;
    for (const auto& c : commandHelp())
        if (c.name == name) {
            // The summary gets a period appended here, so the table's summaries have none.
            s << "usage: " << synopsis(name) << "\n\n"
              << c.summary << ".\n\n"
              << c.details << "\n\n"
              << kCommon << "\n";
            return s.str();
        }
    // Reached for an empty name and for any name not in the table.
    s << "usage: verlane-cli COMMAND [OPTION]...\n\nThe Verlane suite's tools for scripts.\n\nCommands:\n";
    for (const auto& c : commandHelp())
        s << "  " << c.name << std::string(c.name.size() < 14 ? 14 - c.name.size() : 1, ' ') << c.summary
          << "\n";
    s << "\n'verlane-cli COMMAND --help' explains a command. --version prints the version.\n\n"
      << kCommon << "\n";
    return s.str();
}

namespace {
// Text as roff: backslashes doubled, a leading dot or quote protected, dashes of options kept as minus signs.
std::string roff(const std::string& text) {
    std::string s;
    for (char c : text) {
        // In roff, "\e" prints a backslash and "\-" prints a true minus sign, so "--yes" becomes
        // "\-\-yes".
        if (c == '\\')
            s += "\\e";
        else if (c == '-')
            s += "\\-";
        else
            s += c;
    }
    // A line starting with '.' or '\'' would be read as a roff request, so the zero-width "\&"
    // goes in front.
    if (!s.empty() && (s[0] == '.' || s[0] == '\'')) s = "\\&" + s;
    return s;
}

void paragraphs(std::ostringstream& s, const std::string& text) {
    std::istringstream in(text);
    // start marks the first line after the beginning or after a blank line; only that line opens a
    // new .PP paragraph.
    bool start = true;
    for (std::string line; std::getline(in, line);) {
        if (line.empty()) {
            start = true;
            continue;
        }
        // rfind at position 0 tests for a prefix. For "  --yes  do not ask", gap is 7, the option
        // is "--yes" and the text is "do not ask".
        if (line.rfind("  --", 0) == 0) {
            std::size_t gap = line.find("  ", 2);
            // When there is no second gap, substr takes the rest of the line as the option and the
            // description is empty.
            s << ".TP\n.B " << roff(line.substr(2, gap - 2)) << "\n"
              << roff(gap == std::string::npos ? "" : line.substr(gap + 2)) << "\n";
        } else {
            // Later lines of the same paragraph follow without a request, so roff fills them
            // together.
            s << (start ? ".PP\n" : "") << roff(line) << "\n";
        }
        start = false;
    }
}
} // namespace

std::string manPage(const std::string& version) {
    std::ostringstream s;
    // .TH fields: title, section 1, an empty third field, "Verlane VERSION" and the manual name.
    s << ".TH VERLANE-CLI 1 \"\" \"Verlane " << version << "\" \"User Commands\"\n"
      << ".SH NAME\nverlane\\-cli \\- the Verlane suite's tools for scripts\n"
      << ".SH SYNOPSIS\n.B verlane\\-cli\n.I COMMAND\n[\\fIOPTION\\fR]...\n"
      << ".SH DESCRIPTION\n";
    paragraphs(s, kCommon);
    s << ".SH COMMANDS\n";
    for (const auto& c : commandHelp()) {
        // Each command gets a .SS subsection headed by its name and synopsis, then the summary and
        // the details paragraphs.
        s << ".SS " << roff(c.name + " " + c.synopsis) << "\n" << roff(c.summary) << ".\n";
        paragraphs(s, c.details);
    }
    return s.str();
}

} // namespace cli
