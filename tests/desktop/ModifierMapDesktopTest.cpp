/*
 * Checks the modifier bits ModifierMap reads from the test server: Alt on Mod1, Super on Mod4, Num
 * Lock on Mod2.
 */
#include "desktop/support/DesktopTest.h"

#include "platform/x11/ModifierMap.h"

using namespace platform::x11;

class ModifierMapDesktopTest : public DesktopTest {};

TEST_F(ModifierMapDesktopTest, ReadsWhereTheServerKeepsAltSuperAndNumLock)
{
    const ModifierMap map = ModifierMap::read(connection());
    EXPECT_EQ(map.alt, XCB_MOD_MASK_1);
    EXPECT_EQ(map.super, XCB_MOD_MASK_4);
    EXPECT_EQ(map.numLock, XCB_MOD_MASK_2);
}
