/*
 * Checks the .desktop text helpers: readDesktopFacts reports a file's command, disabled flag,
 * conditions and changedByUs mark, and hideDesktopText, unhideDesktopText and withoutOurChanges
 * add or take back an override. Each test passes literal texts through these calls in turn and
 * compares the bytes, so each helper is judged by what the others read back from its output.
 */
#include "startup/desktop_file.h"

#include <gtest/gtest.h>

namespace {

using startup::hideDesktopText;
using startup::readDesktopFacts;
using startup::unhideDesktopText;
using startup::withoutOurChanges;

// Hidden=True counts as disabled just as Hidden=true does. Keys under a later group such as
// [Desktop Action New] are ignored. A Link entry reports its URL as the command, and text with no
// group gives an empty command.
TEST(DesktopFile, FactsComeFromTheMainGroupOnly) {
    struct Case {
        const char* text;
        const char* command;
        bool disabled;
    } cases[] = {
        {"[Desktop Entry]\nExec=foo --bar %U\n", "foo --bar %U", false},
        {"[Desktop Entry]\nExec=foo\nHidden=true\n", "foo", true},
        {"[Desktop Entry]\nExec=foo\nHidden=True\n", "foo", true},
        {"[Desktop Entry]\nExec=foo\nX-GNOME-Autostart-enabled=false\n", "foo", true},
        {"[Desktop Entry]\nExec=foo\nX-GNOME-Autostart-enabled=true\nHidden=false\n", "foo", false},
        {"[Desktop Entry]\nType=Link\nURL=https://example.org/\n", "https://example.org/", false},
        {"[Desktop Entry]\nExec=foo\n[Desktop Action New]\nExec=other\nHidden=true\n", "foo", false},
        {"no group at all\n", "", false},
    };
    for (const Case& c : cases) {
        auto facts = readDesktopFacts(c.text);
        EXPECT_EQ(facts.command, c.command) << c.text;
        EXPECT_EQ(facts.disabled, c.disabled) << c.text;
    }
}

TEST(DesktopFile, ConditionsAreCollectedForTheDetails) {
    auto facts = readDesktopFacts("[Desktop Entry]\nExec=a\nOnlyShowIn=GNOME;KDE;\nTryExec=a\n");
    // Each condition keeps its key and raw value, and they are joined by "; ". That is why
    // OnlyShowIn's own trailing semicolon shows up as ";;".
    EXPECT_EQ(facts.conditions, "OnlyShowIn=GNOME;KDE;; TryExec=a");
}

// Hiding and showing again gives back every byte the file had, whatever it said before.
TEST(DesktopFile, HideThenUnhideRoundTrips) {
    const char* texts[] = {
        "[Desktop Entry]\nName=A\nExec=a\n\n[Desktop Action x]\nExec=b\n",
        "[Desktop Entry]\nExec=a\nHidden=false\n# comment\n",
        "# leading comment\n[Desktop Entry]\r\nExec=a\r\n",
        "[Desktop Entry]\r\nExec=a\r\nHidden=false\r\n",
        "[Desktop Entry]\nExec=a", // no final line break
    };
    for (const char* text : texts) {
        std::string hidden = hideDesktopText(text);
        EXPECT_TRUE(readDesktopFacts(hidden).disabled) << text;
        EXPECT_TRUE(readDesktopFacts(hidden).changedByUs) << text;
        EXPECT_EQ(unhideDesktopText(hidden), text);
        EXPECT_EQ(withoutOurChanges(hidden), text);
        // Hiding twice remembers the first value, not our own.
        EXPECT_EQ(unhideDesktopText(hideDesktopText(hidden)), text);
    }
    // The inserted line must come before the blank line that ends the main group, not after
    // [Other].
    EXPECT_NE(hideDesktopText("[Desktop Entry]\nExec=a\n\n[Other]\nk=v\n").find("Hidden=true\n\n[Other]"),
              std::string::npos)
        << "the key goes inside the main group";
}

// An entry disabled by its own keys starts after enabling, and disabling it again restores its keys.
TEST(DesktopFile, EnablingOverridesTheFilesOwnDisablingKeys) {
    std::string own = "[Desktop Entry]\nExec=a\nX-GNOME-Autostart-enabled=false\n";
    // The file disables itself, and unhiding adds an override that reads as enabled, while
    // withoutOurChanges still returns the file's own bytes.
    std::string shown = unhideDesktopText(own);
    EXPECT_FALSE(readDesktopFacts(shown).disabled);
    EXPECT_EQ(withoutOurChanges(shown), own);
    EXPECT_TRUE(readDesktopFacts(hideDesktopText(shown)).disabled);
}

} // namespace
