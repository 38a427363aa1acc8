#pragma once

#include "platform/accessibility/AccessibilityBroadcast.h"

#include <QList>
#include <QObject>

namespace platform::x11 {

// The accessibility bus's switch turned on or off, announced through the bus
// launcher's property change on the session bus.
class X11AccessibilityBroadcast final : public QObject, public AccessibilityBroadcast {
    Q_OBJECT
public:
    X11AccessibilityBroadcast();
    void observe(std::function<void()> observer) override;

private Q_SLOTS:
    void propertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);

private:
    QList<std::function<void()>> observers_;
};

} // namespace platform::x11
