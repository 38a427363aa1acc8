#pragma once

#include "platform/accessibility/Accessibility.h"

namespace platform::x11 {

// Window-level accessibility made up from X11: applications, their windows (title,
// minimized, main, raise, close button) and observers fed by X events. The X server
// answers at once, so the messaging time-outs are kept but never needed.
class X11Accessibility : public Accessibility {
public:
    Element systemWide() override;
    Element application(pid_t pid) override;
    AXError setTimeout(const Element& element, Seconds timeout) override;
    AXRead copy(const Element& element, const QString& attribute) override;
    AXError set(const Element& element, const QString& attribute, const AXValue& value) override;
    AXError perform(const Element& element, const QString& action) override;
    std::optional<uint32_t> windowNumber(const Element& element) override;
    pid_t pid(const Element& element) override;
    std::optional<Element> elementAt(const Element& application, QPointF point) override;
    // Token (pid, 0, 0x636f636f, n) names the process's n-th managed window, counted over
    // every desktop in the order the windows were managed.
    std::function<std::optional<Element>(const RemoteToken&)> remoteTokenConstructor() override;
    ObserverCreation createObserver(pid_t pid, ObserverCallback callback) override;
    // Trusted while the accessibility bus is on; asking (prompt) turns it on for the next call.
    bool isTrusted(bool prompt) override;
};

} // namespace platform::x11
