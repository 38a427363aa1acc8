/*
 * Sets the status item's mark and dims it unless the services have started and switching is
 * enabled; without a status item it does nothing.
 */
#include "shell/AppDelegate.h"

#include "shell/PavrelleMark.h"

#include "platform/statusitem/StatusItem.h"

namespace {
const QString markDescription = QStringLiteral("Pavrelle");
}

void AppDelegate::updateStatusIcon()
{
    if (!platform::StatusItem::isInstalled())
        return;
    platform::StatusItem& item = platform::StatusItem::shared();
    item.setImage({PavrelleMark::menuImage(), markDescription});
    item.setDimmed(!(servicesStarted_ && isEnabled()));
}
