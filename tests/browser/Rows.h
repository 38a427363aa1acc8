/*
 * Builds the inputs of the tests from the few fields they look at and leaves the rest at their
 * defaults. Targets from tab and group go into a snapshot, or onto a window row through
 * withTarget, and tokens reads them back for comparison.
 */
#pragma once

#include "browser/NavigationSnapshots.h"
#include "windows/WindowItem.h"

#include <QString>

#include <optional>

// Small builders for window rows, targets and snapshots in the browser tests.
namespace rows {

inline const QString chrome = QStringLiteral("com.google.Chrome");
inline const QString vivaldi = QStringLiteral("com.vivaldi.Vivaldi");
inline const QString slack = QStringLiteral("com.tinyspeck.slackmacgap");

// Belongs to Chrome unless told otherwise; passing nullopt gives a row without a bundle
// identifier.
inline WindowItem window(pid_t pid, uint32_t id, std::optional<QString> bundleID = chrome)
{
    WindowItem item;
    item.pid = pid;
    item.id = id;
    item.title = QStringLiteral("Window %1").arg(id);
    item.appName = QStringLiteral("App");
    item.bundleID = std::move(bundleID);
    return item;
}

// The title follows from the token, "A" giving "Title A". The group is named by its token, and
// nothing checks that such a group exists.
inline BrowserNavigationTarget tab(const QString& token, std::optional<QString> group = std::nullopt,
                                   bool active = false)
{
    BrowserNavigationTarget target;
    target.token = token;
    target.title = QStringLiteral("Title ") + token;
    target.groupToken = std::move(group);
    target.active = active;
    return target;
}

// Has no group token of its own, so groups built here do not nest.
inline BrowserNavigationTarget group(const QString& token, bool active = false)
{
    BrowserNavigationTarget target = tab(token, std::nullopt, active);
    target.kind = BrowserNavigationTarget::Kind::group;
    return target;
}

inline BrowserNavigationSnapshot snapshot(pid_t pid, QList<BrowserNavigationTarget> targets)
{
    return BrowserNavigationSnapshot{pid, QStringLiteral("Window"), std::move(targets)};
}

// Takes the row by value, so the caller's row keeps its old target.
inline WindowItem withTarget(WindowItem item, const BrowserNavigationTarget& target)
{
    item.browserTarget = target;
    return item;
}

// The target tokens of the rows, "window" for a row without target.
inline QStringList tokens(const std::vector<WindowItem>& items)
{
    QStringList result;
    for (const WindowItem& item : items)
        result.append(item.browserTarget ? item.browserTarget->token : QStringLiteral("window"));
    return result;
}

} // namespace rows
