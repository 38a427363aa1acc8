#include "browser/SidebarSources.h"

#include "browser/ClaudeSidebar.h"
#include "browser/FigmaTabs.h"
#include "browser/SlackSidebar.h"

const QList<SidebarSource>& SidebarSources::all()
{
    static const QList<SidebarSource> sources{SlackSidebar::source(), ClaudeSidebar::source(), FigmaTabs::source()};
    return sources;
}

bool SidebarSources::supports(const std::optional<QString>& bundleID)
{
    if (!bundleID)
        return false;
    for (const SidebarSource& source : all())
        if (source.bundles.contains(*bundleID))
            return true;
    return false;
}
