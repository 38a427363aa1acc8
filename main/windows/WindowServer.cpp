/*
 * Reads the window server's list and turns its loosely typed descriptions into window numbers and
 * owners. Each public function fetches a list, passes an unreadable one on as absent, and skips
 * descriptions that lack the integers it needs. The off-screen search adds tests of layer,
 * visibility, opacity and size.
 */
#include "windows/WindowServer.h"

#include "platform/windowserver/WindowServer.h"

namespace WindowServer {

namespace {

using platform::WindowDescription;
namespace Key = platform::WindowKey;
namespace Option = platform::WindowListOption;

std::optional<QList<WindowDescription>> read(uint32_t options)
{
    return platform::WindowServer::shared().windowList(options);
}

std::optional<qint64> integer(const WindowDescription& description, const QString& key)
{
    // A missing key gives an invalid QVariant, which fails the type test and so counts as absent
    // rather than 0.
    const QVariant value = description.value(key);
    if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int)
        return value.toLongLong();
    return std::nullopt;
}

std::optional<double> number(const QVariant& value)
{
    switch (value.typeId()) {
    // Integers and doubles both count, so a size or opacity may be stored either way.
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Double:
        return value.toDouble();
    default:
        return std::nullopt;
    }
}

// Number and owner, both present as integers.
std::optional<std::pair<uint32_t, pid_t>> owned(const WindowDescription& description)
{
    const auto windowNumber = integer(description, Key::number);
    const auto owner = integer(description, Key::ownerPID);
    if (!windowNumber || !owner)
        return std::nullopt;
    return std::pair{static_cast<uint32_t>(*windowNumber), static_cast<pid_t>(*owner)};
}

// An absent layer compares unequal to 0, so a window without a layer is not normal.
bool isOnNormalLayer(const WindowDescription& description) { return integer(description, Key::layer) == 0; }

bool isOffScreenNormal(const WindowDescription& description)
{
    if (!isOnNormalLayer(description))
        return false;
    // A missing on-screen flag counts as off screen; only a flag that is present and true rules
    // the window out.
    const QVariant onScreen = description.value(Key::isOnscreen);
    if (onScreen.isValid() && onScreen.toBool())
        return false;
    // A missing alpha passes, but one that is present must be a number above 0.
    if (description.contains(Key::alpha)) {
        const auto alpha = number(description.value(Key::alpha));
        if (!alpha || *alpha <= 0)
            return false;
    }
    const QVariant bounds = description.value(Key::bounds);
    if (bounds.typeId() != QMetaType::QVariantMap)
        return false;
    const auto width = number(bounds.toMap().value(QStringLiteral("Width")));
    const auto height = number(bounds.toMap().value(QStringLiteral("Height")));
    // Both limits are inclusive and must both hold: 80 by 60 passes, 79 by 600 does not.
    return width && height && *width >= minimumWidth && *height >= minimumHeight;
}

} // namespace

std::optional<QHash<uint32_t, pid_t>> existingWindows()
{
    const auto list = platform::WindowServer::shared().windowOwners();
    if (!list)
        return std::nullopt;
    QHash<uint32_t, pid_t> windows;
    for (const WindowDescription& description : *list)
        if (auto window = owned(description))
            windows.insert(window->first, window->second);
    return windows;
}

std::optional<QHash<uint32_t, pid_t>> offScreenNormalWindows()
{
    // Without onScreenOnly the list also holds windows that are not on screen, the ones sought
    // here.
    const auto list = read(Option::excludeDesktopElements);
    if (!list)
        return std::nullopt;
    QHash<uint32_t, pid_t> windows;
    for (const WindowDescription& description : *list)
        if (auto window = owned(description); window && isOffScreenNormal(description))
            windows.insert(window->first, window->second);
    return windows;
}

std::optional<QList<uint32_t>> onScreenOrder()
{
    const auto list = read(Option::onScreenOnly | Option::excludeDesktopElements);
    if (!list)
        return std::nullopt;
    QList<uint32_t> order;
    // Appended in list order, which is what makes the result front to back.
    for (const WindowDescription& description : *list)
        if (auto windowNumber = integer(description, Key::number); windowNumber && isOnNormalLayer(description))
            order.append(static_cast<uint32_t>(*windowNumber));
    return order;
}

} // namespace WindowServer
