#pragma once

#include "platform/canvas/Color.h"
#include "platform/canvas/Font.h"

namespace platform {

enum class TextAlignment { natural, center };

// How a paragraph is broken into lines: wrapped at words, or one line that is
// clipped or shortened with an ellipsis.
enum class LineBreak { wordWrap, clip, truncateTail, truncateMiddle };

struct TextStyle {
    Font font;
    Color color;
    TextAlignment alignment = TextAlignment::natural;
    LineBreak lineBreak = LineBreak::wordWrap;
    // The last line that fits the rectangle ends in an ellipsis when text remains.
    bool truncatesLastVisibleLine = false;
    // Lines are spaced by the font's leading as well.
    bool usesFontLeading = false;

    friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

} // namespace platform
