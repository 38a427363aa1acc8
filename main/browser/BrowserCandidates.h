#pragma once

#include "browser/ChromeSwitchUnit.h"
#include "browser/NavigationSnapshots.h"
#include "windows/WindowItem.h"

#include <vector>

// Switcher candidates from windows: a browser or sidebar window with a snapshot becomes
// one row per tab, group or place, the active ones first.
namespace BrowserCandidates {
std::vector<WindowItem> make(const std::vector<WindowItem>& windows, ChromeSwitchUnit unit,
                             const NavigationSnapshots& snapshots);
}
