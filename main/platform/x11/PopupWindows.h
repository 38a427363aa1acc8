#pragma once

#include "platform/accessibility/Accessibility.h"
#include "platform/x11/ClientInfo.h"
#include "platform/x11/Connection.h"
#include "platform/x11/atspi/AtspiElement.h"

#include <QList>

namespace platform::x11 {

// What an application shows outside its managed windows: context menus and bubbles are
// AT-SPI frames that no X client of the window manager stands for. Each belongs to the
// managed window of its process it shows over: the active window when it shows over that
// one, else the front-most.
namespace PopupWindows {

// The process's popups: a menu's frame gives the menu itself ("AXMenu"), any other frame
// the frame ("AXWindow"). `windows` are the process's managed windows, front to back.
QList<Element> of(Connection& c, pid_t pid, const QList<ClientInfo>& windows, int timeoutMs);

// Closes a popup with the Escape key. Keys go to whatever has the keyboard, so the key is
// posted only while the popup is its application's active frame, the window it belongs to
// is the active window and no client holds the whole keyboard; otherwise nothing is posted
// and the popup stays.
AXError cancel(Connection& c, const atspi::AtspiElement& popup, int timeoutMs);

} // namespace PopupWindows

} // namespace platform::x11
