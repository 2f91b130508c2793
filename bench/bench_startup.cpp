// orv-bench startup list | disable|enable|pack|remove CAPTION | restore CAPTION
//                    | add NAME COMMAND | time [N]
// The Startup Manager's engine from the command line, on the places the
// environment names (XDG variables, ORV_REGISTRY_DIR, ORV_DATA_ROOT). list
// prints TYPE<TAB>STATE<TAB>CAPTION<TAB>COMMAND per entry, STATE 1 only for
// entries this session will start (2: hidden, masked, not for this desktop,
// TryExec missing; 3 packed, 4 tested); the changes are applied as Apply does;
// add writes a new user entry as Add does. Timings go to stderr so the list can be piped.
#include "bench.h"

#include "platform/registry.h"
#include "startup/desktop_file.h"
#include "startup/startup_add.h"
#include "startup/startup_apply.h"
#include "startup/startup_list.h"
#include "startup/startup_removed.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using startup::StartupEntry;

void printWarnings(const std::vector<std::string>& warnings) {
    for (const auto& w : warnings)
        std::fprintf(stderr, "warning: %s\n", w.c_str());
}

// A field of one output line: a line break or tab in a file name would split the
// line; other bytes stay as they are, so a caption can be given back to a command.
std::string field(const std::string& text) {
    return startup::shownBytes(text, false);
}

int list() {
    startup::StartupSettings settings =
        startup::StartupSettings::load(startup::StartupSettings::defaultPath());
    std::vector<std::string> warnings;
    std::vector<StartupEntry> entries;
    double ours = bench::timeIt([&] { entries = startup::listStartupItems(settings, {}, &warnings); });
    for (const StartupEntry& e : entries)
        std::printf("%d\t%d\t%s\t%s\n", startup::typeDigit(e.type), startup::shownState(e),
                    field(e.caption).c_str(), field(e.command).c_str());
    std::fflush(stdout);
    printWarnings(warnings);
    bench::setFigureStream(stderr); // stdout holds the list
    bench::printFigure("ours", ours, std::to_string(entries.size()) + " entries");
    return 0;
}

// CAPTION, optionally with "--type N" before it when a caption is in two groups.
int change(const std::string& what, const bench::Args& args) {
    int type = -1;
    std::string caption;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--type" && i + 1 < args.size())
            type = std::atoi(args[++i].c_str());
        else
            caption = args[i];
    }
    if (caption.empty()) {
        std::fprintf(stderr, "usage: orv-bench startup %s [--type N] CAPTION\n", what.c_str());
        return 2;
    }
    bench::setFigureStream(stderr); // stdout holds the outcome
    if (what == "restore") {
        platform::Status restored;
        double ours = bench::timeIt([&] { restored = startup::restoreRemoved(caption, type); });
        std::printf("%s\t%s\t%s\n", caption.c_str(), restored ? "ok" : "failed",
                    restored.failure().message.c_str());
        bench::printFigure("ours", ours, "restore");
        return restored ? 0 : 1;
    }
    startup::StartupSettings settings =
        startup::StartupSettings::load(startup::StartupSettings::defaultPath());
    std::vector<std::string> warnings;
    std::vector<StartupEntry> entries = startup::listStartupItems(settings, {}, &warnings);
    printWarnings(warnings);
    auto found = startup::findEntries(entries, caption, type);
    if (found.empty()) {
        std::fprintf(stderr, "No startup entry is called \"%s\".\n", caption.c_str());
        return 1;
    }
    if (found.size() > 1) {
        std::fprintf(stderr, "\"%s\" names %zu entries; choose one with --type N:\n", caption.c_str(),
                     found.size());
        for (std::size_t i : found)
            std::fprintf(stderr, "  --type %d  %s\n", startup::typeDigit(entries[i].type),
                         entries[i].command.c_str());
        return 1;
    }
    StartupEntry& e = entries[found.front()];
    bool accepted = what == "disable"  ? startup::disableEntry(e)
                    : what == "enable" ? startup::enableEntry(e)
                    : what == "pack"   ? startup::packEntry(e)
                                       : startup::markForRemoval(e);
    if (!accepted) {
        std::fprintf(stderr, "%s\n",
                     startup::isUnit(e.type) && startup::isChangeable(e)
                         ? "A unit is masked (disable) or unmasked (enable) here, never packed or removed."
                     : what == "remove" && startup::isChangeable(e)
                         ? "Only an entry that is packed and was tested by a restart can be removed."
                         : "This entry cannot be changed.");
        return 1;
    }
    startup::ApplyReport report;
    double ours = bench::timeIt([&] { report = startup::applyChanges(entries, settings); });
    for (const auto& r : report.results)
        std::printf("%s\t%s\t%s\n", r.caption.c_str(), r.ok ? "ok" : "failed", r.message.c_str());
    std::fflush(stdout);
    bench::printFigure("ours", ours, what + " applied");
    return report.failures() == 0 ? 0 : 1;
}

