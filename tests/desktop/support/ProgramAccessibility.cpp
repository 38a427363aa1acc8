/*
 * Reads a program's user interface through blocking D-Bus calls to its accessible objects.
 * connect() asks the session bus for the accessibility bus and opens a private connection to it;
 * programService() then finds which name on that bus belongs to the given process. The public
 * queries start at the children of that application's root, its windows, and walk down by role and
 * state to lists, entries or status lines. Nothing but the service name is kept between calls, so
 * each query shows the interface as it is at that time, and one that fails early can be repeated.
 */
#include "desktop/support/ProgramAccessibility.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>

#include <atomic>

namespace {

const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kRootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
const QString kAction = QStringLiteral("org.a11y.atspi.Action");
const QString kListRole = QStringLiteral("list");
const QString kStatusRole = QStringLiteral("status bar");
// Bits of the state set, counted from the low word of the pair the bus sends.
constexpr uint32_t kEnabled = 8, kSelectable = 22, kSelected = 23, kShowing = 25;
// The panel sits a few levels below the application: window, surface, grid.
constexpr int kSearchDepth = 8;
constexpr int kCallTimeoutMs = 2000;

// Bit 25 is bit 25 of word 0, while bit 37 would be bit 5 of word 1. A state set that is too
// short, such as the empty one of a failed call, has no states.
bool hasState(const QList<uint32_t>& words, uint32_t bit)
{
    const int word = int(bit / 32);
    return word < words.size() && (words[word] >> (bit % 32)) & 1u;
}

QDBusMessage call(const QDBusConnection& bus, const QString& service, const QString& path, const QString& interface,
                  const QString& method, const QVariantList& arguments = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    // Blocks the calling thread for at most the timeout. A failure comes back as a message that is
    // not a ReplyMessage.
    return bus.call(message, QDBus::Block, kCallTimeoutMs);
}

} // namespace

