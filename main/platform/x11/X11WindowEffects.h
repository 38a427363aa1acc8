#pragma once

#include "platform/screens/WindowEffects.h"

namespace platform::x11 {

// Blur and pointer regions of the program's own windows, asked over the toolkit's connection
// so that they follow its creation of each window.
class X11WindowEffects final : public WindowEffects {
public:
    void setBlurBehind(QWindow* window, const QRegion& region) override;
    void setInputRegion(QWindow* window, const QRegion& region) override;
    // Mapped over the toolkit's connection, after its placing of the window.
    void mapAhead(QWindow* window) override;
};

} // namespace platform::x11
