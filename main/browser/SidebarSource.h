#pragma once

#include "browser/SidebarScanStyle.h"

#include <QSet>
#include <QString>

// One application whose window holds a sidebar or tab bar of places.
struct SidebarSource {
    QSet<QString> bundles;
    SidebarScanStyle style = SidebarScanStyle::outline;
};
