#include "platform/x11/atspi/AtspiThreadBus.h"

#include "platform/x11/AccessibilityBus.h"
#include "platform/x11/atspi/SdBusValues.h"

#include <systemd/sd-bus.h>

#include <cerrno>
#include <vector>

#include <poll.h>

namespace platform::x11::atspi::AtspiThreadBus {

namespace {

constexpr uint64_t kMicrosecondsPerMs = 1000;

struct Held {
    sd_bus* bus = nullptr;
    QString address;
    ~Held() { close(); }
    void close()
    {
        bus = sd_bus_close_unref(bus);
        address.clear();
    }
};

// A bus that went away has closed its end, which the connection notices only when it next
// reads: by then a new bus may answer at the same address.
bool busLeft(sd_bus* bus)
{
    if (!sd_bus_is_open(bus))
        return true;
    pollfd watched{sd_bus_get_fd(bus), POLLRDHUP, 0};
    return poll(&watched, 1, 0) > 0 && (watched.revents & (POLLRDHUP | POLLHUP | POLLERR));
}

sd_bus* open(const QString& address)
{
    sd_bus* bus = nullptr;
    if (sd_bus_new(&bus) < 0)
        return nullptr;
    if (sd_bus_set_address(bus, address.toUtf8().constData()) < 0 || sd_bus_set_bus_client(bus, 1) < 0
        || sd_bus_start(bus) < 0)
        return sd_bus_unref(bus);
    return bus;
}

// This thread's connection; null when there is no accessibility bus.
Held& held()
{
    thread_local Held h;
    if (h.bus && !busLeft(h.bus))
        return h;
    h.close();
    if (const std::optional<QString> address = AccessibilityBus::address()) {
        h.bus = open(*address);
        if (h.bus)
            h.address = *address;
    }
    return h;
}

struct Awaited {
    CallResult* result = nullptr;
    int* left = nullptr;
    bool answered = false;
};

int takeAnswer(sd_bus_message* reply, void* userdata, sd_bus_error*)
{
    Awaited& awaited = *static_cast<Awaited*>(userdata);
    awaited.answered = true;
    --*awaited.left;
    if (const sd_bus_error* error = sd_bus_message_get_error(reply)) {
        awaited.result->error = AtspiBus::errorOf(QString::fromUtf8(error->name));
        return 0;
    }
    std::optional<QVariantList> arguments = SdBusValues::read(reply);
    if (arguments)
        *awaited.result = {AXError::success, std::move(*arguments)};
    return 0;
}

// Sends the call, whose answer `takeAnswer` takes; false when it could not be sent.
bool send(sd_bus* bus, const Request& request, Awaited* awaited, sd_bus_slot** slot, int timeoutMs)
{
    sd_bus_message* message = nullptr;
    bool sent = sd_bus_message_new_method_call(bus, &message, request.object.bus.toUtf8().constData(),
                                               request.object.path.toUtf8().constData(),
                                               request.interface.toUtf8().constData(),
                                               request.method.toUtf8().constData())
            >= 0
        && SdBusValues::append(message, request.arguments)
        && sd_bus_call_async(bus, slot, message, takeAnswer, awaited, uint64_t(timeoutMs) * kMicrosecondsPerMs) >= 0;
    sd_bus_message_unref(message);
    return sent;
}

} // namespace

std::optional<QString> address()
{
    const Held& h = held();
    return h.bus ? std::optional(h.address) : std::nullopt;
}

QList<CallResult> callAll(const QList<Request>& requests, int timeoutMs)
{
    QList<CallResult> results(requests.size());
    if (requests.isEmpty())
        return results;
    Held& h = held();
    if (!h.bus) {
        results.fill({AXError::cannotComplete, {}});
        return results;
    }
    // Each call's answer is taken by `takeAnswer` while the bus is processed below; a call still
    // unanswered when the connection fails is cancelled with its slot.
    int left = 0;
    std::vector<Awaited> awaited(requests.size());
    std::vector<sd_bus_slot*> slots(requests.size(), nullptr);
    for (qsizetype i = 0; i < requests.size(); ++i) {
        if (requests[i].object.isNull()) {
            results[i].error = AXError::invalidUIElement;
            continue;
        }
        awaited[i] = {&results[i], &left};
        if (send(h.bus, requests[i], &awaited[i], &slots[i], timeoutMs))
            ++left;
    }
    bool failed = false;
    while (left > 0 && !failed) {
        // Processing may take an answer or a time-out and still say it did nothing; a wait cut
        // short by a signal is waited again.
        int r = sd_bus_process(h.bus, nullptr);
        if (r == 0 && left > 0 && (r = sd_bus_wait(h.bus, UINT64_MAX)) == -EINTR)
            r = 0;
        failed = r < 0;
    }
    for (qsizetype i = 0; i < requests.size(); ++i) {
        if (slots[i] && !awaited[i].answered)
            results[i].error = AXError::cannotComplete;
        sd_bus_slot_unref(slots[i]);
    }
    if (failed)
        h.close();
    return results;
}

} // namespace platform::x11::atspi::AtspiThreadBus
