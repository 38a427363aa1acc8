/*
 * Finds the settings program on the search path and starts it detached, so that it can outlive
 * this process.
 */
#include "platform/x11/X11SystemSettings.h"

#include <QProcess>
#include <QStandardPaths>

namespace platform::x11 {

namespace {
const QString gnomeSettings = QStringLiteral("gnome-control-center");
const QString accessibilityPanel = QStringLiteral("universal-access");
} // namespace

bool X11SystemSettings::openAccessibility()
{
    const QString program = QStandardPaths::findExecutable(gnomeSettings);
    // When the program is not found, nothing is started.
    return !program.isEmpty() && QProcess::startDetached(program, {accessibilityPanel});
}

} // namespace platform::x11
