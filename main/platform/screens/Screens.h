#pragma once

#include "platform/Shared.h"

#include <QList>
#include <QPointF>
#include <QRectF>

#include <optional>

namespace platform {

// A display, in screen coordinates whose origin is the bottom-left corner of the
// main screen with y growing upwards.
struct Screen {
    QRectF frame;
    QRectF visibleFrame; // without panels and docks along the edges

    friend bool operator==(const Screen&, const Screen&) = default;
};

class Screens : public Shared<Screens> {
public:
    virtual ~Screens() = default;
    // Every screen in the order the system lists them.
    virtual QList<Screen> screens() const = 0;
    // The screen with the menu bar (on X11 the primary screen).
    virtual std::optional<Screen> mainScreen() const = 0;
    virtual QPointF mouseLocation() const = 0;

    // A rectangle of screen coordinates in the windowing system's coordinates
    // (origin top-left, y down).
    QRectF toWindowSystem(const QRectF& rect) const;
    QRectF fromWindowSystem(const QRectF& rect) const;
};

} // namespace platform
