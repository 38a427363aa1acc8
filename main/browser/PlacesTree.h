#pragma once

#include "browser/NavigationSnapshots.h"
#include "windows/WindowItem.h"

#include <QString>

#include <functional>
#include <optional>
#include <sys/types.h>
#include <vector>

// One application's windows as list rows: a window whose tabs or places are known is
// listed through them, grouped tabs indented under their group.
namespace PlacesTree {

using IncludeTabs = std::function<bool(const std::optional<QString>& bundleID)>;

// Tree order. Slack is listed through the places of its first window with a snapshot.
std::vector<WindowItem> rows(pid_t appPid, const std::vector<WindowItem>& windows,
                             const NavigationSnapshots& snapshots, const IncludeTabs& includeTabs);
// The rows without group rows, none indented.
std::vector<WindowItem> flatRows(pid_t appPid, const std::vector<WindowItem>& windows,
                                 const NavigationSnapshots& snapshots, const IncludeTabs& includeTabs);
// The application's windows that give its rows, in tree order.
std::vector<const WindowItem*> treeWindows(pid_t appPid, const std::vector<WindowItem>& windows,
                                           const NavigationSnapshots& snapshots, const IncludeTabs& includeTabs);
// The flat rows that one of those windows gives: the rows of `flatRows` that lie in it.
std::vector<WindowItem> flatWindowRows(const WindowItem& window, const NavigationSnapshots& snapshots,
                                       const IncludeTabs& includeTabs);

} // namespace PlacesTree
