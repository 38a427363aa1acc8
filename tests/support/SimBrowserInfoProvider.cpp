/*
 * Records what is asked of a browser provider and sends results only when a test calls a deliver
 * method, through a task on the main queue. Generations decide whether a window's result still
 * counts: refresh gives the window a new number, forget and invalidateCache take it away, and the
 * check happens when the task runs. History and icon refresh completions belong to no single
 * window and skip that check.
 */
#include "support/SimBrowserInfoProvider.h"

#include "platform/dispatch/Dispatcher.h"

namespace {
void onMain(platform::Task task) { platform::Dispatcher::shared().main().async(std::move(task)); }
} // namespace

void SimBrowserInfoProvider::refresh(const WindowItem& row, platform::Seconds delay)
{
    requests.append({row, delay});
    // One counter serves all windows. If it stands at 4, this refresh makes the window's
    // generation 5, and a delivery tied to its earlier number is dropped.
    generations_.insert(row.id, ++counter_);
}

void SimBrowserInfoProvider::forget(uint32_t window)
{
    forgotten.append(window);
    generations_.remove(window);
}

void SimBrowserInfoProvider::invalidateCache()
{
    ++invalidations;
    // The counter is not reset, so a delivery queued before the clearing cannot match the number a
    // later refresh hands out.
    generations_.clear();
}

void SimBrowserInfoProvider::refreshOpenTabIcons(const std::vector<WindowItem>& items, bool allowNetwork,
                                                 IconRefreshCompletion completion)
{
    iconRefreshes.append({items, allowNetwork, std::move(completion)});
}

void SimBrowserInfoProvider::finishIconRefresh(IconRefreshCounts counts)
{
    // Answers the latest recorded request, so at least one must exist. The completion is copied
    // into the task and the record stays in the list.
    platform::Dispatcher::shared().main().async([completion = iconRefreshes.last().completion, counts] { completion(counts); });
}

bool SimBrowserInfoProvider::isCurrent(uint32_t window, int generation) const
{
    // A window without a request reads as 0, so without the first test a delivery for it would
    // compare 0 with 0 and pass.
    return generation != 0 && generations_.value(window) == generation;
}

void SimBrowserInfoProvider::deliverForWindow(uint32_t window, std::optional<int> generation, platform::Task task)
{
    // The number is fixed at posting. If it is 5 here and a refresh makes it 6 before the task
    // runs, the result is dropped.
    const int wanted = generation.value_or(generations_.value(window));
    onMain([this, window, wanted, task = std::move(task)] {
        if (isCurrent(window, wanted))
            task();
    });
}

void SimBrowserInfoProvider::deliverNavigation(uint32_t window, std::optional<BrowserNavigationSnapshot> snapshot,
                                               std::optional<int> generation)
{
    deliverForWindow(window, generation, [this, window, snapshot] { onNavigation(window, snapshot); });
}

void SimBrowserInfoProvider::deliverTabs(uint32_t window, QList<BrowserTab> tabs, std::optional<int> generation)
{
    deliverForWindow(window, generation, [this, window, tabs] { onTabs(window, tabs); });
}

void SimBrowserInfoProvider::deliverTargetIcon(uint32_t window, pid_t pid, QString token, std::optional<QImage> icon,
                                               std::optional<int> generation)
{
    deliverForWindow(window, generation, [this, window, pid, token, icon] { onTargetIcon(window, pid, token, icon); });
}

void SimBrowserInfoProvider::deliverWindowIcon(uint32_t window, std::optional<QImage> icon,
                                               std::optional<int> generation)
{
    deliverForWindow(window, generation, [this, window, icon] { onUpdate(window, icon); });
}

void SimBrowserInfoProvider::deliverHistory(pid_t pid, QList<HistoryEntry> entries)
{
    onMain([this, pid, entries] { onHistory(pid, entries); });
}
