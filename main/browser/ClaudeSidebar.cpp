/*
 * Describes the application by its bundle identifier and the landmark scan style.
 */
#include "browser/ClaudeSidebar.h"

const SidebarSource& ClaudeSidebar::source()
{
    static const SidebarSource source{{QStringLiteral("com.anthropic.claudefordesktop")}, SidebarScanStyle::landmark};
    return source;
}
