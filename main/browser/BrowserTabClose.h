#pragma once

#include "platform/accessibility/Accessibility.h"
#include "platform/dispatch/Dispatcher.h"

#include <QRectF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// Closing a browser tab through its accessibility: the tab's close button, a close control
// inside the tab, or the tab's context menu. The context-menu procedure also serves the
// new-tab action. Both run on the caller's queue and report on it, within the call or from
// a delayed read on the queue they are given.
namespace BrowserTabClose {

using Element = platform::Element;
using Completion = std::function<void(bool)>;
using LabelTest = std::function<bool(const std::optional<QString>&)>;

// The accessibility operations the procedures use, replaceable so that they run over any tree.
struct Access {
    std::function<QList<Element>(const Element&)> children = standardChildren;
    std::function<std::optional<QString>(const Element&, const QString& attribute)> string = standardString;
    std::function<std::optional<Element>(const Element&, const QString& attribute)> element = standardElement;
    std::function<platform::AXError(const Element&, const QString& action)> perform = standardPerform;
    // Where the element shows on screen.
    std::function<std::optional<QRectF>(const Element&)> frame = standardFrame;

    static QList<Element> standardChildren(const Element& element);
    static std::optional<QString> standardString(const Element& element, const QString& attribute);
    static std::optional<Element> standardElement(const Element& element, const QString& attribute);
    static platform::AXError standardPerform(const Element& element, const QString& action);
    static std::optional<QRectF> standardFrame(const Element& element);
};

// Elements examined inside a tab for a close control.
constexpr int closeControlLimit = 30;
// How far from the element it opened for, in points, a menu or bubble may show.
constexpr double popupReach = 16;
// Reads of the application for the menu that a show-menu action opened, this far apart.
constexpr int menuReads = 5;
constexpr platform::Seconds menuReadInterval = 0.05;

// Whether a button or menu item title means closing a tab.
bool isCloseTitle(const std::optional<QString>& title);

// Whether a menu or bubble shows where `anchor` is, as one that opened for it does.
bool opensAt(const Element& popup, const Element& anchor, const Access& access);

// Presses the tab's close button, else a close control inside it, else "Close" in its
// context menu. True when one of them was pressed.
void close(const Element& tab, const Element& app, const std::shared_ptr<platform::Queue>& queue,
           const Access& access, Completion completion);

// Shows the element's context menu and presses its first item whose title passes `matches`.
// Only a menu that opened for this element (below it, or showing where it is) is pressed or
// cancelled; none is shown while another menu of the application is open, and one that
// opens meanwhile elsewhere is left alone. True when a matching item was pressed.
void contextAction(const Element& element, const Element& app, const std::shared_ptr<platform::Queue>& queue,
                   const Access& access, LabelTest matches, std::function<bool()> isCurrent, Completion completion);

} // namespace BrowserTabClose
