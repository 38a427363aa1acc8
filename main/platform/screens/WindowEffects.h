#pragma once

#include "platform/Shared.h"

#include <QRegion>

class QWindow;

namespace platform {

// What a floating window asks of the window system beyond its pixels. Regions are in the
// window's own pixels.
class WindowEffects : public Shared<WindowEffects> {
public:
    virtual ~WindowEffects() = default;
    // Asks the compositing manager to blur what lies behind the region; an empty region asks
    // for no blur.
    virtual void setBlurBehind(QWindow* window, const QRegion& region) = 0;
    // Only the region takes the pointer; clicks elsewhere reach the windows behind. An empty
    // region gives the whole window the pointer again.
    virtual void setInputRegion(QWindow* window, const QRegion& region) = 0;
    // Puts a made window on the screen at once, ahead of the toolkit's own showing of it,
    // which waits on the window system before and after its map.
    virtual void mapAhead(QWindow* window) = 0;
};

} // namespace platform
