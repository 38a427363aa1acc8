#pragma once

#include "platform/Shared.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <optional>

namespace platform {

// The keys of a window description, as macOS names them.
namespace WindowKey {
inline const QString number = QStringLiteral("kCGWindowNumber");       // integer
inline const QString ownerPID = QStringLiteral("kCGWindowOwnerPID");   // integer
inline const QString layer = QStringLiteral("kCGWindowLayer");         // integer, 0 for normal windows
inline const QString isOnscreen = QStringLiteral("kCGWindowIsOnscreen"); // bool
inline const QString alpha = QStringLiteral("kCGWindowAlpha");         // number 0...1
inline const QString bounds = QStringLiteral("kCGWindowBounds");       // map with "X", "Y", "Width", "Height"
inline const QString ownerName = QStringLiteral("kCGWindowOwnerName"); // string
inline const QString name = QStringLiteral("kCGWindowName");           // string
} // namespace WindowKey

// The option bits of a window-list read, with their macOS values.
namespace WindowListOption {
constexpr uint32_t all = 0;
constexpr uint32_t onScreenOnly = 1 << 0;
constexpr uint32_t excludeDesktopElements = 1 << 4;
} // namespace WindowListOption

// One window as the window server describes it. Integers are stored as qint64,
// other numbers as double, flags as bool, the bounds as a QVariantMap, so that a
// reader can tell a key that is absent from one that holds another type.
using WindowDescription = QVariantMap;

// The window server's list of windows, front to back.
class WindowServer : public Shared<WindowServer> {
public:
    virtual ~WindowServer() = default;
    // Absent when the list cannot be read; an empty list means there are no windows.
    virtual std::optional<QList<WindowDescription>> windowList(uint32_t options) = 0;
    // Every window as windowList(all) lists it, of which only the number and the owner's
    // process are read: a platform that can tell those without describing each window does.
    virtual std::optional<QList<WindowDescription>> windowOwners() { return windowList(WindowListOption::all); }
};

} // namespace platform
