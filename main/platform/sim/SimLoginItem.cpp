/*
 * Moves the status on registering and unregistering; while a failure is set, both return it and
 * leave the status as it was.
 */
#include "platform/sim/SimLoginItem.h"

namespace platform::sim {

std::optional<QString> SimLoginItem::registerItem()
{
    if (failure_)
        return failure_;
    status_ = requiresApproval_ ? Status::requiresApproval : Status::enabled;
    return std::nullopt;
}

std::optional<QString> SimLoginItem::unregisterItem()
{
    if (failure_)
        return failure_;
    status_ = Status::notRegistered;
    return std::nullopt;
}

} // namespace platform::sim
