#pragma once

#include "browser/NavigationSnapshots.h"
#include "windows/WindowItem.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

// The order in which the user switched to windows, tabs, groups and places during this
// run, by `switchID`, and the sorting of candidate rows by it. Main thread only.
class TargetRecency {
public:
    // Records a visit of the row.
    void note(const WindowItem& item);
    // Forgets the visits of rows that are no longer listed, directly or as a target of a
    // listed window's snapshot.
    void prune(const std::vector<WindowItem>& windows, const NavigationSnapshots& snapshots);
    // Forgets the visits of every identity that `keeps` does not accept, for callers that
    // know the listed identities already.
    void retain(const std::function<bool(const QString& switchID)>& keeps);
    // Most recent first; a window also ranks by its targets, an application tile by the
    // window it was made from and that window's targets, a group by its tabs and a row
    // with peek members by its members. Ties keep their input order.
    std::vector<WindowItem> sorted(const std::vector<WindowItem>& items, const NavigationSnapshots& snapshots) const;
    // Most recent first by each row's own visit alone. Ties keep their input order.
    std::vector<WindowItem> flatSorted(const std::vector<WindowItem>& items) const;

private:
    struct Visit {
        int64_t clock = 0;
        pid_t pid = 0; // of the row visited
    };
    int64_t visit(const QString& switchID) const { return visits_.value(switchID).clock; }
    // The processes of the rows visited: a row's rank can only come from visits of its own
    // process's rows, as its identities and its targets' all name the process.
    QSet<pid_t> visitedProcesses() const;
    int64_t rank(const WindowItem& item, const NavigationSnapshots& snapshots, const QSet<pid_t>& visited) const;
    // The latest visit of a target of the window's snapshot that counts for the row, 0 when none.
    int64_t latestTargetVisit(const WindowItem& item, const BrowserNavigationSnapshot& snapshot) const;

    int64_t clock_ = 0;
    QHash<QString, Visit> visits_;
};
