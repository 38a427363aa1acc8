/*
 * Checks the mapping between virtual key numbers and X keycodes in both directions, first on
 * listed pairs, then over the whole range 0 to 127, and last on codes without a partner.
 */
#include "platform/x11/KeyCodes.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace platform::x11;

TEST(KeyCodesTest, KeysTheSwitcherUsesMapBothWays)
{
    const std::pair<int64_t, uint8_t> keys[] = {
        {48, 23},  {53, 9},   {36, 36},  {76, 104}, {123, 113}, {124, 114}, {125, 116}, {126, 111}, {51, 22},
        {49, 65},  {3, 41},   {4, 43},   {13, 25},  {12, 24},   {17, 28},   {35, 33},   {46, 58},   {50, 49},
        {55, 133}, {58, 64},  {59, 37},  {56, 50},  {0, 38},    {29, 19},   {122, 67},  {111, 96},
    };
    for (const auto& [virtualKey, keycode] : keys) {
        EXPECT_EQ(KeyCodes::xKeycode(virtualKey), keycode) << virtualKey;
        EXPECT_EQ(KeyCodes::virtualKey(keycode), virtualKey) << int(keycode);
    }
}

TEST(KeyCodesTest, EveryKnownKeyHasOneDistinctPartner)
{
    QSet<uint8_t> seen;
    for (int64_t key = 0; key < 128; ++key) {
        auto keycode = KeyCodes::xKeycode(key);
        if (!keycode)
            continue;
        // Two keys sharing a keycode would make the way back ambiguous.
        EXPECT_FALSE(seen.contains(*keycode)) << key;
        seen.insert(*keycode);
        EXPECT_EQ(KeyCodes::virtualKey(*keycode), key);
    }
    // Keys without a partner are skipped above, so this lower bound keeps an almost empty table
    // from passing.
    EXPECT_GE(seen.size(), 100);
}

TEST(KeyCodesTest, UnknownCodesHaveNoPartner)
{
    // 52 is a gap inside the scanned range, while -1 and 4000 lie outside it.
    EXPECT_FALSE(KeyCodes::xKeycode(52));
    EXPECT_FALSE(KeyCodes::xKeycode(-1));
    EXPECT_FALSE(KeyCodes::xKeycode(4000));
    EXPECT_FALSE(KeyCodes::virtualKey(0));
    EXPECT_FALSE(KeyCodes::virtualKey(255));
}
