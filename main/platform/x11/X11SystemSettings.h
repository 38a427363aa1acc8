#pragma once

#include "platform/application/SystemSettings.h"

namespace platform::x11 {

// The desktop's settings program where one is known: GNOME's.
class X11SystemSettings final : public SystemSettings {
public:
    bool openAccessibility() override;
};

} // namespace platform::x11
