/*
 * Checks two predicates of ClientInfo on records filled in by hand: whether a window counts as
 * standard, and whether it is on a given desktop.
 */
#include "platform/x11/ClientInfo.h"

#include <gtest/gtest.h>

using namespace platform::x11;

TEST(ClientInfoTest, StandardMeansNormalOrUntypedWithoutOwnerAndNotModal)
{
    struct Case {
        const char* name;
        WindowType type;
        // An owner rules out an untyped window but not a normal one: the same owner 7 gives true
        // for normal and false for none.
        std::optional<xcb_window_t> transientFor;
        bool modal;
        bool standard;
    };
    const Case cases[] = {
        {"normal", WindowType::normal, std::nullopt, false, true},
        {"untyped", WindowType::none, std::nullopt, false, true},
        {"normal with an owner", WindowType::normal, 7, false, true},
        {"untyped with an owner", WindowType::none, 7, false, false},
        {"modal normal", WindowType::normal, std::nullopt, true, false},
        {"dialog", WindowType::dialog, std::nullopt, false, false},
        {"utility", WindowType::utility, std::nullopt, false, false},
        {"unknown type", WindowType::other, std::nullopt, false, false},
    };
    for (const Case& c : cases) {
        ClientInfo info;
        info.type = c.type;
        info.transientFor = c.transientFor;
        info.state.modal = c.modal;
        EXPECT_EQ(info.isStandard(), c.standard) << c.name;
    }
}

TEST(ClientInfoTest, OnADesktopWhenThereOrStickyOrOnAll)
{
    ClientInfo info;
    info.desktop = 1;
    EXPECT_TRUE(info.isOnDesktop(1));
    EXPECT_FALSE(info.isOnDesktop(0));
    // With desktop still 1, a match on desktop 0 can come only from the sticky flag, which is
    // cleared again before kAllDesktops is tried alone.
    info.state.sticky = true;
    EXPECT_TRUE(info.isOnDesktop(0));
    info.state.sticky = false;
    info.desktop = kAllDesktops;
    EXPECT_TRUE(info.isOnDesktop(0));
}
