/*
 * Pins down two text mappings: cutting a trailing key combination off an accessible name, and
 * turning numeric AT-SPI roles into AX role and subrole names. Both are called directly on literal
 * input, so the tests keep no state between them.
 */
#include "platform/x11/atspi/AcceleratorSuffix.h"
#include "platform/x11/atspi/AtspiRoles.h"

#include <gtest/gtest.h>

using namespace platform::x11::atspi;

TEST(AtspiNamesTest, ATrailingKeyCombinationIsLeftOut)
{
    const struct {
        const char* name;
        // The blank before the combination goes too, so "Close Ctrl+W" must become "Close" with
        // nothing after it.
        const char* stripped;
    } cases[] = {
        {"Close Ctrl+W", "Close"},
        {"New tab in group Alt+Shift+C", "New tab in group"},
        {"Reopen closed tab Ctrl+Shift+T", "Reopen closed tab"},
        {"Full screen F11", "Full screen"},
        // no key at the end, or a key that is the whole name: unchanged
        {"Close", "Close"},
        {"Ctrl+W", "Ctrl+W"},
        {"C++ reference", "C++ reference"},
        {"Page about Ctrl+W shortcuts", "Page about Ctrl+W shortcuts"},
        {"Ctrl+Shift+T is handy", "Ctrl+Shift+T is handy"},
        {"Group F1000", "Group F1000"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AcceleratorSuffix::strip(QString::fromUtf8(c.name)), QString::fromUtf8(c.stripped)) << c.name;
}

TEST(AtspiNamesTest, RolesOfTheTabStripAndAroundIt)
{
    EXPECT_EQ(AtspiRole::axRole(AtspiRole::pageTabList), QStringLiteral("AXTabGroup"));
    EXPECT_EQ(AtspiRole::axRole(AtspiRole::pageTab), QStringLiteral("AXRadioButton"));
    EXPECT_EQ(AtspiRole::axSubrole(AtspiRole::pageTab, {}), QStringLiteral("AXTabButton"));
    EXPECT_EQ(AtspiRole::axRole(AtspiRole::panel), QStringLiteral("AXGroup"));
    EXPECT_EQ(AtspiRole::axRole(AtspiRole::treeItem), QStringLiteral("AXRow"));
    EXPECT_EQ(AtspiRole::axRole(AtspiRole::documentWeb), QStringLiteral("AXWebArea"));
    EXPECT_EQ(AtspiRole::axRole(63), QStringLiteral("AXUnknown")); // a tool bar: no group to walk through
    // The second argument is a list of words, and the subrole has to be found from "complementary"
    // although "region" stands before it.
    EXPECT_EQ(AtspiRole::axSubrole(AtspiRole::landmark, "region complementary"), QStringLiteral("AXLandmarkComplementary"));
    // Comparing with QString() accepts a null and an empty string alike, so this checks only that
    // no subrole is named.
    EXPECT_EQ(AtspiRole::axSubrole(AtspiRole::landmark, "navigation"), QString());
    EXPECT_EQ(AtspiRole::axSubrole(AtspiRole::pushButton, {}), QString());
}
