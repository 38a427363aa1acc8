/*
 * Accepts a bundle identifier when either the tab-browser set or the sidebar sources accept it.
 */
#include "browser/BrowserTabSupport.h"

#include "browser/ChromeSwitchUnit.h"
#include "browser/SidebarSources.h"

bool BrowserTabSupport::supports(const std::optional<QString>& bundleID)
{
    return ChromeSwitchUnits::supports(bundleID) || SidebarSources::supports(bundleID);
}
