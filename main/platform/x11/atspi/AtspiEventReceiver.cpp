/*
 * Offers each event to ThreadTask before QObject, and passes each bus message to the handler given
 * at construction.
 */
#include "platform/x11/atspi/AtspiEventReceiver.h"

#include "platform/dispatch/ThreadTask.h"

namespace platform::x11::atspi {

bool AtspiEventReceiver::event(QEvent* event)
{
    return ThreadTask::run(event) || QObject::event(event);
}

void AtspiEventReceiver::receive(const QDBusMessage& message)
{
    handler_(message);
}

} // namespace platform::x11::atspi
