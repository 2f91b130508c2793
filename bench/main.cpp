#include "bench.h"

#include <cstdio>
#include <iostream>
#include <map>

namespace bench {
namespace {
std::map<std::string, Command>& commands() {
    static std::map<std::string, Command> all;
    return all;
}
} // namespace

bool registerCommand(Command command) {
    std::string name = command.name;
    commands().emplace(std::move(name), std::move(command));
    return true;
}

double timeIt(const std::function<void()>& fn) {
    auto start = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double timeShell(const std::string& command, std::string* output) {
    std::string text;
    int status = -1;
    double seconds = timeIt([&] {
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) return;
        char buffer[65536];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            text.append(buffer, n);
        status = pclose(pipe);
    });
    if (output) *output = std::move(text);
    return status == 0 ? seconds : -1;
}

bool haveTool(const std::string& name) {
    return std::system(("command -v '" + name + "' >/dev/null 2>&1").c_str()) == 0;
}

std::string shellQuote(const std::string& text) {
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

void printFigure(const std::string& label, double seconds, const std::string& detail) {
    std::printf("%-12s %8.3f s  %s\n", label.c_str(), seconds, detail.c_str());
}

void printComparison(double ours, const std::string& peer, double theirs, const std::string& detail) {
    if (theirs <= 0) {
        std::printf("%-12s  (failed or not installed)\n", peer.c_str());
        return;
    }
    printFigure(peer, theirs, detail);
    std::printf("%-12s %8.2f   (ours / %s; below 1 means we are faster)\n", "ratio", ours / theirs,
                peer.c_str());
}

} // namespace bench

int main(int argc, char** argv) {
    auto& all = bench::commands();
    if (argc < 2 || !all.count(argv[1])) {
        std::cerr << "usage: orv-bench COMMAND ARGS...\n";
        for (const auto& [name, command] : all)
            std::cerr << "  orv-bench " << name << " " << command.usage << "\n";
        return 2;
    }
    return all[argv[1]].run(bench::Args(argv + 2, argv + argc));
}
