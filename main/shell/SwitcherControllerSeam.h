#pragma once

#include "switcher/HotkeyTapAction.h"
#include "windows/WindowItem.h"

#include <QList>
#include <QPointF>

#include <functional>
#include <optional>
#include <sys/types.h>

// What the shell calls on the switcher controller, under the controller's own names.
// The controller is still being built: until it is, the delegate reaches it through
// this seam. The program runs without one for now (key actions and window lists
// then go nowhere); tests give a recording one.
class SwitcherControllerSeam {
public:
    virtual ~SwitcherControllerSeam() = default;

    // Asked when a session opens; true opens it in search mode.
    virtual void setOpensWithSearch(std::function<bool()> opensWithSearch) = 0;
    virtual void update(const QList<WindowItem>& items) = 0;
    virtual bool showsOtherSpaceWindows() const = 0;
    // IconCache::remove on the controller's icons.
    virtual void removeIcons(pid_t pid) = 0;

    virtual void tab(bool backward, bool verifyModifier, bool repeats, SessionNumber session) = 0;
    virtual void beginSearch(const std::optional<platform::KeyEvent>& event) = 0;
    virtual void cancelIfOutsidePanels(QPointF point) = 0;
    virtual void moveHorizontal(int step) = 0;
    virtual void stepRow(int step, bool wraps) = 0;
    virtual void repeatArrow(std::function<void()> step) = 0;
    virtual void stopRepeat() = 0;
    virtual void stopArrowRepeat() = 0;
    virtual void commit() = 0;
    virtual void openSelected() = 0;
    virtual void goBack() = 0;
    virtual void cancel() = 0;
    virtual void closeSelected() = 0;
    virtual void minimizeSelected() = 0;
    virtual void hideSelectedApp() = 0;
    virtual void quitSelectedApp() = 0;
    virtual void newTabSelected() = 0;
    virtual void togglePinSelectedApp() = 0;
};
