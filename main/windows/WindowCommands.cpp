/*
 * Carries out close and minimize requests on a serial queue, each with its own copy of the
 * window's element, so the caller does not wait and gets no result.
 */
#include "windows/WindowCommands.h"

#include "windows/AX.h"
#include "windows/LazyQueue.h"

namespace WindowCommands {

namespace {

const QString closeButtonAttribute = QStringLiteral("AXCloseButton");
const QString pressAction = QStringLiteral("AXPress");
const QString minimizedAttribute = QStringLiteral("AXMinimized");

platform::Queue& queue()
{
    static LazyQueue queue(QStringLiteral("Pavrelle.commands"), platform::Qos::userInitiated);
    return queue.get();
}

} // namespace

void close(const WindowItem& item)
{
    queue().async([element = item.element] {
        // The window is closed by pressing its own close button; a window without one is left as
        // it is.
        if (auto button = AX::element(element, closeButtonAttribute))
            platform::Accessibility::shared().perform(*button, pressAction);
    });
}

void minimize(const WindowItem& item)
{
    queue().async([element = item.element] {
        platform::Accessibility::shared().set(element, minimizedAttribute, true);
    });
}

} // namespace WindowCommands
