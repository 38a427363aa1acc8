/*
 * Tests the translation between X modifier state bits and the ModifierMap flags, in both
 * directions. The map's alt and super members decide which Mod bits are read, and lock bits never
 * turn into flags.
 */
#include "platform/x11/ModifierMap.h"

#include <gtest/gtest.h>

using namespace platform::x11;

TEST(ModifierMapTest, XStateToFlagsIgnoresTheLocks)
{
    ModifierMap map; // Alt on Mod1, Super on Mod4, Num Lock on Mod2
    struct Case {
        uint16_t state;
        uint64_t flags;
    };
    const Case cases[] = {
        {0, 0},
        {XCB_MOD_MASK_SHIFT, ModifierMap::kShift},
        {XCB_MOD_MASK_CONTROL, ModifierMap::kControl},
        {XCB_MOD_MASK_1, ModifierMap::kOption},
        {XCB_MOD_MASK_4, ModifierMap::kCommand},
        {XCB_MOD_MASK_4 | XCB_MOD_MASK_SHIFT, ModifierMap::kCommand | ModifierMap::kShift},
        {XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2, 0},
        {XCB_MOD_MASK_4 | XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2, ModifierMap::kCommand},
        {XCB_MOD_MASK_3 | XCB_MOD_MASK_5, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(map.flags(c.state), c.flags) << c.state;
        // The round trip is compared as flags because the locks are lost on the way: Mod4 with
        // both locks gives kCommand, which goes back to Mod4 alone.
        EXPECT_EQ(map.flags(map.state(c.flags)), c.flags) << c.state;
    }
}

TEST(ModifierMapTest, FollowsWhereTheServerPutsAltAndSuper)
{
    ModifierMap map;
    map.alt = XCB_MOD_MASK_3;
    map.super = XCB_MOD_MASK_5;
    EXPECT_EQ(map.flags(XCB_MOD_MASK_3), ModifierMap::kOption);
    EXPECT_EQ(map.flags(XCB_MOD_MASK_5), ModifierMap::kCommand);
    // Once alt and super have moved to Mod3 and Mod5, their former bits must mean nothing.
    EXPECT_EQ(map.flags(XCB_MOD_MASK_1 | XCB_MOD_MASK_4), 0u);
    EXPECT_EQ(map.state(ModifierMap::kCommand | ModifierMap::kControl), XCB_MOD_MASK_5 | XCB_MOD_MASK_CONTROL);
}

TEST(ModifierMapTest, GrabsAreRepeatedForEveryLockCombination)
{
    ModifierMap map;
    const QList<uint16_t> variants = map.lockVariants();
    // An X key grab matches the modifier state exactly, so without all four variants a shortcut
    // would stop working while Caps Lock or Num Lock is on.
    EXPECT_EQ(variants, (QList<uint16_t>{0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2}));
}

TEST(ModifierMapTest, EachFlagIsNamedAfterTheKeyItIsReadFrom)
{
    EXPECT_EQ(ModifierMap::name(ModifierMap::kCommand), "Super");
    EXPECT_EQ(ModifierMap::name(ModifierMap::kOption), "Alt");
    EXPECT_EQ(ModifierMap::name(ModifierMap::kControl), "Ctrl");
    EXPECT_EQ(ModifierMap::name(ModifierMap::kShift), "Shift");
    // Only a single flag has a name; a combination gives an empty one.
    EXPECT_EQ(ModifierMap::name(ModifierMap::kCommand | ModifierMap::kShift), "");
}
