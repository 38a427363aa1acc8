/*
 * Describes the application by its bundle identifier and the tabs scan style.
 */
#include "browser/FigmaTabs.h"

const SidebarSource& FigmaTabs::source()
{
    static const SidebarSource source{{QStringLiteral("com.figma.Desktop")}, SidebarScanStyle::tabs};
    return source;
}
