#pragma once

#include "platform/x11/DesktopAppearance.h"

#include <QDBusMessage>
#include <QObject>

#include <functional>

class QDBusPendingCallWatcher;

namespace platform::x11 {

// The appearance preferences of the desktop portal's settings (org.freedesktop.appearance),
// read while the portal runs on the session bus and followed as they change. The portal is
// never started for them: while it does not run, it reports nothing.
class PortalAppearance final : public QObject {
    Q_OBJECT
public:
    // `changed` is called on the main thread whenever what the portal reports changes.
    explicit PortalAppearance(std::function<void()> changed, QObject* parent = nullptr);

    const DesktopAppearance& current() const { return current_; }

private Q_SLOTS:
    // SettingChanged (group, key, value).
    void settingChanged(const QDBusMessage& message);

private:
    void readAll();
    void readReplied(QDBusPendingCallWatcher* call);
    void forget();
    // Takes one setting of the appearance group into `appearance`.
    static void take(DesktopAppearance& appearance, const QString& key, const QVariant& value);
    void update(const DesktopAppearance& appearance);

    std::function<void()> changed_;
    DesktopAppearance current_;
};

} // namespace platform::x11
