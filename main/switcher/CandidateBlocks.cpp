/*
 * Derives string keys from switcher rows, so that rows with equal keys belong together, and sorts
 * rows by pins. blockKey builds on groupKey and appKey, testing history first and the application
 * last; its prefixes keep the kinds of key apart.
 */
#include "switcher/CandidateBlocks.h"

#include <QHash>

#include <algorithm>
#include <limits>

namespace CandidateBlocks {

QString appKey(const WindowItem& row)
{
    if (row.bundleID)
        return *row.bundleID;
    return QStringLiteral("pid:") + QString::number(row.pid);
}

std::optional<QString> groupKey(const WindowItem& row)
{
    if (!row.browserTarget)
        return std::nullopt;
    const BrowserNavigationTarget& target = *row.browserTarget;
    // Process 12, window 7 and token t give "12:7:t", so equal tokens in two windows stay separate
    // groups.
    const QString prefix = QString::number(row.pid) + u':' + QString::number(row.id) + u':';
    if (target.kind == BrowserNavigationTarget::Kind::group)
        return prefix + target.token;
    if (!target.groupToken)
        return std::nullopt;
    return prefix + *target.groupToken;
}

QString blockKey(const WindowItem& row)
{
    if (row.isHistory)
        return QStringLiteral("history");
    if (const std::optional<QString> group = groupKey(row))
        return QStringLiteral("group:") + *group;
    if (row.browserTarget && row.browserTarget->kind == BrowserNavigationTarget::Kind::tab)
        return QStringLiteral("tab:") + row.switchID();
    return QStringLiteral("app:") + appKey(row);
}

std::vector<WindowItem> pinnedFirst(std::vector<WindowItem> rows, const QStringList& pins)
{
    if (pins.isEmpty())
        return rows;
    QHash<QString, int> rankOf;
    for (int index = 0; index < pins.size(); ++index) {
        // A pin listed twice keeps its first position.
        if (!rankOf.contains(pins[index]))
            rankOf.insert(pins[index], index);
    }
    constexpr int unpinned = std::numeric_limits<int>::max();
    auto rank = [&](const WindowItem& row) { return row.bundleID ? rankOf.value(*row.bundleID, unpinned) : unpinned; };
    // Stability keeps rows of equal rank in input order: pins b, a turn a1, c, b1, a2 into b1, a1,
    // a2, c.
    std::stable_sort(rows.begin(), rows.end(),
                     [&](const WindowItem& a, const WindowItem& b) { return rank(a) < rank(b); });
    return rows;
}

} // namespace CandidateBlocks
