#pragma once

#include "platform/accessibility/AccessibilityBroadcast.h"

#include <QList>

namespace platform::sim {

// The permission announcement, sent when a test says so.
class SimAccessibilityBroadcast final : public AccessibilityBroadcast {
public:
    void observe(std::function<void()> observer) override;
    // Delivers the announcement to every observer, at once, on the caller's thread.
    void post();
    int observerCount() const { return observers_.size(); }

private:
    QList<std::function<void()>> observers_;
};

} // namespace platform::sim
