#pragma once

#include "windows/WindowItem.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// Grouping keys of switcher rows: which rows form one block of the grid, which
// tabs belong to one group, and the order that pins give to application tiles.
namespace CandidateBlocks {

// The row's bundle identifier; without one "pid:" and the process identifier.
QString appKey(const WindowItem& row);
// "pid:window:token" shared by a group row and the tabs of that group; absent for
// rows outside any group.
std::optional<QString> groupKey(const WindowItem& row);
QString blockKey(const WindowItem& row);
// Pinned applications first in pin order, everything else in its input order.
std::vector<WindowItem> pinnedFirst(std::vector<WindowItem> rows, const QStringList& pins);

} // namespace CandidateBlocks
