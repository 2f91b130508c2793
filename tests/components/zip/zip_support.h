#pragma once
// Helpers shared by the zip component's tests: a recording observer, Python
// snippets that build archives, and shell quoting.
#include "components/zip/zip_master.h"
#include "support/sandbox.h"
#include "support/system.h"

#include <filesystem>
#include <string>
#include <vector>

namespace ziptest {

namespace fs = std::filesystem;

// Records what the engine reported; answers questions from scripted values.
struct Recorder : zip::ZipObserver {
    std::vector<zip::ProgressDetails> reports;
    std::vector<zip::Error> messages;
    std::vector<std::string> passwords; // answers, one per question, in order
    int passwordQuestions = 0;
    int cancelAfterReports = -1; // checkTerminate() turns true after this many reports
    int dirUpdates = 0;

    void progress(const zip::ProgressDetails& d) override { reports.push_back(d); }
    void message(const zip::Error& e) override { messages.push_back(e); }
    bool checkTerminate() override {
        return cancelAfterReports >= 0 && static_cast<int>(reports.size()) >= cancelAfterReports;
    }
    void dirUpdate() override { ++dirUpdates; }
    std::optional<std::string> password(zip::PasswordPurpose, const std::string&, int) override {
        if (passwordQuestions >= static_cast<int>(passwords.size())) return std::nullopt;
        return passwords[static_cast<std::size_t>(passwordQuestions++)];
    }
    int count(zip::ProgressType kind) const {
        int n = 0;
        for (const auto& r : reports)
            n += r.kind == kind;
        return n;
    }
    std::string allMessages() const {
        std::string text;
        for (const auto& m : messages)
            text += m.message + "\n";
        return text;
    }
};

inline std::string quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

// Runs a Python snippet with the archive path as sys.argv[1]; returns its exit code and stdout.
inline int python(const std::string& script, const fs::path& arg, std::string* output = nullptr) {
    fs::path file = fs::path(arg).parent_path() / "script.py";
    {
        std::FILE* f = std::fopen(file.string().c_str(), "w");
        std::fputs(script.c_str(), f);
        std::fclose(f);
    }
    return orvtest::runCommand("python3 " + quote(file.string()) + " " + quote(arg.string()) + " 2>&1",
                               output);
}

// Deterministic bytes that compress well (text) or not at all (noise).
inline std::string textData(std::size_t n, int seed = 1) {
    std::string s;
    while (s.size() < n)
        s += "line " + std::to_string(seed) + " of some text that repeats " + std::to_string(s.size() % 97) +
             "\n";
    s.resize(n);
    return s;
}
inline std::string noiseData(std::size_t n, unsigned seed = 7) {
    std::string s(n, '\0');
    unsigned x = seed * 2654435761u + 1;
    for (auto& c : s) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        c = static_cast<char>(x & 0xff);
    }
    return s;
}

} // namespace ziptest
