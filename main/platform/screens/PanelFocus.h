#pragma once

#include "platform/Shared.h"

#include <functional>

class QWindow;

namespace platform {

// The keyboard for a panel shown without activating. Typing into the panel's search
// needs the window system's key focus, yet the application in front stays active: the
// panel borrows the focus and hands it back to the window that had it.
class PanelFocus : public Shared<PanelFocus> {
public:
    using Lost = std::function<void()>;

    virtual ~PanelFocus() = default;
    // Gives the shown panel the key focus without activating it; false when the window
    // system refused. Taking it again while the panel holds it keeps the first holder.
    // `lost` runs on the main thread when another window takes the focus from the panel
    // while it holds it: the panel's keys go elsewhere from then on.
    virtual bool take(QWindow* panel, Lost lost) = 0;
    // Returns the key focus to the window that had it before take(), unless something
    // else took the focus from the panel meanwhile. Nothing when the panel does not hold it.
    virtual void giveBack(QWindow* panel) = 0;
};

} // namespace platform
