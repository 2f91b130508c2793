/*
 * Implements the StartupTest helpers. Each helper seeds one of the sandbox's places (a file in a
 * folder or a string value in the emulated registry) or lists and applies through the startup
 * library calls. Settings are loaded anew from the default path on each call, so a listing or
 * apply sees what earlier calls stored. change maps a state to the matching entry command, and
 * restart drops the boot marker.
 */
#include "startup_fixture.h"

#include "platform/paths.h"
#include "platform/session.h"

#include <fstream>

namespace startuptest {

void change(StartupEntry& e, int state) {
    // Any state other than enabled, disabled or remove falls through to packEntry, so StatePacked
    // and any unknown value both pack.
    bool ok = state == startup::StateEnabled    ? startup::enableEntry(e)
              : state == startup::StateDisabled ? startup::disableEntry(e)
              : state == startup::StateRemove   ? startup::markForRemoval(e)
                                                : startup::packEntry(e);
    ASSERT_TRUE(ok);
}

void StartupTest::writeIn(const fs::path& folder, const std::string& name, const std::string& text) {
    fs::create_directories(folder);
    // The name goes through pathFromUtf8 so bytes such as a line break survive. Binary mode writes
    // the text without newline translation.
    std::ofstream(folder / platform::pathFromUtf8(name), std::ios::binary) << text;
}

std::string StartupTest::desktop(const std::string& exec, const std::string& extra) {
    return "[Desktop Entry]\nType=Application\nName=Test\nExec=" + exec + "\n" + extra;
}

void StartupTest::setValue(const std::string& path, const std::string& name, const std::string& data,
                           platform::RegistryHive hive) {
    auto key = platform::RegistryKey::create(hive, path);
    // In a void helper a failed ASSERT returns from the helper only; the calling test goes on.
    ASSERT_TRUE(key);
    ASSERT_TRUE(key->writeString(name, data));
}

startup::StartupSettings StartupTest::settings() const {
    return startup::StartupSettings::load(startup::StartupSettings::defaultPath());
}

std::vector<StartupEntry> StartupTest::list(bool markTested) {
    startup::StartupSettings s = settings();
    startup::ListOptions options;
    options.markTested = markTested;
    return startup::listStartupItems(s, options);
}

StartupEntry& StartupTest::entry(std::vector<StartupEntry>& entries, const std::string& caption,
                                 EntryType type) {
    // findEntries returns indices into entries and matches the type by its digit.
    auto found = startup::findEntries(entries, caption, startup::typeDigit(type));
    // Returned when the match count is not one, so the test keeps running against a harmless entry
    // instead of indexing out of range.
    static StartupEntry none;
    EXPECT_EQ(found.size(), 1u) << caption;
    return found.size() == 1 ? entries[found.front()] : none;
}

std::vector<std::string> StartupTest::summary(const std::vector<StartupEntry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries)
        out.push_back(std::to_string(startup::typeDigit(e.type)) + " " + std::to_string(e.state) + " " +
                      e.caption + (e.duplicate ? " (duplicate)" : ""));
    return out;
}

startup::ApplyReport StartupTest::apply(std::vector<StartupEntry>& entries) {
    startup::StartupSettings s = settings();
    return startup::applyChanges(entries, s);
}

void StartupTest::restart() {
    platform::removeBootMarker(startup::kBootMarkerName);
}

} // namespace startuptest
