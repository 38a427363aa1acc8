/*
 * Asks the running application object for its X11 interface and hands out its connection.
 */
#include "platform/x11/ToolkitConnection.h"

#include <QGuiApplication>

namespace platform::x11 {

xcb_connection_t* toolkitConnection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

} // namespace platform::x11
