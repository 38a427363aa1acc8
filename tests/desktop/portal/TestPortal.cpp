// A stand-in for the desktop portal's settings on a test's session bus. It owns the portal's
// name, answers ReadAll, Read and ReadOne from its table, and takes changes as lines
// "<group> <key> <number>" on file descriptor 3, each of which it sets and announces with
// SettingChanged, as the portal does when a person changes a setting.

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QSocketNotifier>

#include <unistd.h>

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
constexpr int kCommands = 3;

using Table = QMap<QString, QVariantMap>;

// Calls to the registered path arrive in handleMessage, and changes arrive through set. Both run
// on the one event loop in main, so a reply is built from a table that no change is altering
// meanwhile.
class Settings final : public QDBusVirtualObject {
public:
    Table table;

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        // False leaves the message unhandled, with no reply sent from here.
        if (message.interface() != kInterface)
            return false;
        const QVariantList args = message.arguments();
        QDBusMessage reply;
        if (message.member() == QStringLiteral("ReadAll")) {
            Table chosen;
            // Groups are looked up by exact name: an unknown one gets an empty map in the reply,
            // and an empty list gives an empty reply.
            for (const QString& group : args.value(0).toStringList())
                chosen.insert(group, table.value(group));
            reply = message.createReply(QVariant::fromValue(chosen));
        } else if (message.member() == QStringLiteral("ReadOne") || message.member() == QStringLiteral("Read")) {
            // value() yields an empty map for an unknown group without adding it to the table, so
            // a missing group and a missing key both end in NotFound.
            const QVariantMap group = table.value(args.value(0).toString());
            const QString key = args.value(1).toString();
            if (!group.contains(key)) {
                reply = message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), key);
            } else {
                // QDBusVariant makes the reply's type a D-Bus variant instead of the bare number.
                // For a stored 1, ReadOne answers variant(1) and Read answers variant(variant(1)).
                QVariant value = QVariant::fromValue(QDBusVariant(group.value(key)));
                // The old call wraps the value in one more variant.
                if (message.member() == QStringLiteral("Read"))
                    value = QVariant::fromValue(QDBusVariant(value));
                reply = message.createReply(value);
            }
        } else {
            return false;
        }
        connection.send(reply);
        return true;
    }

    void set(const QString& group, const QString& key, uint value)
    {
        // The table changes before the signal goes out, so a client that reads again on hearing it
        // gets the new value. A group not seen before is created here.
        table[group].insert(key, value);
        QDBusMessage changed = QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("SettingChanged"));
        changed << group << key << QVariant::fromValue(QDBusVariant(value));
        QDBusConnection::sessionBus().send(changed);
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    qDBusRegisterMetaType<QVariantMap>();
    // QtDBus can marshal the nested map of the ReadAll reply only once its type is registered, so
    // this comes before the object can receive calls.
    qDBusRegisterMetaType<Table>();
    QDBusConnection bus = QDBusConnection::sessionBus();
    Settings settings;
    // The object is registered before the name is claimed, so a client that waits for the name
    // finds the object already answering.
    if (!bus.registerVirtualObject(kPath, &settings) || !bus.registerService(kService))
        return 1;

    // Holds a line whose end has not arrived yet. After "g k 1\ng k" the first command is carried
    // out and "g k" waits here for the rest.
    QByteArray pending;
    QSocketNotifier commands(kCommands, QSocketNotifier::Read);
    QObject::connect(&commands, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t got = read(kCommands, buffer, sizeof buffer);
        // Zero means the writing end was closed, which is how the program is told to finish; a
        // read error ends it too.
        if (got <= 0) {
            QCoreApplication::quit();
            return;
        }
        pending.append(buffer, got);
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            const QList<QByteArray> parts = pending.left(end).split(' ');
            pending.remove(0, end + 1);
            // A line with a missing or extra space splits into another number of parts and is
            // dropped. A third part that is no number counts as 0.
            if (parts.size() == 3)
                settings.set(QString::fromUtf8(parts[0]), QString::fromUtf8(parts[1]), parts[2].toUInt());
        }
    });
    return application.exec();
}
