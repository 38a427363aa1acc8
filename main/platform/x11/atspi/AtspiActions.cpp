/*
 * Turns accessibility actions and attribute writes into AT-SPI action calls on one object. Both
 * entry points end in doAction, which reads the object's states, looks up an action's index by its
 * name and runs that index. Setting an attribute writes nothing: it compares the current state
 * with the one asked for and presses the element when they differ. The bus calls run one after
 * another, each with the full time-out, so a request can take several times timeoutMs.
 */
#include "platform/x11/atspi/AtspiActions.h"

#include "platform/x11/AXNames.h"
#include "platform/x11/AXReads.h"
#include "platform/x11/atspi/AtspiReader.h"
#include "platform/x11/atspi/AtspiRoles.h"

#include <QStringList>

namespace platform::x11::atspi::AtspiActions {

namespace {

// The names AT-SPI toolkits give the action that presses an element.
const QStringList kPressActions{QStringLiteral("click"), QStringLiteral("press"), QStringLiteral("activate"),
                                QStringLiteral("doDefault"), QStringLiteral("select")};
const QStringList kMenuActions{QStringLiteral("showContextMenu")};

// The index of the first of the object's actions that is among `names`.
std::pair<AXError, int> actionAmong(const ObjectRef& object, const QStringList& names, int timeoutMs)
{
    CallResult count = AtspiBus::property(object, AtspiBus::action, QStringLiteral("NActions"), timeoutMs);
    // An object without the Action interface also answers as an invalid element. doAction has just
    // read its states, so here this means that it has no actions, not that it is gone.
    if (!count.ok())
        return {count.error == AXError::invalidUIElement ? AXError::actionUnsupported : count.error, -1};
    const int actions = count.first().toInt();
    // The object's order decides, not that of the names: with the actions "select" and "click",
    // index 0 is taken although "click" comes first in kPressActions. Each index costs one call
    // until a name matches.
    for (int index = 0; index < actions; ++index) {
        CallResult name = AtspiBus::call(object, AtspiBus::action, QStringLiteral("GetName"), {index}, timeoutMs);
        if (!name.ok())
            return {name.error, -1};
        if (names.contains(name.first().toString()))
            return {AXError::success, index};
    }
    return {AXError::actionUnsupported, -1};
}

AXError doAction(const AtspiElement& element, const QStringList& names, int timeoutMs)
{
    // A vanished object answers no action list either: tell it apart from one that has none.
    const AtspiReader::States states = AtspiReader::states(element.object(), timeoutMs);
    if (states.error != AXError::success)
        return states.error;
    const auto [error, index] = actionAmong(element.object(), names, timeoutMs);
    if (error != AXError::success)
        return error;
    CallResult done = AtspiBus::call(element.object(), AtspiBus::action, QStringLiteral("DoAction"), {index}, timeoutMs);
    if (done.error != AXError::success)
        return done.error;
    // DoAction answers with a boolean. A call that went through but was answered with false, or
    // with no argument at all, counts as not completed.
    return done.first().toBool() ? AXError::success : AXError::cannotComplete;
}

} // namespace

AXError perform(const AtspiElement& element, const QString& action, int timeoutMs)
{
    if (action == AXNames::press)
        return doAction(element, kPressActions, timeoutMs);
    if (action == AXNames::showMenu)
        return doAction(element, kMenuActions, timeoutMs);
    return AXError::actionUnsupported;
}

AXError set(const AtspiElement& element, const QString& attribute, const AXValue& value, int timeoutMs)
{
    // The value is checked before the attribute name, so a value without a truth is an illegal
    // argument even for an unknown attribute.
    const std::optional<bool> on = AXReads::truthOf(value);
    if (!on)
        return AXError::illegalArgument;
    int state = -1;
    if (attribute == QLatin1String("AXValue") || attribute == QLatin1String("AXSelected"))
        state = AtspiState::selected;
    else if (attribute == QLatin1String("AXExpanded") || attribute == QLatin1String("AXDisclosing"))
        state = AtspiState::expanded;
    else
        return AXError::attributeUnsupported;
    const AtspiReader::States states = AtspiReader::states(element.object(), timeoutMs);
    if (states.error != AXError::success)
        return states.error;
    // A press toggles a header, so pressing one already in the wanted state would undo it. Coming
    // before the refusals below, this also lets false succeed on an unselected tab.
    if (states.has(state) == *on)
        return AXError::success;
    // Pressing a selected tab does not unselect it: only selecting is offered.
    if (state == AtspiState::selected && !*on)
        return AXError::attributeUnsupported;
    // Only a request to expand gets here without the expandable state being required earlier:
    // collapsing something that is not expanded has already succeeded.
    if (state == AtspiState::expanded && !states.has(AtspiState::expandable))
        return AXError::attributeUnsupported;
    // The result is that of the press; the new state is not read back.
    return doAction(element, kPressActions, timeoutMs);
}

} // namespace platform::x11::atspi::AtspiActions
