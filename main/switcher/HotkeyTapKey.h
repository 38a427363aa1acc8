#pragma once

#include <QSet>

#include <cstdint>

// The virtual key codes the taps act on.
struct HotkeyTapKey {
    static constexpr int64_t h = 4;
    static constexpr int64_t f = 3;
    static constexpr int64_t q = 12;
    static constexpr int64_t w = 13;
    static constexpr int64_t t = 17;
    static constexpr int64_t p = 35;
    static constexpr int64_t returnKey = 36;
    static constexpr int64_t m = 46;
    static constexpr int64_t tab = 48;
    static constexpr int64_t space = 49;
    static constexpr int64_t deleteKey = 51;
    static constexpr int64_t escape = 53;
    static constexpr int64_t enter = 76;
    static constexpr int64_t left = 123;
    static constexpr int64_t right = 124;
    static constexpr int64_t down = 125;
    static constexpr int64_t up = 126;

    static bool isArrow(int64_t key) { return key >= left && key <= up; }
    // Keys that type text: pressed without modifiers while the switcher is held
    // open, they start a search.
    static const QSet<int64_t>& textEntry();
};