// NAME COMMAND: a new entry in the user's autostart folder, the command line as typed.
int add(const bench::Args& args) {
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: orv-bench startup add NAME COMMAND\n");
        return 2;
    }
    startup::NewEntry entry;
    entry.name = args[0];
    auto exec = startup::escapeDesktopExec(args[1]);
    entry.exec = exec.value_or("");
    platform::Result<std::string> added =
        platform::Failure({}, "The command line has a quote that is not closed.");
    double ours = bench::timeIt([&] {
        if (exec) added = startup::addEntry(entry);
    });
    const bool ok = added.ok();
    std::printf("%s\t%s\t%s\n", args[0].c_str(), ok ? "ok" : "failed",
                ok ? ("Added as " + *added).c_str() : added.failure().message.c_str());
    std::fflush(stdout);
    bench::setFigureStream(stderr); // stdout holds the outcome
    bench::printFigure("ours", ours, "add");
    return ok ? 0 : 1;
}

// N entries in every place of a scratch tree: listing them, then disabling all.
int timing(const bench::Args& args) {
    int n = args.empty() ? 500 : std::max(1, std::atoi(args[0].c_str()));
    fs::path root = fs::temp_directory_path() / ("orv-bench-startup-" + std::to_string(::getpid()));
    fs::create_directories(root / "config/autostart");
    fs::create_directories(root / "common");
    bench::setEnv("XDG_CONFIG_HOME", (root / "config").string());
    bench::setEnv("ORV_REGISTRY_DIR", (root / "registry").string());
    bench::setEnv("ORV_DATA_ROOT", (root / "data").string());
    bench::setEnv("ORV_COMMON_AUTOSTART", (root / "common").string());
    bench::setEnv("ORV_SYSTEM_UNIT_DIRS", (root / "units").string());
    bench::setEnv("XDG_RUNTIME_DIR", (root / "run").string());
    fs::create_directories(root / "run");
    fs::permissions(root / "run", fs::perms::owner_all);
    auto key = platform::RegistryKey::create(platform::RegistryHive::CurrentUser,
                                             "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run");
    for (int i = 0; i < n; ++i) {
        std::string name = "prog" + std::to_string(i);
        std::ofstream(root / "config/autostart" / (name + ".desktop"))
            << "[Desktop Entry]\nType=Application\nName=" << name << "\nExec=/usr/bin/" << name
            << " --tray\n";
        std::ofstream(root / "common" / ("sys" + name + ".desktop"))
            << "[Desktop Entry]\nType=Application\nExec=/usr/bin/sys" << name << "\n";
    }
    // The registry store rewrites its file on every change, as the real call would; a few values show it.
    for (int i = 0; i < std::min(n, 50); ++i)
        key->writeString("reg" + std::to_string(i), "C:\\Program Files\\reg" + std::to_string(i) + ".exe");

    startup::StartupSettings settings =
        startup::StartupSettings::load(startup::StartupSettings::defaultPath());
    std::vector<StartupEntry> entries;
    double listing = bench::timeIt([&] { entries = startup::listStartupItems(settings); });
    std::fprintf(stderr, "listing %zu entries\n", entries.size());
    bench::printFigure("ours", listing, "list");
    std::string out;
    double grep =
        bench::timeShell("grep -h '^Exec=' -r " + bench::shellQuote((root / "config/autostart").string()) +
                             " " + bench::shellQuote((root / "common").string()),
                         &out);
    bench::printComparison(listing, "grep Exec=", grep);

    for (StartupEntry& e : entries)
        startup::disableEntry(e);
    startup::ApplyReport report;
    double apply = bench::timeIt([&] { report = startup::applyChanges(entries, settings); });
    bench::printFigure("ours", apply,
                       "disable all (" + std::to_string(report.results.size()) + " changes, " +
                           std::to_string(report.failures()) + " failed)");
    std::error_code ec;
    fs::remove_all(root, ec);
    return report.failures() == 0 ? 0 : 1;
}

int run(const bench::Args& args) {
    if (args.empty()) {
        std::fprintf(stderr,
                     "usage: orv-bench startup list | disable|enable|pack|remove|restore [--type N] CAPTION "
                     "| add NAME COMMAND | time [N]\n");
        return 2;
    }
    const std::string& what = args[0];
    bench::Args rest(args.begin() + 1, args.end());
    if (what == "list") return list();
    if (what == "time") return timing(rest);
    if (what == "add") return add(rest);
    if (what == "disable" || what == "enable" || what == "pack" || what == "remove" || what == "restore")
        return change(what, rest);
    std::fprintf(stderr, "unknown startup command: %s\n", what.c_str());
    return 2;
}

} // namespace

ORV_BENCH_COMMAND(
    "startup", "list | disable|enable|pack|remove|restore [--type N] CAPTION | add NAME COMMAND | time [N]",
    run);
