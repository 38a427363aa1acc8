/*
 * Builds the menu on opening and keeps it, so finding and choosing work on that snapshot, not on
 * the builder's current answer.
 */
#include "platform/sim/SimStatusItem.h"

namespace platform::sim {

const Menu& SimStatusItem::open()
{
    opened_ = builder_ ? builder_() : Menu{};
    return opened_;
}

const MenuItem* SimStatusItem::find(const QStringList& titles) const
{
    const Menu* level = &opened_;
    const MenuItem* found = nullptr;
    for (const QString& title : titles) {
        const auto item = std::find_if(level->begin(), level->end(),
                                       [&](const MenuItem& entry) { return !entry.isSeparator && entry.title == title; });
        if (item == level->end())
            return nullptr;
        // An item without a submenu leads to this empty level, where a further title finds
        // nothing; static, as level still points to it next round.
        static const Menu none;
        found = &*item;
        level = item->submenu ? &*item->submenu : &none;
    }
    return found;
}

bool SimStatusItem::choose(const QStringList& titles)
{
    const MenuItem* item = find(titles);
    if (!item || !item->enabled || !item->action)
        return false;
    // The action may open the menu anew, which replaces the item.
    const MenuItem chosen = *item;
    chosen.action(chosen);
    return true;
}

} // namespace platform::sim
