#include "platform/x11/atspi/AtspiEventReceiver.h"

namespace platform::x11::atspi {

void AtspiEventReceiver::receive(const QDBusMessage& message)
{
    handler_(message);
}

} // namespace platform::x11::atspi
