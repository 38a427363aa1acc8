/*
 * Derives dark mode from the lightness of the palette's window colour and takes the screen reader
 * state from Qt, reading both afresh on every call. An event filter on the application turns
 * palette changes into observer notifications.
 */
#include "platform/screens/QtDisplaySettings.h"

#include <QAccessible>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

namespace platform {

namespace {
// A window colour darker than this counts as a dark appearance.
constexpr double darkLightness = 0.5;
} // namespace

QtDisplaySettings::QtDisplaySettings()
{
    // Without an application object no filter is installed, so palette changes go unnoticed.
    if (QGuiApplication* application = qGuiApp)
        application->installEventFilter(this);
}

DisplayOptions QtDisplaySettings::options() const
{
    DisplayOptions result;
    result.dark = QGuiApplication::palette().color(QPalette::Window).lightnessF() < darkLightness;
    result.screenReader = QAccessible::isActive();
    return result;
}

bool QtDisplaySettings::hasNativeGlass() const
{
    return false;
}

bool QtDisplaySettings::hasCompositor() const
{
    return false;
}

bool QtDisplaySettings::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == qGuiApp && event->type() == QEvent::ApplicationPaletteChange)
        notifyObservers();
    return QObject::eventFilter(watched, event);
}

} // namespace platform
