/*
 * Checks the translation between D-Bus messages and the values the AT-SPI code works with. Answer
 * builds a real sd-bus message without any bus daemon; a test appends arguments in the wire
 * signature an application would use, read() turns them into a CallResult, and the AtspiBus and
 * AtspiReader helpers interpret that. The remaining tests send call arguments through the same
 * route and map D-Bus error names to AXError.
 */
#include "platform/x11/atspi/AtspiBus.h"
#include "platform/x11/atspi/AtspiReader.h"
#include "platform/x11/atspi/SdBusValues.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

using namespace platform;
using namespace platform::x11::atspi;

namespace {

// A message filled as an application fills its answer, then read from its start as a received
// one is. The connection it is made on never goes past sending its greeting.
class Answer {
public:
    Answer()
    {
        // sd-bus needs a started connection before it makes messages, and one end of a socket pair
        // is enough for that. The other end stays open but is never read or answered.
        int ends[2];
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
        peer_ = ends[1];
        sd_bus_new(&bus_);
        sd_bus_set_fd(bus_, ends[0], ends[0]);
        EXPECT_GE(sd_bus_start(bus_), 0);
        EXPECT_GE(sd_bus_message_new_method_call(bus_, &message_, ":1.0", "/org/a11y/atspi/accessible/1",
                                                 "org.a11y.atspi.Accessible", "GetChildren"),
                  0);
    }
    ~Answer()
    {
        // The message goes before the connection it was made on. The connection closes its own end
        // of the pair, so only the peer end is closed by hand.
        sd_bus_message_unref(message_);
        sd_bus_close_unref(bus_);
        close(peer_);
    }
    sd_bus_message* message() const { return message_; }
    // The arguments as a caller is given them.
    CallResult read() const
    {
        // A message can be read only once it is sealed, and then takes no more arguments. Append
        // everything first and call read() once per Answer; the rewind moves back to the first
        // argument.
        EXPECT_GE(sd_bus_message_seal(message_, 1, 0), 0);
        EXPECT_GE(sd_bus_message_rewind(message_, 1), 0);
        const std::optional<QVariantList> arguments = SdBusValues::read(message_);
        EXPECT_TRUE(arguments);
        return {AXError::success, arguments.value_or(QVariantList{})};
    }

private:
    int peer_ = -1;
    sd_bus* bus_ = nullptr;
    sd_bus_message* message_ = nullptr;
};

} // namespace

TEST(AtspiAnswersTest, EachKindOfAnswerReadsAsItsReaderTakesIt)
{
    {
        Answer children;
        sd_bus_message_append(children.message(), "a(so)", 2, ":1.7", "/org/a11y/atspi/accessible/3", ":1.7",
                              "/org/a11y/atspi/accessible/9");
        EXPECT_EQ(AtspiBus::objectsOf(children.read().first()),
                  (QList<ObjectRef>{{":1.7", "/org/a11y/atspi/accessible/3"}, {":1.7", "/org/a11y/atspi/accessible/9"}}));
    }
    {
        // Selected (27) and visible (30) in the first word, a bit of the second word (33).
        Answer states;
        // The 2 is the array length. Each word holds 32 states, so bit 1 of the second word
        // becomes bit 32 + 1 = 33 of the combined value.
        sd_bus_message_append(states.message(), "au", 2, (1u << 27) | (1u << 30), 1u << 1);
        const AtspiReader::States read = AtspiReader::statesOf(states.read());
        EXPECT_EQ(read.error, AXError::success);
        EXPECT_EQ(read.bits, (quint64(1) << 27) | (quint64(1) << 30) | (quint64(1) << 33));
    }
    {
        Answer extents;
        // The left edge is negative, as for an element partly off the screen, and must stay
        // signed.
        sd_bus_message_append(extents.message(), "(iiii)", -4, 10, 56, 41);
        EXPECT_EQ(AtspiReader::extentsOf(extents.read()), std::pair(AXError::success, QRect(-4, 10, 56, 41)));
    }
    {
        // The properties of an element, each in its variant, next to its attributes.
        Answer properties;
        // These are C variadic arguments, so nothing converts them: each value must fit its
        // signature. The 3 counts the dictionary entries, and each variant gives its own signature
        // before its value.
        sd_bus_message_append(properties.message(), "a{sv}", 3, "Name", "s", "Page 56", "Parent", "(so)", ":1.7",
                              "/org/a11y/atspi/accessible/203", "Attributes", "a{ss}", 1, "class", "Tab");
        const CallResult all = properties.read();
        EXPECT_EQ(AtspiBus::propertyIn(all, "Name")->first().toString(), QStringLiteral("Page 56"));
        EXPECT_EQ(AtspiBus::objectOf(AtspiBus::propertyIn(all, "Parent")->first()),
                  (ObjectRef{":1.7", "/org/a11y/atspi/accessible/203"}));
        EXPECT_EQ(AtspiBus::propertyIn(all, "Attributes")->first().toMap().value("class").toString(), QStringLiteral("Tab"));
        // A property that was not sent gives no value at all, which differs from one sent empty.
        EXPECT_FALSE(AtspiBus::propertyIn(all, "Description"));
    }
    {
        // One property asked for alone comes in its variant.
        Answer parent;
        sd_bus_message_append(parent.message(), "v", "(so)", ":1.7", "/org/a11y/atspi/accessible/203");
        // The variant is already unwrapped by read(), so objectOf() takes this the same way as the
        // Parent property above.
        EXPECT_EQ(AtspiBus::objectOf(parent.read().first()), (ObjectRef{":1.7", "/org/a11y/atspi/accessible/203"}));
    }
    {
        Answer role;
        sd_bus_message_append(role.message(), "u", 37u);
        EXPECT_EQ(role.read().first().toUInt(), 37u);
    }
}

TEST(AtspiAnswersTest, ArgumentsOfACallGoOutAsTheyAreReadBack)
{
    Answer call;
    const QVariantList arguments{QStringLiteral("org.a11y.atspi.Accessible"), 0u, -3, true};
    ASSERT_TRUE(SdBusValues::append(call.message(), arguments));
    EXPECT_EQ(call.read().arguments, arguments);
    Answer unsupported;
    // A floating-point argument is not supported, and append() reports that by returning false.
    EXPECT_FALSE(SdBusValues::append(unsupported.message(), {QVariant(1.5)}));
}

TEST(AtspiAnswersTest, ErrorsOfTheBusAsElementErrors)
{
    // The whole name is compared, not just its last part: UnknownObject under org.a11y.atspi gives
    // failure, while the freedesktop one means that the element is invalid.
    const struct {
        const char* name;
        AXError error;
    } cases[] = {
        {"org.freedesktop.DBus.Error.UnknownObject", AXError::invalidUIElement},
        {"org.freedesktop.DBus.Error.UnknownMethod", AXError::invalidUIElement},
        {"org.freedesktop.DBus.Error.ServiceUnknown", AXError::invalidUIElement},
        {"org.freedesktop.DBus.Error.NameHasNoOwner", AXError::invalidUIElement},
        // An answer not given within the call's time-out.
        {"org.freedesktop.DBus.Error.NoReply", AXError::cannotComplete},
        {"org.freedesktop.DBus.Error.Timeout", AXError::cannotComplete},
        {"org.freedesktop.DBus.Error.AccessDenied", AXError::failure},
        {"org.a11y.atspi.Error.UnknownObject", AXError::failure},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AtspiBus::errorOf(QString::fromUtf8(c.name)), c.error) << c.name;
}