std::optional<QString> ProgramAccessibility::busAddress()
{
    const QDBusMessage reply = call(QDBusConnection::sessionBus(), QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                    QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return reply.arguments().first().toString();
}

std::unique_ptr<ProgramAccessibility> ProgramAccessibility::connect(pid_t pid)
{
    const std::optional<QString> address = busAddress();
    if (!address)
        return nullptr;
    // Qt shares connections of the same name, so each object takes a fresh number. The destructor
    // can then disconnect by name without cutting off another object.
    static std::atomic<int> connections{0};
    const QString name = QStringLiteral("desktop-test-atspi-%1").arg(connections++);
    QDBusConnection bus = QDBusConnection::connectToBus(*address, name);
    if (!bus.isConnected())
        return nullptr;
    return std::unique_ptr<ProgramAccessibility>(new ProgramAccessibility(bus, pid));
}

ProgramAccessibility::~ProgramAccessibility()
{
    QDBusConnection::disconnectFromBus(bus_.name());
}

std::optional<QString> ProgramAccessibility::programService()
{
    // Only a service that was found is remembered; until then each call searches again, as the
    // program may still be starting.
    if (service_)
        return service_;
    // The program may hold several connections to the bus; its accessible objects are
    // served on the one that answers for the application's root.
    const QStringList names = bus_.interface()->registeredServiceNames().value();
    for (const QString& candidate : names) {
        // Names that begin with a colon are the unique ones, one for each connection. Well-known
        // names would only lead to the same connections again.
        if (!candidate.startsWith(u':') || bus_.interface()->servicePid(candidate).value() != uint(pid_))
            continue;
        // What counts is that the root answers: an empty list of children is still an answer, and
        // only a failed call gives no value.
        if (children(Object{candidate, kRootPath})) {
            service_ = candidate;
            break;
        }
    }
    return service_;
}

std::optional<QList<ProgramAccessibility::Object>> ProgramAccessibility::children(const Object& object)
{
    const QDBusMessage reply = call(bus_, object.service, object.path, kAccessible, QStringLiteral("GetChildren"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    QList<Object> result;
    // The reply is an array of structures, each a service name and an object path, and must be
    // read in just that order.
    const QDBusArgument list = reply.arguments().first().value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        Object child;
        QDBusObjectPath path;
        list.beginStructure();
        list >> child.service >> path;
        list.endStructure();
        child.path = path.path();
        result.append(child);
    }
    list.endArray();
    return result;
}

QString ProgramAccessibility::roleName(const Object& object)
{
    const QDBusMessage reply = call(bus_, object.service, object.path, kAccessible, QStringLiteral("GetRoleName"));
    return reply.arguments().isEmpty() ? QString() : reply.arguments().first().toString();
}

QList<uint32_t> ProgramAccessibility::states(const Object& object)
{
    const QDBusMessage reply = call(bus_, object.service, object.path, kAccessible, QStringLiteral("GetState"));
    if (reply.arguments().isEmpty())
        return {};
    return qdbus_cast<QList<uint32_t>>(reply.arguments().first().value<QDBusArgument>());
}

QString ProgramAccessibility::name(const Object& object)
{
    const QDBusMessage reply = call(bus_, object.service, object.path, kProperties, QStringLiteral("Get"),
                                    {kAccessible, QStringLiteral("Name")});
    // Properties.Get wraps its value in a variant, which has to be opened to reach the text.
    return reply.arguments().isEmpty() ? QString() : reply.arguments().first().value<QDBusVariant>().variant().toString();
}

std::optional<ProgramAccessibility::Object> ProgramAccessibility::showingList(const Object& object, int depth)
{
    // A hidden object ends the search of its whole branch. With a depth of 8 for the window, its
    // children get 7, so the last objects examined lie seven levels below it.
    if (depth == 0 || !hasState(states(object), kShowing))
        return std::nullopt;
    if (roleName(object) == kListRole)
        return object;
    // Goes depth first in child order and stops at the first list, so a list inside another list
    // is not reached.
    for (const Object& child : children(object).value_or(QList<Object>{})) {
        if (auto list = showingList(child, depth - 1))
            return list;
    }
    return std::nullopt;
}

std::optional<QList<ProgramAccessibility::Tile>> ProgramAccessibility::shownTiles()
{
    const auto service = programService();
    if (!service)
        return std::nullopt;
    std::optional<Object> list;
    // The application itself has no showing state; its windows do.
    for (const Object& window : children(Object{*service, kRootPath}).value_or(QList<Object>{})) {
        if ((list = showingList(window, kSearchDepth)))
            break;
    }
    // No value means that no list is showing; a list that shows without entries gives an empty
    // result instead.
    if (!list)
        return std::nullopt;
    return entries(*list);
}

QList<ProgramAccessibility::List> ProgramAccessibility::shownLists()
{
    const auto service = programService();
    if (!service)
        return {};
    QList<List> lists;
    // Each panel is a window of its own.
    for (const Object& window : children(Object{*service, kRootPath}).value_or(QList<Object>{})) {
        // One window adds at most one list, the first that showingList() meets in it.
        if (const auto list = showingList(window, kSearchDepth))
            lists.append(List{name(*list), entries(*list)});
    }
    return lists;
}

QList<ProgramAccessibility::Tile> ProgramAccessibility::entries(const Object& list)
{
    QList<Tile> tiles;
    for (const Object& entry : children(list).value_or(QList<Object>{})) {
        // The states are fetched once for all three tests, but name, role and actions are calls of
        // their own, so a tile is not a snapshot of a single moment.
        const QList<uint32_t> entryStates = states(entry);
        // The panel's own controls (search field, buttons) are not entries.
        if (hasState(entryStates, kSelectable))
            tiles.append(Tile{name(entry), hasState(entryStates, kSelected), roleName(entry), hasState(entryStates, kEnabled),
                              actionNames(entry), entry.path});
    }
    return tiles;
}

int ProgramAccessibility::selectedIndex(const QList<Tile>& tiles)
{
    for (int i = 0; i < tiles.size(); ++i) {
        if (tiles[i].selected)
            return i;
    }
    return -1;
}

QStringList ProgramAccessibility::actionNames(const Object& object)
{
    const QDBusMessage reply = call(bus_, object.service, object.path, kAction, QStringLiteral("GetActions"));
    QStringList names;
    // An object that does not answer for actions has an empty list, the same as one that has none.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return names;
    // Each action: name, description, key binding.
    const QDBusArgument list = reply.arguments().first().value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        QString actionName, description, keyBinding;
        list.beginStructure();
        list >> actionName >> description >> keyBinding;
        list.endStructure();
        names.append(actionName);
    }
    list.endArray();
    return names;
}

bool ProgramAccessibility::press(const Tile& tile)
{
    const auto service = programService();
    if (!service)
        return false;
    // The argument is the index of the action, so 0 is the first name in the tile's actions. The
    // path means something only on this program's connection, so the tile must come from the same
    // program.
    const QDBusMessage reply = call(bus_, *service, tile.path, kAction, QStringLiteral("DoAction"), {0});
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() && reply.arguments().first().toBool();
}

QString ProgramAccessibility::roleAt(const QString& path)
{
    const auto service = programService();
    return service ? roleName(Object{*service, path}) : QString();
}

QStringList ProgramAccessibility::liveRegionTexts()
{
    const auto service = programService();
    if (!service)
        return {};
    QStringList texts;
    for (const Object& window : children(Object{*service, kRootPath}).value_or(QList<Object>{})) {
        if (!hasState(states(window), kShowing))
            continue;
        // Looks only at the direct children of a showing window; a status line nested deeper is
        // not found.
        for (const Object& child : children(window).value_or(QList<Object>{})) {
            if (roleName(child) == kStatusRole)
                texts.append(name(child));
        }
    }
    return texts;
}
