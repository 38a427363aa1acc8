/*
 * Listens for AT-SPI object events on one bus address and hands them to the followers of the
 * process that sent them. follow shares a single hub among its callers and starts it on a thread
 * and connection of its own. From then on each signal goes from the receiver to receive, is
 * translated by eventOf, and reaches the followers whose pid matches the sender's. The follower
 * list is used by the hub's thread and by the callers of follow and remove, so mutex_ guards it.
 */
#include "platform/x11/atspi/AtspiEventHub.h"

#include "platform/dispatch/ThreadTask.h"
#include "platform/x11/AccessibilityBus.h"
#include "platform/x11/atspi/AtspiEventReceiver.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusVariant>

#include <atomic>

namespace platform::x11::atspi {

namespace {

const QString kObjectEvents = QStringLiteral("org.a11y.atspi.Event.Object");
const QString kRegistryPath = QStringLiteral("/org/a11y/atspi/registry");
const QString kRegistryInterface = QStringLiteral("org.a11y.atspi.Registry");
// The object reference (so) a signal carries in its variant argument; null when it is none.
ObjectRef objectIn(const QVariant& argument)
{
    // The signal's argument is a D-Bus variant, and Qt leaves a structure inside it undecoded as a
    // QDBusArgument, to be read field by field.
    const QVariant value = argument.value<QDBusVariant>().variant();
    if (!value.canConvert<QDBusArgument>())
        return {};
    const QDBusArgument reference = value.value<QDBusArgument>();
    QString bus;
    QDBusObjectPath path;
    reference.beginStructure();
    reference >> bus >> path;
    reference.endStructure();
    return {bus, path.path()};
}

// Long enough for a busy registry; only the start of a hub waits on it.
constexpr int kRegisterTimeoutMs = 2000;

// Makes each connection name unique: Qt hands back the existing connection for a name already in
// use, and an old hub may still live while its replacement starts.
std::atomic<int> hubsMade{0};

} // namespace

const QStringList& AtspiEventHub::eventNames()
{
    static const QStringList names{
        QStringLiteral("object:selection-changed"),
        QStringLiteral("object:state-changed:selected"),
        QStringLiteral("object:state-changed:defunct"),
        QStringLiteral("object:property-change:accessible-name"),
        QStringLiteral("object:children-changed"),
    };
    return names;
}

std::optional<AtspiEvent> AtspiEventHub::eventOf(const QDBusMessage& message, pid_t pid)
{
    const QList<QVariant> arguments = message.arguments();
    // The detail text, two numbers and the variant come first in the body; the check also makes
    // arguments[3] below valid.
    if (arguments.size() < 4)
        return std::nullopt;
    const QString detail = arguments[0].toString();
    const int detail1 = arguments[1].toInt();
    // For a received signal, service() is the sender's own name on the bus.
    const ObjectRef source{message.service(), message.path()};
    const QString member = message.member();
    if (member == QLatin1String("SelectionChanged"))
        return AtspiEvent{AtspiEvent::Kind::selectionChanged, source, pid, {}};
    if (member == QLatin1String("StateChanged") && detail == QLatin1String("selected"))
        return AtspiEvent{AtspiEvent::Kind::selectedStateChanged, source, pid, {}};
    // Only turning defunct on counts, whereas the selected state above is reported for both
    // directions.
    if (member == QLatin1String("StateChanged") && detail == QLatin1String("defunct") && detail1 != 0)
        return AtspiEvent{AtspiEvent::Kind::defunct, source, pid, {}};
    if (member == QLatin1String("PropertyChange") && detail == QLatin1String("accessible-name"))
        return AtspiEvent{AtspiEvent::Kind::nameChanged, source, pid, {}};
    // The registration for children-changed also brings additions, which fall through to no event.
    // A removal that does not name its child is dropped too.
    if (member == QLatin1String("ChildrenChanged") && detail.startsWith(QLatin1String("remove"))) {
        const ObjectRef child = objectIn(arguments[3]);
        if (child.isNull())
            return std::nullopt;
        return AtspiEvent{AtspiEvent::Kind::childRemoved, source, pid, child};
    }
    return std::nullopt;
}

std::shared_ptr<AtspiEventHub> AtspiEventHub::follow(const std::shared_ptr<Follower>& follower)
{
    static std::mutex mutex;
    // Weak, so the hub lives as long as some caller of follow holds it, and the next call after
    // that makes a new one.
    static std::weak_ptr<AtspiEventHub> current;
    // Held through start as well, so two first callers cannot each make a hub.
    std::lock_guard guard(mutex);
    const std::optional<QString> address = AccessibilityBus::address();
    if (!address)
        return nullptr;
    auto hub = current.lock();
    // A changed address means that the accessibility bus was replaced. Holders of the old hub keep
    // it; new followers get one on the new bus.
    if (!hub || hub->address_ != *address) {
        hub.reset(new AtspiEventHub(*address));
        // A hub that fails to start is not kept as current, so the next call tries afresh.
        if (!hub->start())
            return nullptr;
        current = hub;
    }
    std::lock_guard followers(hub->mutex_);
    hub->followers_.append(follower);
    return hub;
}

bool AtspiEventHub::start()
{
    thread_.setObjectName(QStringLiteral("Pavrelle.AT-SPI"));
    // The thread must run before postAndWait below, which waits for work done on it.
    thread_.start();
    receiver_ = new AtspiEventReceiver([this](const QDBusMessage& message) { receive(message); });
    receiver_->moveToThread(&thread_);
    connectionName_ = QStringLiteral("pavrelle-atspi-events-%1").arg(++hubsMade);
    bool listening = false;
    // The connection's signals reach the receiver on the hub's thread.
    ThreadTask::postAndWait(receiver_, [&] {
        QDBusConnection c = QDBusConnection::connectToBus(address_, connectionName_);
        if (!c.isConnected())
            return;
        listening = true;
        // The empty service and path match every sender and object. One refused connection makes
        // the whole start fail.
        for (const char* member : {"SelectionChanged", "StateChanged", "PropertyChange", "ChildrenChanged"}) {
            listening = listening
                        && c.connect(QString(), QString(), kObjectEvents, QLatin1String(member), receiver_,
                                     SLOT(receive(QDBusMessage)));
        }
        // Applications send only the events some listener asked the registry for.
        for (const QString& name : eventNames()) {
            QDBusMessage message = QDBusMessage::createMethodCall(AtspiBus::registryService, kRegistryPath,
                                                                  kRegistryInterface, QStringLiteral("RegisterEvent"));
            message.setArguments({name, QStringList(), QString()});
            // The names are registered one after another, so a silent registry can hold start for
            // up to 5 times 2000 ms, or 10 s.
            c.call(message, QDBus::Block, kRegisterTimeoutMs);
        }
    });
    return listening;
}

AtspiEventHub::~AtspiEventHub()
{
    // The connection is closed on the hub's thread, which has to come before quit, while that
    // thread still takes posted work.
    ThreadTask::postAndWait(receiver_, [this] { QDBusConnection::disconnectFromBus(connectionName_); });
    thread_.quit();
    thread_.wait();
    // Its thread has ended: nothing runs on it any more.
    delete receiver_;
}

void AtspiEventHub::remove(const std::shared_ptr<Follower>& follower)
{
    // receive holds the same mutex while it calls followers, so once this returns to another
    // thread, no heard call for the follower is still running.
    std::lock_guard guard(mutex_);
    followers_.removeOne(follower);
}

void AtspiEventHub::receive(const QDBusMessage& message)
{
    std::lock_guard guard(mutex_);
    // With nobody listening, the process lookup, which may wait on the bus, is spared.
    if (followers_.isEmpty())
        return;
    // The first event from a sender may cost a call to the bus; later ones find its process id in
    // the table of AtspiBus.
    const pid_t pid = AtspiBus::pidOf(message.service(), AccessibilityBus::timeoutMs);
    const std::optional<AtspiEvent> event = eventOf(message, pid);
    if (!event)
        return;
    for (const auto& follower : std::as_const(followers_)) {
        // heard runs on the hub's thread with mutex_ held, so a slow follower delays later events
        // as well as follow and remove.
        if (follower->pid == pid)
            follower->heard(*event);
    }
}

} // namespace platform::x11::atspi
