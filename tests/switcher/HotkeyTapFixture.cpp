/*
 * Gives the tap tests a simulated host, a way to start a tap on it and a record of the actions it
 * sends. Actions arrive through `handler` into `actions`, and `taken` runs what is due before it
 * hands them over and empties the list.
 */
#include "HotkeyTapFixture.h"

namespace {

const char* kindName(HotkeyTapAction::Kind kind)
{
    // The names are looked up by the enum's numeric value, so they must stay in its order, and a
    // new kind needs its name at the same place.
    static const char* names[] = {"tab",    "search",  "mouseDown",   "move",           "moveRow", "tabUp",
                                  "spaceRow", "release", "open",      "back",           "cancel",  "closeWindow",
                                  "minimizeWindow", "hideApp", "quitApp", "newTab",     "pin",     "arrowUp",
                                  "typeInSearch"};
    return names[static_cast<int>(kind)];
}

} // namespace

void PrintTo(const HotkeyTapAction& action, std::ostream* out)
{
    *out << kindName(action.kind);
    if (action.kind == HotkeyTapAction::Kind::tab)
        *out << "(backward " << action.backward << ", repeats " << action.repeats << ", session " << action.session
             << ")";
    if (action.kind == HotkeyTapAction::Kind::search || action.kind == HotkeyTapAction::Kind::typeInSearch)
        *out << "(" << (action.event ? action.event->key : -1) << ")";
    if (action.kind == HotkeyTapAction::Kind::move || action.kind == HotkeyTapAction::Kind::moveRow)
        *out << "(" << action.step << ")";
}

HotkeyTapFixture::HotkeyTapFixture() { platform::TapHost::install(&host); }

HotkeyTapFixture::~HotkeyTapFixture()
{
    // The tap goes while its host is still installed, and the work it leaves behind is run before
    // the host is taken away.
    tap.reset();
    settle();
    platform::TapHost::install(nullptr);
}

void HotkeyTapFixture::start(const QString& location)
{
    tap = std::make_shared<HotkeyTap>();
    // Set before the start, so that no action goes undelivered.
    tap->handler = [this](const Action& action) { actions << action; };
    ASSERT_TRUE(tap->start(location));
    settle();
}

void HotkeyTapFixture::useBindings(const QList<HotkeyTap::Binding>& bindings) { tap->setBindings(bindings); }

QList<HotkeyTapAction> HotkeyTapFixture::taken()
{
    settle();
    return std::exchange(actions, {});
}

void HotkeyTapFixture::openSession()
{
    // Needs at least one binding. The modifiers stay held afterwards, because lifting them would
    // end the session.
    const HotkeyTap::Binding first = tap->bindings().first();
    keyboard.hold(first.rawFlags);
    keyboard.press(first.key);
    keyboard.release(first.key);
    taken();
}

HotkeyTap::Binding tabBinding(uint64_t flags, bool enabled)
{
    return HotkeyTap::Binding{HotkeyTap::Key::tab, flags, QStringLiteral("Tab"), enabled};
}

HotkeyTap::Action plain(HotkeyTap::Action::Kind kind) { return HotkeyTap::Action(kind); }
