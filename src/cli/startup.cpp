/*
 * Handles the "startup list" command. The only option accepted is --json, and the single word must
 * be "list". The startup settings are loaded from their default path, and each startup item that
 * listStartupItems returns is printed either as a tab-separated line or as one object in a JSON
 * array. Warnings gathered while listing go to say only after the listing has been printed with
 * out.
 */
#include "cli/commands.h"

#include "startup/startup_list.h"

namespace cli {

int startupCommand(const Args& args) {
    const char* name = "startup";
    auto parsed = parse(args, {"--json"}, {});
    if (!parsed) return usageError(name, parsed.failure().message);
    const Parsed& p = *parsed;
    if (p.words.size() != 1 || p.words[0] != "list") return usageError(name, "only \"list\" is known");
    startup::StartupSettings settings =
        startup::StartupSettings::load(startup::StartupSettings::defaultPath());
    std::vector<std::string> warnings;
    std::vector<startup::StartupEntry> entries = startup::listStartupItems(settings, {}, &warnings);
    const bool json = p.has("--json");
    std::string text = json ? "{\"entries\":[" : "";
    // Marks the first JSON object, so that the objects after it are prefixed with a comma.
    bool first = true;
    for (const auto& e : entries) {
        // The text form prints this number as it is, while JSON turns any nonzero state into true.
        const int state = startup::shownState(e);
        if (json)
            text += std::string(first ? "" : ",") +
                    "{\"type\":" + std::to_string(startup::typeDigit(e.type)) +
                    ",\"enabled\":" + (state ? "true" : "false") + ",\"caption\":" + cli::json(e.caption) +
                    ",\"command\":" + cli::json(e.command) + "}";
        else
            text += std::to_string(startup::typeDigit(e.type)) + "\t" + std::to_string(state) + "\t" +
                    field(e.caption) + "\t" + field(e.command) + "\n";
        first = false;
    }
    if (json) text += "]}\n";
    out(text);
    for (const auto& w : warnings)
        say("warning: " + w);
    return Done;
}

} // namespace cli
