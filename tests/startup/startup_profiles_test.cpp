/*
 * Tests named profiles kept in the startup settings. Saving a profile stores one state kind and
 * the entries in that state. Restoring matches the profile name in any case and sets entries
 * pending, and a missing, corrupted or empty profile changes nothing. The tests also cover name
 * filtering, sorted listing with each profile's kind, and deleting.
 */
#include "startup_fixture.h"

#include "startup/startup_profiles.h"

namespace startuptest {
namespace {

using Profiles = StartupTest;

TEST_F(Profiles, RestoringSetsStatesPendingApply) {
    setValue(kRun, "A", "\"C:\\a.exe\"");
    setValue(kRun, "B", "b.exe");
    setValue(std::string(kRun) + "-", "C", "c.exe");
    auto entries = list();
    auto s = settings();
    // Saving with StateDisabled records only the entries in that state, here C alone.
    startup::saveProfile(s, "Work", startup::StateDisabled, entries);
    EXPECT_EQ(startup::profileItems(s, "Work"), (std::vector<std::string>{"C"}));
    s.setValue("profileWork", "4A", "C:\\a.exe"); // stored without the quotes the command carries

    setValue(kRun, "New", "new.exe");
    entries = list();
    // Every entry is disabled first, so restore has to set each state itself.
    for (auto& e : entries)
        startup::disableEntry(e);
    ASSERT_EQ(startup::restoreProfile(s, "work", entries), startup::RestoreOutcome::Restored);
    // Listed entries go to state 2. Every other entry goes to 1, including New, which did not
    // exist when the profile was saved, and A still matches although its command carries quotes.
    EXPECT_EQ(summary(entries), (std::vector<std::string>{"4 2 A", "4 1 B", "4 1 New", "4 2 C"}));
    EXPECT_EQ(apply(entries).failures(), 0);
}

TEST_F(Profiles, BrokenProfilesChangeNothing) {
    setValue(kRun, "A", "a.exe");
    auto entries = list();
    auto s = settings();
    // Holds an item but no state kind, which is reported as Corrupted.
    s.setValue("profileNoState", "4A", "a.exe");
    // These four calls build a profileEmpty section and remove its keys again, so it is found but
    // holds no item.
    s.setValue("profileEmpty", "", "");
    s.eraseSection("profileEmpty");
    s.setValue("profileEmpty", "x", "y");
    s.removeKey("profileEmpty", "x");
    struct Case {
        const char* name;
        startup::RestoreOutcome outcome;
    } cases[] = {{"Missing", startup::RestoreOutcome::Missing},
                 {"NoState", startup::RestoreOutcome::Corrupted},
                 {"Empty", startup::RestoreOutcome::Empty}};
    for (const Case& c : cases) {
        EXPECT_EQ(startup::restoreProfile(s, c.name, entries), c.outcome) << c.name;
        // No outcome other than Restored may leave the first entry with a pending change.
        EXPECT_FALSE(entries[0].pending());
    }
}

TEST_F(Profiles, NamesKeepOnlyLettersDigitsAndBlanks) {
    // The slash and exclamation mark are dropped and the blank is kept.
    EXPECT_EQ(startup::filterProfileName("My work/setup!"), "My worksetup");
    // Twenty-six letters are cut to the first sixteen.
    EXPECT_EQ(startup::filterProfileName("abcdefghijklmnopqrstuvwxyz"), "abcdefghijklmnop");
    // The multi-byte UTF-8 letters are dropped, leaving only the ASCII letters, the blank and the
    // digit.
    EXPECT_EQ(startup::filterProfileName("Gr\xC3\xBC\xC3\x9F"
                                         "e 2"),
              "Gre 2");
}

TEST_F(Profiles, ListedSortedWithTheirKind) {
    auto s = settings();
    std::vector<StartupEntry> none;
    startup::saveProfile(s, "beta", startup::StateDisabled, none);
    startup::saveProfile(s, "Alpha", startup::StateEnabled, none);
    // A Removals section is not a profile, so only two are listed.
    s.setValue("Removals", "4x", "x");
    auto profiles = startup::listProfiles(s);
    ASSERT_EQ(profiles.size(), 2u);
    EXPECT_EQ(profiles[0].name, "Alpha");
    EXPECT_EQ(profiles[0].kind, startup::StateEnabled);
    EXPECT_EQ(profiles[1].name, "beta");
    EXPECT_EQ(profiles[1].kind, startup::StateDisabled);
    // Deletes "beta" although the name is given in capitals.
    startup::deleteProfile(s, "BETA");
    EXPECT_EQ(startup::listProfiles(s).size(), 1u);
}

} // namespace
} // namespace startuptest
