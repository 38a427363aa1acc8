/*
 * Lets shell tests run against the actual SwitcherController by implementing the interface through
 * which the shell reaches it. Calls go straight through on the caller's stack, with no queue,
 * checks or state of their own, so their order and effects are those of the controller.
 */
#pragma once

#include "shell/SwitcherControllerSeam.h"

#include "switcher/controller/SwitcherController.h"

// Hands the shell's calls to a real switcher controller.
class ControllerLink final : public SwitcherControllerSeam {
public:
    explicit ControllerLink(SwitcherController& controller) : c_(controller) {}

    // Assigns a member of the controller, so a later call replaces the earlier callback.
    void setOpensWithSearch(std::function<bool()> f) override { c_.opensWithSearch = std::move(f); }
    // Builds the controller's own container from the list's range, which copies the items; the
    // caller's list stays as it was.
    void update(const QList<WindowItem>& items) override { c_.update({items.begin(), items.end()}); }
    bool showsOtherSpaceWindows() const override { return c_.showsOtherSpaceWindows(); }
    // Goes to the controller's icon store and leaves its windows and session alone.
    void removeIcons(pid_t pid) override { c_.icons().remove(pid); }

    void tab(bool backward, bool verifyModifier, bool repeats, SessionNumber session) override
    {
        c_.tab(backward, verifyModifier, repeats, session);
    }
    void beginSearch(const std::optional<platform::KeyEvent>& event) override { c_.beginSearch(event); }
    void cancelIfOutsidePanels(QPointF point) override { c_.cancelIfOutsidePanels(point); }
    void moveHorizontal(int step) override { c_.moveHorizontal(step); }
    void stepRow(int step, bool wraps) override { c_.stepRow(step, wraps); }
    void repeatArrow(std::function<void()> step) override { c_.repeatArrow(std::move(step)); }
    void stopRepeat() override { c_.stopRepeat(); }
    void stopArrowRepeat() override { c_.stopArrowRepeat(); }
    void commit() override { c_.commit(); }
    void openSelected() override { c_.openSelected(); }
    void goBack() override { c_.goBack(); }
    void cancel() override { c_.cancel(); }
    void closeSelected() override { c_.closeSelected(); }
    void minimizeSelected() override { c_.minimizeSelected(); }
    void hideSelectedApp() override { c_.hideSelectedApp(); }
    void quitSelectedApp() override { c_.quitSelectedApp(); }
    void newTabSelected() override { c_.newTabSelected(); }
    void togglePinSelectedApp() override { c_.togglePinSelectedApp(); }

private:
    // Held by reference and not owned: the controller has to outlive this link.
    SwitcherController& c_;
};
