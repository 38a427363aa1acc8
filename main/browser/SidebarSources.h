#pragma once

#include "browser/SidebarSource.h"

#include <QList>
#include <QString>

#include <optional>

// The applications whose sidebar places the switcher offers: Slack, Claude and Figma.
namespace SidebarSources {

// In lookup order: Slack, Claude, Figma.
const QList<SidebarSource>& all();
bool supports(const std::optional<QString>& bundleID);

} // namespace SidebarSources
