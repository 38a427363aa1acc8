#pragma once

#include "platform/keytaps/KeyEvent.h"

#include <QPointF>

#include <cstdint>
#include <optional>

// Each switching session the taps open gets the next number; the controller hands
// it back when it ends the session, so a late end cannot close a newer session.
using SessionNumber = uint64_t;

// What the key taps tell the main thread.
struct HotkeyTapAction {
    enum class Kind {
        tab,
        search,
        mouseDown,
        move,
        moveRow,
        tabUp,
        spaceRow,
        release,
        open,
        back,
        cancel,
        closeWindow,
        minimizeWindow,
        hideApp,
        quitApp,
        newTab,
        pin,
        arrowUp,
        typeInSearch,
    };

    // The actions without a payload are made from their kind alone.
    explicit HotkeyTapAction(Kind kind) : kind(kind) {}

    Kind kind;
    // tab: step backward; repeat the step while Tab stays down; the session it belongs to.
    bool backward = false;
    bool repeats = false;
    SessionNumber session = 0;
    // search: the key press that started it, to be replayed into the search field;
    // typeInSearch: a key typed before the search field had the keys.
    std::optional<platform::KeyEvent> event;
    // mouseDown: where, in global screen coordinates with the origin at the lower left.
    QPointF point;
    // move, moveRow: −1 or +1.
    int step = 0;

    static HotkeyTapAction tab(bool backward, bool repeats, SessionNumber session)
    {
        HotkeyTapAction action(Kind::tab);
        action.backward = backward;
        action.repeats = repeats;
        action.session = session;
        return action;
    }
    static HotkeyTapAction search(std::optional<platform::KeyEvent> event)
    {
        HotkeyTapAction action(Kind::search);
        action.event = std::move(event);
        return action;
    }
    static HotkeyTapAction typeInSearch(platform::KeyEvent event)
    {
        HotkeyTapAction action(Kind::typeInSearch);
        action.event = std::move(event);
        return action;
    }
    static HotkeyTapAction mouseDown(QPointF point)
    {
        HotkeyTapAction action(Kind::mouseDown);
        action.point = point;
        return action;
    }
    static HotkeyTapAction move(int step) { return stepping(Kind::move, step); }
    // The step of an arrow key: left and right across the grid, up and down the list.
    static HotkeyTapAction arrow(int64_t key);
    static HotkeyTapAction moveRow(int step) { return stepping(Kind::moveRow, step); }
    // move, moveRow, spaceRow: the key whose hold repeats the step; absent for the others.
    std::optional<int64_t> heldKey() const;

    friend bool operator==(const HotkeyTapAction&, const HotkeyTapAction&) = default;

private:
    static HotkeyTapAction stepping(Kind kind, int step)
    {
        HotkeyTapAction action(kind);
        action.step = step;
        return action;
    }
};
