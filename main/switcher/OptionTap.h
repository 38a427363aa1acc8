#pragma once

#include <cstdint>

// Recognises a lone tap of Option (pressed and released with no key or other
// modifier in between), which commits a session held open.
struct OptionTap {
    bool held = false;    // Option is down
    bool pending = false; // a lone tap is in progress

    // Feeds one modifier change; true when it completes a lone tap.
    bool flagsChanged(uint64_t flags, bool sessionActive, bool keepsOpen);
};
