/*
 * Turns each action from the hotkey tap into a call on the switcher controller, chosen by one
 * switch on the action's kind. Horizontal and row moves, the space key's included, take a step at
 * once and then leave the controller a callback for repeating it. Repeats end through actions of
 * their own: tabUp and arrowUp stop different ones.
 */
#include "shell/AppDelegate.h"

#include <QPointer>

void AppDelegate::handle(const HotkeyTap::Action& action)
{
    SwitcherController& controller = controller_;
    // Each repeated arrow step looks the delegate up again: it may be gone by then.
    const auto repeating = [&controller, &action, self = QPointer<AppDelegate>(this)](auto step) {
        // The first step runs straight away, so a short press still moves. The action must carry a
        // held key, as it is dereferenced here. The stored callback copies self and step but not
        // action, which is only a reference to the caller's object.
        step(controller);
        controller.repeatArrow(*action.heldKey(), [self, step] {
            if (self)
                step(self->controller_);
        });
    };
    using Kind = HotkeyTap::Action::Kind;
    switch (action.kind) {
    case Kind::tab:
        controller.tab(action.backward, true, action.repeats, action.session);
        break;
    case Kind::search:
        controller.beginSearch(action.event);
        break;
    case Kind::typeInSearch:
        // This kind must carry an event, because it is dereferenced here; the search kind hands
        // its event on as it is.
        controller.typeInSearch(*action.event);
        break;
    case Kind::mouseDown:
        controller.cancelIfOutsidePanels(action.point);
        break;
    case Kind::move:
        repeating([n = action.step](SwitcherController& c) { c.moveHorizontal(n); });
        break;
    case Kind::moveRow:
        repeating([n = action.step](SwitcherController& c) { c.stepRow(n, false); });
        break;
    case Kind::tabUp:
        controller.stopRepeat();
        break;
    case Kind::spaceRow:
        // Space takes the same repeat path as the arrows, with a fixed step of 1.
        repeating([](SwitcherController& c) { c.stepRow(1, true); });
        break;
    case Kind::release:
        controller.commit();
        break;
    case Kind::open:
        controller.openSelected();
        break;
    case Kind::back:
        controller.goBack();
        break;
    case Kind::cancel:
        controller.cancel();
        break;
    case Kind::closeWindow:
        controller.closeSelected();
        break;
    case Kind::minimizeWindow:
        controller.minimizeSelected();
        break;
    case Kind::hideApp:
        controller.hideSelectedApp();
        break;
    case Kind::quitApp:
        controller.quitSelectedApp();
        break;
    case Kind::newTab:
        controller.newTabSelected();
        break;
    case Kind::pin:
        controller.togglePinSelectedApp();
        break;
    case Kind::arrowUp:
        controller.stopArrowRepeat();
        break;
    }
}
