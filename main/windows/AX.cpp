/*
 * Wraps the installed platform accessibility object in free functions that turn its error codes
 * and variant values into optionals and lists. The typed readers go through value(), so a failed
 * read and a value of another type look the same to the caller. ReadPass brackets a group of reads
 * between a begin and an end call. The remote-token search builds elements from numbered tokens
 * until each wanted window is found, the numbers run out or its time budget ends. The one state
 * kept here is the token constructor that search uses, cached under a mutex.
 */
#include "windows/AX.h"

#include "windows/Log.h"

#include <cstring>
#include <mutex>

namespace AX {

namespace {

using platform::Accessibility;
using platform::AXError;

const QString roleAttribute = QStringLiteral("AXRole");
const QString subroleAttribute = QStringLiteral("AXSubrole");
const QString windowRole = QStringLiteral("AXWindow");
const QString standardWindowSubrole = QStringLiteral("AXStandardWindow");
const QString remoteTokenUnavailable =
    QStringLiteral("remote-token lookup unavailable; other-Space windows appear after their Space is shown");

constexpr uint32_t remoteTokenMagic = 0x636f636f;
constexpr size_t remoteTokenElementOffset = 12;

Accessibility& accessibility() { return Accessibility::shared(); }

using Constructor = std::function<std::optional<Element>(const platform::RemoteToken&)>;

// The constructor is looked up once per installed accessibility implementation (once
// per process in the program), and its absence is logged once.
Constructor remoteTokenConstructor()
{
    // Guards both statics below. The caller gets a copy of the constructor, so it runs without
    // holding this lock.
    static std::mutex lock;
    static uint64_t lookedUpFor = 0;
    static Constructor constructor;
    std::lock_guard guard(lock);
    const uint64_t installation = Accessibility::installation();
    if (lookedUpFor != installation) {
        // Recorded before the lookup, so an absent constructor is remembered too and neither
        // looked up nor logged again for the same installation.
        lookedUpFor = installation;
        constructor = accessibility().remoteTokenConstructor();
        if (!constructor)
            Log::notice(Log::Category::spaces, remoteTokenUnavailable);
    }
    return constructor;
}

template <class T>
void writeLittleEndian(platform::RemoteToken& token, size_t offset, T value)
{
    // The bytes are copied in the host's own order, so the layout relies on a little-endian host.
    // There is no bounds check: the caller's offset plus the size of T must fit in the token.
    // memcpy also copes with offset 12, which is not aligned for a 64-bit value.
    std::memcpy(token.data() + offset, &value, sizeof(T));
}

platform::Seconds now() { return platform::Dispatcher::shared().clock().monotonic(); }

} // namespace

ReadPass::ReadPass() : accessibility_(Accessibility::isInstalled() ? &accessibility() : nullptr)
{
    if (accessibility_)
        accessibility_->beginReadPass();
}

ReadPass::~ReadPass()
{
    if (accessibility_)
        accessibility_->endReadPass();
}

void ReadPass::readChildrenAhead(const QList<Element>& parents) const
{
    if (accessibility_ && !parents.isEmpty())
        accessibility_->readChildrenAhead(parents);
}

void configureGlobalTimeout() { accessibility().setTimeout(accessibility().systemWide(), timeout); }

Element app(pid_t pid)
{
    Element element = accessibility().application(pid);
    accessibility().setTimeout(element, timeout);
    return element;
}

std::optional<AXValue> value(const Element& element, const QString& attribute)
{
    platform::AXRead read = accessibility().copy(element, attribute);
    if (read.error != AXError::success)
        return std::nullopt;
    return std::move(read.value);
}

std::optional<QString> string(const Element& element, const QString& attribute)
{
    auto read = value(element, attribute);
    if (read && std::holds_alternative<QString>(*read))
        return std::get<QString>(*read);
    return std::nullopt;
}

std::optional<bool> boolean(const Element& element, const QString& attribute)
{
    return truth(value(element, attribute));
}

// A bool is taken as it is and a double is compared with zero, so 0.0 gives false and 2.0 gives
// true.
std::optional<bool> truth(const std::optional<AXValue>& read)
{
    if (!read)
        return std::nullopt;
    if (std::holds_alternative<bool>(*read))
        return std::get<bool>(*read);
    if (std::holds_alternative<double>(*read))
        return std::get<double>(*read) != 0;
    return std::nullopt;
}

std::optional<Element> element(const Element& element, const QString& attribute)
{
    auto read = value(element, attribute);
    if (read && std::holds_alternative<Element>(*read))
        return std::get<Element>(*read);
    return std::nullopt;
}

// An empty list can mean a failed read, a value of another type or a list that really is empty;
// callers that must tell these apart need value().
QList<Element> elements(const Element& element, const QString& attribute)
{
    auto read = value(element, attribute);
    if (read && std::holds_alternative<QList<Element>>(*read))
        return std::get<QList<Element>>(*read);
    return {};
}

std::optional<uint32_t> windowID(const Element& element)
{
    auto number = accessibility().windowNumber(element);
    if (!number || *number == 0)
        return std::nullopt;
    return number;
}

pid_t pid(const Element& element) { return accessibility().pid(element); }

bool isAlive(const Element& element)
{
    // The role serves only as a probe and its value is dropped; every error but invalidUIElement
    // counts as alive.
    return accessibility().copy(element, roleAttribute).error != AXError::invalidUIElement;
}

bool isStandardWindow(const Element& element)
{
    // An absent string never equals a constant, so a failed read gives false. The subrole is read
    // only once the role has matched.
    return string(element, roleAttribute) == windowRole && string(element, subroleAttribute) == standardWindowSubrole;
}

RemoteTokenSearch windowsByRemoteToken(pid_t pid, const QSet<uint32_t>& wanting, platform::Seconds budget,
                                       uint64_t maximumElements)
{
    RemoteTokenSearch search;
    const Constructor construct = remoteTokenConstructor();
    // An early return leaves stoppedByDeadline false, so the result looks like a finished search
    // that found nothing.
    if (!construct || wanting.isEmpty())
        return search;
    platform::RemoteToken token{};
    // Token layout: process number at 0, zero at 4, the fixed marker at 8, element number at 12.
    // Only the last changes between tries, so the first three are written once.
    writeLittleEndian<int32_t>(token, 0, pid);
    writeLittleEndian<uint32_t>(token, 4, 0);
    writeLittleEndian<uint32_t>(token, 8, remoteTokenMagic);
    const platform::Seconds deadline = now() + budget;
    QSet<uint32_t> missing = wanting;
    uint64_t elementNumber = 0;
    while (elementNumber < maximumElements && !missing.isEmpty()) {
        // Checked before each try, so a budget of zero stops at once, while a try already begun
        // can run past the deadline.
        if (now() >= deadline) {
            search.stoppedByDeadline = true;
            break;
        }
        writeLittleEndian<uint64_t>(token, remoteTokenElementOffset, elementNumber);
        ++elementNumber;
        std::optional<Element> made = construct(token);
        if (!made)
            continue;
        // Set before the window number is asked for, so that this first query already runs under
        // the short time-out.
        accessibility().setTimeout(*made, remoteElementTimeout);
        const auto number = accessibility().windowNumber(*made);
        // remove() is true only the first time a wanted number turns up. With 41 and 57 wanted, a
        // second element reporting 41 is passed over, and the loop ends as soon as 57 is found as
        // well.
        if (number && *number != 0 && missing.remove(*number))
            search.found.append({*number, *made});
    }
    return search;
}

} // namespace AX
