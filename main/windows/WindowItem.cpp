#include "windows/WindowItem.h"

#include <charconv>

namespace {

// Longest decimal of a 64-bit number with its sign.
constexpr int longestNumber = 20;

// The identity of a row of the window, made in one piece of its exact length: identities
// are made for every row of every session.
QString windowRowID(pid_t pid, uint32_t window, QStringView infix, QStringView token)
{
    char numbers[2 * (longestNumber + 1)];
    char* end = std::to_chars(numbers, numbers + longestNumber, int64_t(pid)).ptr;
    *end++ = ':';
    end = std::to_chars(end, end + longestNumber, int64_t(window)).ptr;
    *end++ = ':';
    const QLatin1StringView prefix(numbers, end - numbers);
    QString id;
    id.reserve(prefix.size() + infix.size() + token.size());
    id.append(prefix).append(infix).append(token);
    return id;
}

// An application's identity, made in one piece as well: every session start and scan
// answer makes it for each application tile several times.
QString applicationID(pid_t pid)
{
    static constexpr QLatin1StringView prefix("app:");
    char number[longestNumber];
    const char* end = std::to_chars(number, number + longestNumber, int64_t(pid)).ptr;
    const QLatin1StringView digits(number, end - number);
    QString id;
    id.reserve(prefix.size() + digits.size());
    id.append(prefix).append(digits);
    return id;
}

} // namespace

QString WindowItem::switchID() const
{
    if (isHistory)
        return QStringLiteral("history");
    if (representsApp)
        return applicationID(pid);
    if (peekMembers.size() >= 2 && browserTarget && browserTarget->groupToken)
        return windowRowID(pid, id, u"peek:", *browserTarget->groupToken);
    return windowRowID(pid, id, {}, browserTarget ? QStringView(browserTarget->token) : QStringView(u"window"));
}

QString WindowItem::windowIDPrefix() const { return windowRowID(pid, id, {}, {}); }

WindowItem WindowItem::activationItem() const { return peekMembers.empty() ? *this : peekMembers.front(); }
