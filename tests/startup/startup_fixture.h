#pragma once
// A sandbox with the Startup Manager's places: helpers that put entries into
// the emulated registry and WIN.INI and the autostart folders, and that list
// and apply as the window does.
#include "platform/registry.h"
#include "startup/startup_apply.h"
#include "startup/startup_list.h"
#include "startup/startup_places.h"
#include "support/sandbox.h"
#include "support/system.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace startuptest {

namespace fs = std::filesystem;
using startup::EntryType;
using startup::StartupEntry;

inline const char* const kRun = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            orvtest::setEnvironment(name, value);
        else
            orvtest::unsetEnvironment(name);
    }
    ~ScopedEnv() {
        if (old_)
            orvtest::setEnvironment(name_, *old_);
        else
            orvtest::unsetEnvironment(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// The change commands of the list, as the window's actions call them; fails the test when refused.
void change(StartupEntry& e, int state);

class StartupTest : public orvtest::SandboxTest {
protected:
    fs::path autostart() const { return startup::userFolder(startup::StateEnabled); }
    fs::path disabledFolder() const { return startup::userFolder(startup::StateDisabled); }
    fs::path removals() const { return startup::userFolder(startup::StatePacked); }
    fs::path common() const { return startup::commonFolders().front(); }

    void writeIn(const fs::path& folder, const std::string& name, const std::string& text);
    static std::string desktop(const std::string& exec, const std::string& extra = {});
    void setValue(const std::string& path, const std::string& name, const std::string& data,
                  platform::RegistryHive hive = platform::RegistryHive::CurrentUser);

    std::vector<StartupEntry> list(bool markTested = true);
    // The entry with this caption and type; fails the test when there is not exactly one.
    StartupEntry& entry(std::vector<StartupEntry>& entries, const std::string& caption, EntryType type);
    // "TYPE STATE CAPTION" lines of a listing, for comparing whole lists.
    std::vector<std::string> summary(const std::vector<StartupEntry>& entries);
    startup::ApplyReport apply(std::vector<StartupEntry>& entries);
    // Simulates a restart: the next listing is the first of a new session.
    void restart();

    startup::StartupSettings settings() const;
};

} // namespace startuptest
