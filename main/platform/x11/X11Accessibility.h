#pragma once

#include "platform/accessibility/Accessibility.h"

#include <atomic>

namespace platform::x11 {

// Window-level accessibility made up from X11: applications, their windows (title,
// minimized, main, raise, close button) and observers fed by X events; what is inside a
// window comes from the window's AT-SPI frame. The X server answers at once; the messaging
// time-outs bound the calls to the applications over AT-SPI.
class X11Accessibility : public Accessibility {
public:
    // How long a call to an application waits for its answer while neither its element nor
    // the system-wide element was given a time-out; a vanished application must not hold up
    // its caller for D-Bus's 25 s.
    static constexpr Seconds kDefaultTimeout = 0.25;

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
    // A pass keeps, for the elements a children read gave, their states and, for the items of
    // strips, lists and trees, their names and descriptions, read together with them.
    void beginReadPass() override;
    void endReadPass() override;
    // Reads ahead the children of the elements inside windows; window-level elements are the
    // X server's, which answers at once.
    void readChildrenAhead(const QList<Element>& parents) override;

private:
    // The element's own time-out, else the system-wide one, in milliseconds.
    int timeoutMs(const Element& element) const;

    std::atomic<Seconds> defaultTimeout_{kDefaultTimeout};
};

} // namespace platform::x11
