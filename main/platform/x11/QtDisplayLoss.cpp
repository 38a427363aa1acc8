#include "platform/x11/QtDisplayLoss.h"

#include <QCoreApplication>
#include <QString>
#include <QThread>

namespace platform::x11::QtDisplayLoss {

namespace {

// How Qt 6's xcb plugin starts the warning it gives just before it ends the process, both when
// the connection broke while running and when it could not be made.
const QString brokenConnectionWarning = QStringLiteral("The X11 connection broke");

QtMessageHandler previousHandler = nullptr;
std::function<void()> onLost;

void handleMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Qt hands back its own default handler when none was installed before.
    if (previousHandler)
        previousHandler(type, context, message);
    const bool onMainThread = QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
    if (type != QtWarningMsg || !onMainThread || !onLost || !message.startsWith(brokenConnectionWarning))
        return;
    // Taken out first: whatever the ending logs cannot start it again.
    const std::function<void()> lost = std::move(onLost);
    onLost = nullptr;
    lost();
}

} // namespace

void whenLost(std::function<void()> lost)
{
    onLost = std::move(lost);
    previousHandler = qInstallMessageHandler(handleMessage);
}

} // namespace platform::x11::QtDisplayLoss
