#pragma once

#include "platform/screens/Screens.h"

namespace platform {

// The screens Qt reports, turned into bottom-left-origin coordinates.
class QtScreens final : public Screens {
public:
    QList<Screen> screens() const override;
    std::optional<Screen> mainScreen() const override;
    QPointF mouseLocation() const override;
};

} // namespace platform
