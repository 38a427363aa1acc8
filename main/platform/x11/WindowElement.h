/*
 * Identifies an X11-level element by its kind, process id and window id, and wraps it in the
 * shared handle used for accessibility elements. The factories fill the parts a kind lacks with 0
 * or XCB_WINDOW_NONE, so handles made separately for the same thing compare equal and hash alike.
 * Nothing here asks whether the process or window still exists.
 */
#pragma once

#include "platform/accessibility/Element.h"

#include <xcb/xcb.h>

#include <sys/types.h>

namespace platform::x11 {

// An accessibility element made up from X11: the system-wide element, an application
// (a process with managed windows), one of its windows, or a window's close button.
class WindowElement : public ElementRef {
public:
    enum class Kind { systemWide, application, window, closeButton };

    WindowElement(Kind kind, pid_t pid, xcb_window_t window) : kind_(kind), pid_(pid), window_(window) {}

    static Element systemWide() { return Element(std::make_shared<WindowElement>(Kind::systemWide, 0, XCB_WINDOW_NONE)); }
    static Element application(pid_t pid) { return Element(std::make_shared<WindowElement>(Kind::application, pid, XCB_WINDOW_NONE)); }
    static Element window(pid_t pid, xcb_window_t window) { return Element(std::make_shared<WindowElement>(Kind::window, pid, window)); }
    static Element closeButton(pid_t pid, xcb_window_t window)
    {
        return Element(std::make_shared<WindowElement>(Kind::closeButton, pid, window));
    }

    Kind kind() const { return kind_; }
    pid_t pid() const { return pid_; }
    xcb_window_t window() const { return window_; }

    // The kind must take part: a window and its close button carry the same pid and window id.
    bool equals(const ElementRef& other) const override
    {
        const auto* o = dynamic_cast<const WindowElement*>(&other);
        return o && o->kind_ == kind_ && o->pid_ == pid_ && o->window_ == window_;
    }
    size_t hash() const override { return qHashMulti(0, int(kind_), pid_, window_); }

private:
    Kind kind_;
    pid_t pid_;
    xcb_window_t window_;
};

} // namespace platform::x11
