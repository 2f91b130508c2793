#pragma once
// A small home for the junk tests, inside the test's sandbox: the user's
// folders and stand-ins for /tmp, /var/tmp, /var/crash and /var/log, with
// helpers to fill them. Header-only so the engine and the window tests share it.
#include "junk/places.h"
#include "support/sandbox.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace orvtest {

struct JunkHome {
    explicit JunkHome(Sandbox& box)
        : home(box.home()), cache(home / ".cache"), config(home / ".config"), data(home / ".local/share"),
          temp(box.root() / "tmp"), varTmp(box.root() / "var-tmp"), varCrash(box.root() / "var-crash"),
          varLog(box.root() / "var-log") {
        for (const auto& folder : {cache, config, data, temp, varTmp, varCrash, varLog})
            std::filesystem::create_directories(folder);
        places = junk::JunkPlaces::fromEnvironment();
        places.varTmp = varTmp.string();
        places.varCrash = varCrash.string();
        places.varLog = varLog.string();
    }

    std::filesystem::path home, cache, config, data, temp, varTmp, varCrash, varLog;
    junk::JunkPlaces places;

    static std::string put(const std::filesystem::path& path, const std::string& content = "x") {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
        return path.string();
    }
    // Write and access times three days back.
    static void age(const std::filesystem::path& path) {
        runCommand("touch -h -d '3 days ago' '" + path.string() + "'");
    }
    // A Chromium-style profile folder (it holds a Preferences file).
    std::filesystem::path chromeProfile(const std::string& browser = "google-chrome",
                                        const std::string& name = "Default") const {
        auto folder = config / browser / name;
        put(folder / "Preferences", "{}");
        return folder;
    }
    // A Firefox profile named in profiles.ini as the default.
    std::filesystem::path firefoxProfile(const std::string& name = "abcd.default-release") const {
        auto root = home / ".mozilla/firefox";
        put(root / "profiles.ini", "[Install4F96D1932A9F858E]\nDefault=" + name +
                                       "\nLocked=1\n\n[Profile0]\nName=default-release\nIsRelative=1\nPath=" +
                                       name + "\nDefault=1\n");
        std::filesystem::create_directories(root / name);
        return root / name;
    }
};

} // namespace orvtest
