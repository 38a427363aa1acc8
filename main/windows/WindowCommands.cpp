#include "windows/WindowCommands.h"

#include "windows/AX.h"
#include "windows/LazyQueue.h"

namespace WindowCommands {

namespace {

platform::Queue& queue()
{
    static LazyQueue queue(QStringLiteral("Pavrelle.commands"), platform::Qos::userInitiated);
    return queue.get();
}

} // namespace

void close(const WindowItem& item)
{
    queue().async([element = item.element] {
        if (auto button = AX::element(element, QStringLiteral("AXCloseButton")))
            platform::Accessibility::shared().perform(*button, QStringLiteral("AXPress"));
    });
}

void minimize(const WindowItem& item)
{
    queue().async([element = item.element] {
        platform::Accessibility::shared().set(element, QStringLiteral("AXMinimized"), true);
    });
}

} // namespace WindowCommands
