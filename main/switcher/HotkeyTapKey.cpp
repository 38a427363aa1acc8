#include "switcher/HotkeyTapKey.h"

const QSet<int64_t>& HotkeyTapKey::textEntry()
{
    // The character keys of the main block (Return excepted), the grave accent,
    // the keypad's character keys, and the yen, underscore and keypad-comma keys
    // of Japanese keyboards.
    static const QSet<int64_t> keys = [] {
        QSet<int64_t> set;
        for (int64_t key = 0; key <= 47; ++key)
            if (key != returnKey)
                set.insert(key);
        for (int64_t key : {50, 65, 67, 69, 75, 78})
            set.insert(key);
        for (int64_t key = 81; key <= 89; ++key)
            set.insert(key);
        for (int64_t key = 91; key <= 95; ++key)
            set.insert(key);
        return set;
    }();
    return keys;
}
