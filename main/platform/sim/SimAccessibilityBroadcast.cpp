/*
 * Runs observers in the order they registered, from a copy, so one may register another during a
 * post.
 */
#include "platform/sim/SimAccessibilityBroadcast.h"

namespace platform::sim {

void SimAccessibilityBroadcast::observe(std::function<void()> observer) { observers_.append(std::move(observer)); }

void SimAccessibilityBroadcast::post()
{
    const auto observers = observers_;
    for (const auto& observer : observers)
        observer();
}

} // namespace platform::sim
