#pragma once

#include "platform/x11/DesktopAppearance.h"

#include <functional>
#include <memory>

namespace platform::x11 {

// GNOME's display settings (high contrast, colour scheme, animations), where their schemas
// are installed, followed as they change.
class GnomeAppearance {
public:
    // `changed` is called on the main thread whenever one of the settings changes.
    explicit GnomeAppearance(std::function<void()> changed);
    ~GnomeAppearance();
    GnomeAppearance(const GnomeAppearance&) = delete;
    GnomeAppearance& operator=(const GnomeAppearance&) = delete;

    DesktopAppearance current() const;

private:
    struct Schemas;
    std::function<void()> changed_;
    std::unique_ptr<Schemas> schemas_;
};

} // namespace platform::x11
