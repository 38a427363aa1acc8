/*
 * Keeps a copy of the desktop portal's appearance settings and reports when it changes. A full
 * read replaces the copy, a change signal edits one setting in it, and the portal leaving the bus
 * clears it. All three paths end in update(), which drops repeats and calls back. Reads are
 * asynchronous, so the constructor returns before any value has arrived.
 */
#include "platform/x11/PortalAppearance.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>

namespace platform::x11 {

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");
const QString contrastKey = QStringLiteral("contrast");
const QString reducedMotionKey = QStringLiteral("reduced-motion");
// color-scheme: 0 no preference, 1 dark, 2 light; contrast: 0 normal, 1 higher;
// reduced-motion: 0 no preference, 1 reduced.
constexpr uint prefersDark = 1;
constexpr uint prefersLight = 2;
constexpr uint higherContrast = 1;
constexpr uint reducedMotion = 1;
// A portal that does not answer in this time reports nothing until it changes a setting.
constexpr int readTimeoutMs = 2000;

using Groups = QMap<QString, QVariantMap>;

// A value as the bus delivered it: a variant inside the variant for the old Read call.
QVariant unwrapped(QVariant value)
{
    // Loops because nesting can be more than one level deep; a plain value passes straight
    // through.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

} // namespace

PortalAppearance::PortalAppearance(std::function<void()> changed, QObject* parent)
    : QObject(parent), changed_(std::move(changed))
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // QtDBus can turn the ReadAll reply into the nested map only once these types are registered.
    qDBusRegisterMetaType<QVariantMap>();
    qDBusRegisterMetaType<Groups>();
    auto* watch = new QDBusServiceWatcher(portalService, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watch, &QDBusServiceWatcher::serviceRegistered, this, &PortalAppearance::readAll);
    connect(watch, &QDBusServiceWatcher::serviceUnregistered, this, &PortalAppearance::forget);
    bus.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                SLOT(settingChanged(QDBusMessage)));
    // The watcher reports only later arrivals, so a portal already running has to be read here.
    if (bus.interface() && bus.interface()->isServiceRegistered(portalService))
        readAll();
}

void PortalAppearance::readAll()
{
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, QStringLiteral("ReadAll"));
    call << QStringList{appearanceGroup};
    // Asking must not start a portal that is not running.
    call.setAutoStartService(false);
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, readTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, &PortalAppearance::readReplied);
}

void PortalAppearance::readReplied(QDBusPendingCallWatcher* call)
{
    // The watcher is this method's to dispose of, but it is still emitting its signal, so deletion
    // waits for the event loop.
    call->deleteLater();
    const QDBusPendingReply<Groups> reply = *call;
    // A failed or timed-out read leaves the current values as they were.
    if (reply.isError())
        return;
    // Starts from defaults rather than the current values, so a setting absent from the reply goes
    // back to unreported.
    DesktopAppearance appearance;
    const QVariantMap settings = reply.value().value(appearanceGroup);
    for (auto it = settings.begin(); it != settings.end(); ++it)
        take(appearance, it.key(), unwrapped(it.value()));
    update(appearance);
}

void PortalAppearance::settingChanged(const QDBusMessage& message)
{
    const QVariantList arguments = message.arguments();
    if (arguments.size() != 3 || arguments[0].toString() != appearanceGroup)
        return;
    // Unlike a full read, a signal carries one setting, so the others are carried over from the
    // current values.
    DesktopAppearance appearance = current_;
    take(appearance, arguments[1].toString(), unwrapped(arguments[2]));
    update(appearance);
}

void PortalAppearance::forget()
{
    // Values from a portal that has gone no longer count; the callback runs only if something had
    // been reported.
    update({});
}

void PortalAppearance::take(DesktopAppearance& appearance, const QString& key, const QVariant& value)
{
    bool isNumber = false;
    const uint number = value.toUInt(&isNumber);
    // A value that isn't a number leaves the setting as it was.
    if (!isNumber)
        return;
    // Any number but 1 or 2 clears the preference, so a change from 1 to 0 turns dark from true to
    // unset, not false.
    if (key == colorSchemeKey)
        appearance.dark = number == prefersDark ? std::optional(true) : number == prefersLight ? std::optional(false) : std::nullopt;
    else if (key == contrastKey)
        appearance.increaseContrast = number == higherContrast;
    else if (key == reducedMotionKey)
        appearance.reduceMotion = number == reducedMotion;
}

void PortalAppearance::update(const DesktopAppearance& appearance)
{
    // A full read often repeats what is known; without this test each one would trigger the
    // callback.
    if (appearance == current_)
        return;
    // Stored before the callback runs, so that a callback asking current() gets the new values.
    current_ = appearance;
    if (changed_)
        changed_();
}

} // namespace platform::x11
