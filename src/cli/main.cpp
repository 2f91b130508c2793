// verlane-cli: the suite's engines for scripts and terminals.
#include "cli/commands.h"
#include "cli/help.h"

#include <cstdio>
#include <exception>
#include <map>

int main(int argc, char** argv) {
    using namespace cli;
    // Each command name maps to the function run with the words after it.
    const std::map<std::string, int (*)(const Args&)> commands = {
        {"duplicates", duplicatesCommand},
        {"junk", junkCommand},
        {"find", findCommand},
        {"zip", zipCommand},
        {"startup", startupCommand},
        {"shred", shredCommand},
        {"empty-folders", emptyFoldersCommand},
    };
    // argv[0], the program name, is skipped.
    Args args(argv + 1, argv + argc);
    if (args.empty()) {
        // With no arguments the overview goes to stderr, not stdout, because this is a usage
        // error.
        std::fputs(helpText("").c_str(), stderr);
        return Usage;
    }
    const std::string& first = args[0];
    if (first == "--help" || first == "-h" || first == "help") {
        std::string topic = args.size() > 1 ? args[1] : "";
        // An unknown help topic is a usage error; an empty topic gives the overview.
        if (!topic.empty() && !commands.count(topic)) return usageError(topic, "no such command");
        out(helpText(topic));
        return Done;
    }
    if (first == "--version") {
        // ORV_VERSION is pasted into the literal, so it must expand to a string literal.
        out("verlane-cli " ORV_VERSION "\n");
        return Done;
    }
    if (first == "--man-page") {
        out(manPage(ORV_VERSION));
        return Done;
    }
    auto command = commands.find(first);
    if (command == commands.end()) {
        std::fprintf(stderr, "verlane-cli: unknown command \"%s\"\n", first.c_str());
        std::fputs(helpText("").c_str(), stderr);
        return Usage;
    }
    Args rest(args.begin() + 1, args.end());
    // A --help or -h among the command's words prints that command's page and runs nothing. After
    // "--" such a word is left to the command.
    for (const auto& a : rest)
        if (a == "--help" || a == "-h") {
            out(helpText(first));
            return Done;
        } else if (a == "--") {
            break;
        }
    try {
        int code = command->second(rest);
        // Results may still be buffered. Flushing and checking ferror turns a failed write into
        // Failed, even when the command returned Done.
        std::fflush(stdout);
        if (std::ferror(stdout)) {
            std::fprintf(stderr, "verlane-cli %s: the results could not be written\n", first.c_str());
            return Failed;
        }
        return code;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "verlane-cli %s: %s\n", first.c_str(), e.what());
        return Failed;
    }
}
