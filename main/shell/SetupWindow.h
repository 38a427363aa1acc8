#pragma once

// The onboarding window. What exists so far is what the launch asks of it: to be
// shown, and to refresh its permission status. The window itself comes later.
class SetupWindow {
public:
    void showOnboarding();
    // Re-renders a visible window at its first step; nothing otherwise.
    void refreshStatus();
    bool isVisible() const { return visible_; }

private:
    bool visible_ = false;
};
