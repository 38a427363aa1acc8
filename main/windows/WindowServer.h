#pragma once

#include <QHash>
#include <QList>

#include <cstdint>
#include <optional>
#include <sys/types.h>

// Readers of the window server's window list. Each reads the list once per call;
// absent means the list could not be read, which is not the same as no windows.
namespace WindowServer {

// Every window: window number -> owner process.
std::optional<QHash<uint32_t, pid_t>> existingWindows();
// Normal windows that are not on screen (on other Spaces, minimized, hidden) and big
// enough to be real windows: window number -> owner process.
std::optional<QHash<uint32_t, pid_t>> offScreenNormalWindows();
// Window numbers of the normal windows on screen, front to back.
std::optional<QList<uint32_t>> onScreenOrder();

// Smallest size of a window that the search for windows on other Spaces considers.
constexpr double minimumWidth = 80;
constexpr double minimumHeight = 60;

} // namespace WindowServer
