#pragma once

#include "platform/accessibility/Element.h"
#include "platform/dispatch/Dispatcher.h"
#include "platform/x11/atspi/AtspiBus.h"

#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <sys/types.h>

namespace platform::x11::atspi {

// An accessibility element inside a window, read over AT-SPI. Two handles name the same
// element when they name the same object (bus name and path); the process and the X window
// it was found below ride along for the readers.
class AtspiElement : public ElementRef {
public:
    // An AT-SPI role that was not read yet.
    static constexpr int kUnknownRole = -1;

    AtspiElement(ObjectRef object, pid_t pid, xcb_window_t window)
        : object_(std::move(object)), pid_(pid), window_(window)
    {
    }

    static Element make(ObjectRef object, pid_t pid, xcb_window_t window)
    {
        return Element(std::make_shared<AtspiElement>(std::move(object), pid, window));
    }

    const ObjectRef& object() const { return object_; }
    pid_t pid() const { return pid_; }
    xcb_window_t window() const { return window_; }

    // This handle's own messaging time-out; 0 while it has none.
    Seconds timeout() const { return timeout_; }
    void setTimeout(Seconds timeout) const { timeout_ = timeout; }
    // An object keeps its role for as long as it lives, so it is read once per handle.
    int cachedRole() const { return role_; }
    void cacheRole(int role) const
    {
        roleReadAt_ = std::chrono::steady_clock::now().time_since_epoch().count();
        role_ = role;
    }
    // Whether the role was read within the last `seconds`: a read of the role then also
    // showed that the object lived.
    bool roleReadWithin(double seconds) const
    {
        const auto read = std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(roleReadAt_.load()));
        return role_ != kUnknownRole && std::chrono::steady_clock::now() - read < std::chrono::duration<double>(seconds);
    }

    bool equals(const ElementRef& other) const override
    {
        const auto* o = dynamic_cast<const AtspiElement*>(&other);
        return o && o->object_ == object_;
    }
    size_t hash() const override { return qHashMulti(0, object_.bus, object_.path); }

private:
    ObjectRef object_;
    pid_t pid_;
    xcb_window_t window_;
    mutable std::atomic<Seconds> timeout_{0};
    mutable std::atomic<int> role_{kUnknownRole};
    mutable std::atomic<std::chrono::steady_clock::rep> roleReadAt_{0};
};

} // namespace platform::x11::atspi
