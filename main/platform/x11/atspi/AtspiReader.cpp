#include "platform/x11/atspi/AtspiReader.h"

#include "platform/x11/AXNames.h"
#include "platform/x11/AXReads.h"
#include "platform/x11/WindowElement.h"
#include "platform/x11/atspi/AcceleratorSuffix.h"
#include "platform/x11/atspi/AtspiReadPass.h"
#include "platform/x11/atspi/AtspiRoles.h"

#include <QSet>
#include <QPointF>
#include <QSizeF>
#include <QUrl>

namespace platform::x11::atspi::AtspiReader {

namespace {

// A role read together with the children stands for a read of it for this long: a walk
// that reads the roles of the children it was just given asks the application once.
constexpr double kFreshRole = 1.0;
// Levels an element-at-a-point search goes down from a window's frame.
constexpr int kDeepestHit = 40;
// Extents of an object in screen coordinates (AT-SPI's coordinate type 0).
const QString kGetExtents = QStringLiteral("GetExtents");
const QVariant kScreenCoordinates = QVariant::fromValue(uint(0));

using AXReads::failed;
using AXReads::value;

// The object's attributes (a string map), or the error that kept them.
std::pair<AXError, QMap<QString, QString>> attributes(const ObjectRef& object, const QString& interface,
                                                      int timeoutMs)
{
    CallResult result = AtspiBus::call(object, interface, QStringLiteral("GetAttributes"), {}, timeoutMs);
    if (!result.ok())
        return {result.error, {}};
    QMap<QString, QString> map;
    const QVariantMap answer = result.first().toMap();
    for (auto it = answer.constBegin(); it != answer.constEnd(); ++it)
        map.insert(it.key(), it->toString());
    return {AXError::success, map};
}

const QString kName = QStringLiteral("Name");
const QString kDescriptionProperty = QStringLiteral("Description");
const QString kGetState = QStringLiteral("GetState");
const QString kGetRole = QStringLiteral("GetRole");
const QString kGetChildren = QStringLiteral("GetChildren");

// What the open read pass brought along for the element; null outside a pass.
const AtspiReadPass::Brought* brought(const AtspiElement& element)
{
    return AtspiReadPass::find(element.object());
}

// A property of the element: what the open pass brought, else asked for now.
CallResult propertyRead(const AtspiElement& element, const QString& name,
                        std::optional<CallResult> AtspiReadPass::Brought::*kept, int timeoutMs)
{
    if (const AtspiReadPass::Brought* b = brought(element); b && b->*kept)
        return *(b->*kept);
    return AtspiBus::property(element.object(), AtspiBus::accessible, name, timeoutMs);
}

AXRead copyName(const AtspiElement& element, int role, int timeoutMs)
{
    CallResult name = propertyRead(element, kName, &AtspiReadPass::Brought::name, timeoutMs);
    if (!name.ok())
        return failed(name.error);
    const QString text = name.first().toString();
    return value(AtspiRole::namesAccelerator(role) ? AcceleratorSuffix::strip(text) : text);
}

AXRead copyDescription(const AtspiElement& element, int timeoutMs)
{
    CallResult description = propertyRead(element, kDescriptionProperty, &AtspiReadPass::Brought::description, timeoutMs);
    if (!description.ok())
        return failed(description.error);
    const QString text = description.first().toString();
    return text.isEmpty() ? failed(AXError::noValue) : value(text);
}

AXRead copyState(const AtspiElement& element, int state, int timeoutMs, bool asNumber)
{
    const AtspiReadPass::Brought* b = brought(element);
    const States s = b ? statesOf(b->states) : states(element.object(), timeoutMs);
    if (s.error != AXError::success)
        return failed(s.error);
    if (asNumber)
        return value(s.has(state) ? 1.0 : 0.0);
    return value(s.has(state));
}

AXRead copyExtents(const AtspiElement& element, bool position, int timeoutMs)
{
    const auto [error, rect] = extents(element.object(), timeoutMs);
    if (error != AXError::success)
        return failed(error);
    // Element positions count from the top left of the main screen, as X does.
    if (position)
        return value(QPointF(rect.topLeft()));
    return value(QSizeF(rect.size()));
}

AXRead copyUrl(const AtspiElement& element, int timeoutMs)
{
    const auto [error, map] = attributes(element.object(), AtspiBus::document, timeoutMs);
    if (error != AXError::success)
        return failed(error);
    const QString address = map.value(QStringLiteral("DocURL"), map.value(QStringLiteral("URI")));
    return address.isEmpty() ? failed(AXError::noValue) : value(QUrl(address));
}

AXRead copyParent(const AtspiElement& element, int timeoutMs)
{
    CallResult parent = AtspiBus::property(element.object(), AtspiBus::accessible, QStringLiteral("Parent"), timeoutMs);
    if (!parent.ok())
        return failed(parent.error);
    const ObjectRef object = AtspiBus::objectOf(parent.first());
    if (object.isNull())
        return failed(AXError::noValue);
    AtspiElement up(object, element.pid(), element.window());
    // The frame is the window, which X describes.
    const std::optional<int> upRole = role(up, timeoutMs);
    if (upRole && AtspiRole::isWindow(*upRole) && element.window() != XCB_WINDOW_NONE)
        return value(WindowElement::window(element.pid(), element.window()));
    if (upRole && *upRole == AtspiRole::application)
        return value(WindowElement::application(element.pid()));
    Element made = AtspiElement::make(object, element.pid(), element.window());
    if (upRole)
        made.as<AtspiElement>()->cacheRole(*upRole);
    return value(made);
}

AXRead copyXmlAttribute(const AtspiElement& element, const QString& name, int timeoutMs)
{
    const auto [error, map] = attributes(element.object(), AtspiBus::accessible, timeoutMs);
    if (error != AXError::success)
        return failed(error);
    return value(map.value(name));
}

AXRead copySubrole(const AtspiElement& element, int role, int timeoutMs)
{
    QString xmlRoles;
    if (role == AtspiRole::landmark) {
        AXRead roles = copyXmlAttribute(element, QStringLiteral("xml-roles"), timeoutMs);
        if (roles.error != AXError::success)
            return roles;
        xmlRoles = std::get<QString>(*roles.value);
    }
    const QString subrole = AtspiRole::axSubrole(role, xmlRoles);
    return subrole.isEmpty() ? failed(AXError::noValue) : value(subrole);
}

// The "level" object attribute (a heading's level, a tree item's depth from 1), less `base`.
AXRead copyLevel(const AtspiElement& element, double base, int timeoutMs)
{
    AXRead level = copyXmlAttribute(element, QStringLiteral("level"), timeoutMs);
    if (level.error != AXError::success)
        return level;
    bool ok = false;
    const double number = std::get<QString>(*level.value).toDouble(&ok);
    return ok ? value(number - base) : failed(AXError::noValue);
}

bool isToggle(int role)
{
    return role == AtspiRole::pageTab;
}

// The role, read once per handle, or the error that kept it.
std::pair<AXError, std::optional<int>> roleRead(const AtspiElement& element, int timeoutMs)
{
    if (element.cachedRole() != AtspiElement::kUnknownRole)
        return {AXError::success, element.cachedRole()};
    CallResult result = AtspiBus::call(element.object(), AtspiBus::accessible, kGetRole, {}, timeoutMs);
    if (!result.ok())
        return {result.error == AXError::success ? AXError::failure : result.error, std::nullopt};
    const int r = int(result.first().toUInt());
    element.cacheRole(r);
    return {AXError::success, r};
}

// The indexes of the children without VISIBLE in their states.
QList<qsizetype> unseen(const QList<CallResult>& states)
{
    QList<qsizetype> indexes;
    for (qsizetype i = 0; i < states.size(); ++i) {
        if (states[i].ok() && !statesOf(states[i]).has(AtspiState::visible))
            indexes.append(i);
    }
    return indexes;
}

// For each parent, its children without VISIBLE that reach out of its area when it is a strip,
// list or tree: scrolled out of sight, wholly or in part, where a hidden one (a collapsed
// group's tab) keeps its place inside it. The roles not known yet and the extents are asked
// for only of parents with such children, each kind for all of them together.
QList<QSet<qsizetype>> scrolledOut(QList<Parent> parents, const QList<QList<ObjectRef>>& objects,
                                   const QList<QList<CallResult>>& states, int timeoutMs)
{
    QList<QList<qsizetype>> hidden;
    QList<Request> roleRequests;
    QList<qsizetype> roleAskedFor;
    for (qsizetype p = 0; p < parents.size(); ++p) {
        hidden.append(unseen(states[p]));
        if (!hidden[p].isEmpty() && parents[p].role == AtspiElement::kUnknownRole) {
            roleRequests.append({parents[p].object, AtspiBus::accessible, kGetRole, {}});
            roleAskedFor.append(p);
        }
    }
    const QList<CallResult> roles = AtspiBus::callAll(roleRequests, timeoutMs);
    for (qsizetype k = 0; k < roles.size(); ++k)
        parents[roleAskedFor[k]].role = roles[k].ok() ? int(roles[k].first().toUInt()) : AtspiElement::kUnknownRole;
    QList<Request> asked;
    QList<qsizetype> areaAt(parents.size(), -1);
    for (qsizetype p = 0; p < parents.size(); ++p) {
        if (hidden[p].isEmpty() || !AtspiRole::scrollsItems(parents[p].role))
            continue;
        areaAt[p] = asked.size();
        asked.append({parents[p].object, AtspiBus::component, kGetExtents, {kScreenCoordinates}});
        for (qsizetype i : hidden[p])
            asked.append({objects[p][i], AtspiBus::component, kGetExtents, {kScreenCoordinates}});
    }
    const QList<CallResult> answers = AtspiBus::callAll(asked, timeoutMs);
    QList<QSet<qsizetype>> scrolled(parents.size());
    for (qsizetype p = 0; p < parents.size(); ++p) {
        if (areaAt[p] < 0)
            continue;
        const auto [error, area] = extentsOf(answers[areaAt[p]]);
        if (error != AXError::success || area.isEmpty())
            continue;
        for (qsizetype k = 0; k < hidden[p].size(); ++k) {
            const auto [childError, rect] = extentsOf(answers[areaAt[p] + 1 + k]);
            if (childError == AXError::success && !rect.isEmpty() && !area.contains(rect))
                scrolled[p].insert(hidden[p][k]);
        }
    }
    return scrolled;
}

// The answers to GetChildren of each parent: what the open pass brought, the others asked for
// together.
QList<CallResult> childLists(const QList<Parent>& parents, int timeoutMs)
{
    QList<CallResult> lists(parents.size());
    QList<Request> asked;
    QList<qsizetype> askedFor;
    for (qsizetype p = 0; p < parents.size(); ++p) {
        if (const AtspiReadPass::Brought* known = AtspiReadPass::find(parents[p].object); known && known->children) {
            lists[p] = *known->children;
        } else {
            asked.append({parents[p].object, AtspiBus::accessible, kGetChildren, {}});
            askedFor.append(p);
        }
    }
    const QList<CallResult> answers = AtspiBus::callAll(asked, timeoutMs);
    for (qsizetype k = 0; k < answers.size(); ++k)
        lists[askedFor[k]] = answers[k];
    return lists;
}

} // namespace

std::pair<AXError, QRect> extents(const ObjectRef& object, int timeoutMs)
{
    return extentsOf(AtspiBus::call(object, AtspiBus::component, kGetExtents, {kScreenCoordinates}, timeoutMs));
}

std::pair<AXError, QRect> extentsOf(const CallResult& result)
{
    if (!result.ok())
        return {result.error, {}};
    const QVariantList box = result.first().toList();
    if (box.size() != 4)
        return {AXError::failure, {}};
    return {AXError::success, QRect(box[0].toInt(), box[1].toInt(), box[2].toInt(), box[3].toInt())};
}

States states(const ObjectRef& object, int timeoutMs)
{
    return statesOf(AtspiBus::call(object, AtspiBus::accessible, kGetState, {}, timeoutMs));
}

States statesOf(const CallResult& result)
{
    if (!result.ok())
        return {result.error, 0};
    const QVariantList words = result.first().toList();
    const quint64 bits = quint64(words.value(0).toUInt()) | (quint64(words.value(1).toUInt()) << 32);
    // An object the application let go of but still answers for.
    if ((bits >> AtspiState::defunct) & 1)
        return {AXError::invalidUIElement, 0};
    return {AXError::success, bits};
}

std::optional<int> role(const AtspiElement& element, int timeoutMs)
{
    return roleRead(element, timeoutMs).second;
}

QList<AXRead> childrenOfEach(const QList<Parent>& parents, int timeoutMs)
{
    const QList<CallResult> lists = childLists(parents, timeoutMs);
    // The states and roles of all children are asked for at once: the answers tell which are
    // shown, and walks read the roles next. In a read pass each child also brings what a walk
    // reads of it next: an item of a strip, list or tree its name and description, any other
    // child its own children.
    const bool pass = AtspiReadPass::isOpen();
    const qsizetype asked = pass ? 3 : 2;
    QList<QList<ObjectRef>> objects;
    QList<qsizetype> firstAnswer;
    QList<Request> requests;
    for (qsizetype p = 0; p < parents.size(); ++p) {
        objects.append(lists[p].ok() ? AtspiBus::objectsOf(lists[p].first()) : QList<ObjectRef>{});
        firstAnswer.append(requests.size());
        const bool items = AtspiRole::scrollsItems(parents[p].role);
        for (const ObjectRef& child : objects[p]) {
            requests.append({child, AtspiBus::accessible, kGetState, {}});
            requests.append({child, AtspiBus::accessible, kGetRole, {}});
            if (pass && items)
                requests.append(AtspiBus::propertiesRequest(child, AtspiBus::accessible));
            else if (pass)
                requests.append({child, AtspiBus::accessible, kGetChildren, {}});
        }
    }
    const QList<CallResult> answers = AtspiBus::callAll(requests, timeoutMs);
    QList<QList<CallResult>> states(parents.size());
    for (qsizetype p = 0; p < parents.size(); ++p) {
        for (qsizetype i = 0; i < objects[p].size(); ++i)
            states[p].append(answers[firstAnswer[p] + i * asked]);
    }
    const QList<QSet<qsizetype>> scrolled = scrolledOut(parents, objects, states, timeoutMs);
    QList<AXRead> reads;
    for (qsizetype p = 0; p < parents.size(); ++p) {
        if (!lists[p].ok()) {
            reads.append(failed(lists[p].error));
            continue;
        }
        const bool items = AtspiRole::scrollsItems(parents[p].role);
        QList<Element> elements;
        for (qsizetype i = 0; i < objects[p].size(); ++i) {
            // A child that went away meanwhile, or that the application keeps hidden, is not
            // one of the children a person sees; one that did not answer in time is kept, and
            // so is one only scrolled out of sight, which a person scrolls to.
            const CallResult& state = states[p][i];
            if (state.error == AXError::invalidUIElement)
                continue;
            if (state.ok() && !statesOf(state).has(AtspiState::visible) && !scrolled[p].contains(i))
                continue;
            const qsizetype at = firstAnswer[p] + i * asked;
            Element child = AtspiElement::make(objects[p][i], parents[p].pid, parents[p].window);
            if (answers[at + 1].ok())
                child.as<AtspiElement>()->cacheRole(int(answers[at + 1].first().toUInt()));
            elements.append(child);
            if (!pass)
                continue;
            AtspiReadPass::Brought along;
            along.states = state;
            const CallResult& more = answers[at + 2];
            if (items) {
                along.name = AtspiBus::propertyIn(more, kName);
                along.description = AtspiBus::propertyIn(more, kDescriptionProperty);
            } else {
                along.children = more;
            }
            AtspiReadPass::keep(objects[p][i], std::move(along));
        }
        reads.append(value(elements));
    }
    return reads;
}

AXRead children(const ObjectRef& object, int role, pid_t pid, xcb_window_t window, int timeoutMs)
{
    if (const AXRead* read = AtspiReadPass::findChildren(object))
        return *read;
    return childrenOfEach({{object, role, pid, window}}, timeoutMs).first();
}

void readChildrenAhead(const QList<Parent>& parents, int timeoutMs)
{
    if (!AtspiReadPass::isOpen())
        return;
    QList<Parent> unread;
    for (const Parent& parent : parents) {
        if (!AtspiReadPass::findChildren(parent.object))
            unread.append(parent);
    }
    const QList<AXRead> reads = childrenOfEach(unread, timeoutMs);
    for (qsizetype p = 0; p < unread.size(); ++p)
        AtspiReadPass::keepChildren(unread[p].object, reads[p]);
}

AXRead copy(const AtspiElement& element, const QString& attribute, int timeoutMs)
{
    if (attribute == AXNames::children)
        return children(element.object(), element.cachedRole(), element.pid(), element.window(), timeoutMs);
    if (attribute == AXNames::parent)
        return copyParent(element, timeoutMs);
    if (attribute == AXNames::window) {
        if (element.window() == XCB_WINDOW_NONE)
            return failed(AXError::noValue);
        return value(WindowElement::window(element.pid(), element.window()));
    }
    // Every other answer depends on the role. Readers take a successful read of the role as
    // a sign that the element lives, so it is asked for again unless it was just read.
    const bool fresh = attribute == AXNames::role;
    if (fresh && !element.roleReadWithin(kFreshRole))
        element.cacheRole(AtspiElement::kUnknownRole);
    const auto [error, r] = roleRead(element, timeoutMs);
    if (!r)
        return failed(error);
    if (fresh)
        return value(AtspiRole::axRole(*r));
    if (attribute == AXNames::subrole)
        return copySubrole(element, *r, timeoutMs);
    if (attribute == AXNames::title)
        return copyName(element, *r, timeoutMs);
    if (attribute == AXNames::description)
        return copyDescription(element, timeoutMs);
    if (attribute == AXNames::value && isToggle(*r))
        return copyState(element, AtspiState::selected, timeoutMs, true);
    if (attribute == AXNames::selected)
        return copyState(element, AtspiState::selected, timeoutMs, false);
    if (attribute == AXNames::expanded || attribute == AXNames::disclosing)
        return copyState(element, AtspiState::expanded, timeoutMs, false);
    if (attribute == AXNames::position || attribute == AXNames::size)
        return copyExtents(element, attribute == AXNames::position, timeoutMs);
    if (attribute == AXNames::url && *r == AtspiRole::documentWeb)
        return copyUrl(element, timeoutMs);
    // A heading's value is its level; a row's disclosure level counts from 0.
    if (attribute == AXNames::value && *r == AtspiRole::heading)
        return copyLevel(element, 0, timeoutMs);
    if (attribute == AXNames::disclosureLevel && *r == AtspiRole::treeItem)
        return copyLevel(element, 1, timeoutMs);
    return failed(AXError::attributeUnsupported);
}

std::optional<ObjectRef> objectAt(pid_t pid, QPoint point, int timeoutMs)
{
    const QVariantList at{point.x(), point.y(), kScreenCoordinates};
    for (const ObjectRef& application : AtspiBus::applicationsOf(pid, timeoutMs)) {
        CallResult frames = AtspiBus::call(application, AtspiBus::accessible, QStringLiteral("GetChildren"), {}, timeoutMs);
        if (!frames.ok())
            continue;
        for (const ObjectRef& frame : AtspiBus::objectsOf(frames.first())) {
            if (!states(frame, timeoutMs).has(AtspiState::visible) || !extents(frame, timeoutMs).second.contains(point))
                continue;
            // Each object names the child of its own under the point; the deepest one is hit.
            ObjectRef hit = frame;
            for (int depth = 0; depth < kDeepestHit; ++depth) {
                CallResult below = AtspiBus::call(hit, AtspiBus::component, QStringLiteral("GetAccessibleAtPoint"), at, timeoutMs);
                const ObjectRef child = below.ok() ? AtspiBus::objectOf(below.first()) : ObjectRef{};
                if (child.isNull() || child == hit)
                    break;
                hit = child;
            }
            return hit;
        }
    }
    return std::nullopt;
}

} // namespace platform::x11::atspi::AtspiReader
