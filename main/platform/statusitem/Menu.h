#pragma once

#include <QString>
#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

namespace platform {

// One entry of a menu as plain data: what the status item shows and what choosing it does.
struct MenuItem {
    enum class State { off, on, mixed };

    bool isSeparator = false;
    QString title;
    // Called with the item when it is chosen; empty for an item without action.
    std::function<void(const MenuItem&)> action;
    bool enabled = true;
    State state = State::off;
    // Chosen with Control and this key while the menu is open ("q").
    QString keyEquivalent;
    QVariant representedObject;
    int tag = 0;
    // Present for an item that opens a submenu, which may be empty.
    std::optional<std::vector<MenuItem>> submenu;

    static MenuItem separator()
    {
        MenuItem item;
        item.isSeparator = true;
        return item;
    }
};

using Menu = std::vector<MenuItem>;

} // namespace platform
