/*
 * Gathers the string constants by which elements are asked for attributes, named by role, told to
 * act and observed for changes. The spellings are those of the macOS accessibility API, so code
 * written against that API finds the same words here. The constants fall into four groups, in this
 * order: attributes, roles with subroles, actions, and notifications. Being inline, each is one
 * object shared by all the sources that include it. Since they are compared as text, a changed
 * letter breaks a match without any compile error.
 */
#pragma once

#include <QString>

namespace platform::x11 {

// The accessibility names the X11 elements answer to.
namespace AXNames {
inline const QString role = QStringLiteral("AXRole");
inline const QString subrole = QStringLiteral("AXSubrole");
inline const QString title = QStringLiteral("AXTitle");
inline const QString windows = QStringLiteral("AXWindows");
inline const QString children = QStringLiteral("AXChildren");
inline const QString parent = QStringLiteral("AXParent");
inline const QString focusedWindow = QStringLiteral("AXFocusedWindow");
inline const QString mainWindow = QStringLiteral("AXMainWindow");
inline const QString focusedApplication = QStringLiteral("AXFocusedApplication");
inline const QString frontmost = QStringLiteral("AXFrontmost");
inline const QString hidden = QStringLiteral("AXHidden");
inline const QString minimized = QStringLiteral("AXMinimized");
inline const QString main = QStringLiteral("AXMain");
inline const QString focused = QStringLiteral("AXFocused");
// The attribute of a window that leads to its close button. The subrole of that button has the
// same spelling and its own constant, closeButtonSubrole, so that the use shows which one is
// meant.
inline const QString closeButton = QStringLiteral("AXCloseButton");
inline const QString position = QStringLiteral("AXPosition");
inline const QString size = QStringLiteral("AXSize");
// The toolkit an application's accessibility comes from ("Chromium", "GTK", "Qt").
inline const QString toolkitName = QStringLiteral("AXToolkitName");
// Attributes answered for elements inside windows (AT-SPI).
inline const QString description = QStringLiteral("AXDescription");
inline const QString value = QStringLiteral("AXValue");
inline const QString selected = QStringLiteral("AXSelected");
inline const QString expanded = QStringLiteral("AXExpanded");
inline const QString disclosing = QStringLiteral("AXDisclosing");
inline const QString url = QStringLiteral("AXURL");
// The attribute leading from an element to the window that contains it; windowRole spells the same
// text as a role.
inline const QString window = QStringLiteral("AXWindow");
inline const QString disclosureLevel = QStringLiteral("AXDisclosureLevel");

// From here on the constants are answers, not questions: first the values for the role attribute,
// then, from standardWindow on, those for the subrole attribute.
inline const QString applicationRole = QStringLiteral("AXApplication");
inline const QString windowRole = QStringLiteral("AXWindow");
inline const QString buttonRole = QStringLiteral("AXButton");
inline const QString systemWideRole = QStringLiteral("AXSystemWide");
inline const QString standardWindow = QStringLiteral("AXStandardWindow");
inline const QString dialog = QStringLiteral("AXDialog");
inline const QString floatingWindow = QStringLiteral("AXFloatingWindow");
inline const QString closeButtonSubrole = QStringLiteral("AXCloseButton");

// Names of actions, which are performed on an element and not read from it.
inline const QString raise = QStringLiteral("AXRaise");
inline const QString press = QStringLiteral("AXPress");
inline const QString cancel = QStringLiteral("AXCancel");
inline const QString showMenu = QStringLiteral("AXShowMenu");

// Names of notifications, which tell an observer that something has changed.
inline const QString windowCreated = QStringLiteral("AXWindowCreated");
inline const QString focusedWindowChanged = QStringLiteral("AXFocusedWindowChanged");
inline const QString mainWindowChanged = QStringLiteral("AXMainWindowChanged");
// The one notification here whose text has the longer AXUIElement prefix; it can't be derived from
// the constant's name as the others can.
inline const QString elementDestroyed = QStringLiteral("AXUIElementDestroyed");
inline const QString titleChanged = QStringLiteral("AXTitleChanged");
inline const QString windowMiniaturized = QStringLiteral("AXWindowMiniaturized");
inline const QString windowDeminiaturized = QStringLiteral("AXWindowDeminiaturized");
inline const QString valueChanged = QStringLiteral("AXValueChanged");
inline const QString selectedChildrenChanged = QStringLiteral("AXSelectedChildrenChanged");
} // namespace AXNames

} // namespace platform::x11
