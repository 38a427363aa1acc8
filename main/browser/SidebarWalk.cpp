/*
 * Supplies the bounded searches, value conversions and closing pass that the sidebar walks are
 * built from. breadthFirst is the core: firstInPassages and firstStaticText each hand it a
 * function that judges one element and tells it to stop, go deeper or pass by. Elements are read
 * through the caller's Readers. Limits are checked before an element is examined, not during it,
 * so a read already under way may run past the deadline.
 */
#include "browser/SidebarWalk.h"

#include "browser/UnicodeText.h"
#include "windows/AX.h"

#include <QSet>

#include <deque>

namespace SidebarWalk {

namespace {
const QString roleAttribute = QStringLiteral("AXRole");
const QString titleAttribute = QStringLiteral("AXTitle");
const QString valueAttribute = QStringLiteral("AXValue");
const QString staticTextRole = QStringLiteral("AXStaticText");
// Containers a search may pass through. An element of another role, say a button, closes off what
// lies below it, which saves budget for the layout.
const QStringList passageRoles{QStringLiteral("AXWebArea"), QStringLiteral("AXGroup"),   QStringLiteral("AXSplitGroup"),
                               QStringLiteral("AXScrollArea"), QStringLiteral("AXList"), QStringLiteral("AXWindow")};

// Both the setting and the testing of a Deadline use this clock; being monotonic, it is not moved
// by changes to the system time.
platform::Seconds now() { return platform::Dispatcher::shared().clock().monotonic(); }

// The first non-empty static text below the element, the element itself not examined.
QString firstStaticText(const Element& element, const Readers& readers, const Deadline& deadline)
{
    QString found;
    breadthFirst(readers.children(element), SidebarSources::textSearchBudget, deadline, readers, [&](const Element& e) {
        if (readers.role(e) != staticTextRole)
            return Step::descend;
        std::optional<QString> text = readers.string(e, valueAttribute);
        if (!text)
            text = readers.string(e, titleAttribute);
        // Blank text leaves this empty and lets the search go on to the next one, so an empty
        // result covers both no text and a search cut short.
        found = trimmed(text);
        return found.isEmpty() ? Step::skip : Step::found;
    });
    return found;
}
} // namespace

std::optional<QString> Readers::role(const Element& element) const { return string(element, roleAttribute); }

Deadline Deadline::after(platform::Seconds seconds)
{
    Deadline deadline;
    deadline.end_ = now() + seconds;
    return deadline;
}

bool Deadline::passed() const { return now() > end_; }

bool Budget::take(const Deadline& deadline)
{
    // A refused call costs nothing: with a limit of 2, two calls in time succeed and the third
    // fails, leaving left_ at 0.
    if (left_ <= 0 || deadline.passed())
        return false;
    --left_;
    return true;
}

SearchEnd breadthFirst(const QList<Element>& start, int budget, const Deadline& deadline, const Readers& readers,
                       const std::function<Step(const Element&)>& examine)
{
    std::deque<Element> queue(start.cbegin(), start.cend());
    for (int examined = 0; !queue.empty(); ++examined) {
        // Tested while an element is still waiting, so cut means something was left unseen: with a
        // budget of 40, 40 elements can end as exhausted, a 41st gives cut. An empty start is
        // exhausted even after the deadline.
        if (examined >= budget || deadline.passed())
            return SearchEnd::cut;
        // Copied, since pop_front destroys the queue's own element before it is examined.
        const Element element = queue.front();
        queue.pop_front();
        switch (examine(element)) {
        case Step::found:
            return SearchEnd::found;
        case Step::descend:
            for (const Element& child : readers.children(element))
                queue.push_back(child);
            break;
        case Step::skip:
            break;
        }
    }
    return SearchEnd::exhausted;
}

std::optional<Element> firstInPassages(const Element& start, int budget, const Deadline& deadline, const Readers& readers,
                                       const std::function<bool(const Element&, const std::optional<QString>& role)>& matches,
                                       const QStringList& extraPassages)
{
    std::optional<Element> found;
    breadthFirst({start}, budget, deadline, readers, [&](const Element& element) {
        const std::optional<QString> role = readers.role(element);
        // Matching comes before the passage test, so an element whose role is no passage can still
        // be the one found.
        if (matches(element, role)) {
            found = element;
            return Step::found;
        }
        const bool passage = !role || passageRoles.contains(*role) || extraPassages.contains(*role);
        return passage ? Step::descend : Step::skip;
    });
    return found;
}

bool isTrue(const std::optional<platform::AXValue>& value) { return AX::truth(value).value_or(false); }

std::optional<int> integer(const std::optional<platform::AXValue>& value)
{
    if (!value)
        return std::nullopt;
    // The cast drops the fraction, 1.9 giving 1; a value of another type counts as absent.
    if (const auto* number = std::get_if<double>(&*value))
        return int(*number);
    return std::nullopt;
}

QString trimmed(const std::optional<QString>& text)
{
    // Absent and blank text both become empty, so callers need a single isEmpty test.
    return text ? UnicodeText::trimmedSpacesAndNewlines(*text) : QString();
}

QString title(const Element& element, const Readers& readers, const Deadline& deadline)
{
    // An own title spares the search below and is still read once the deadline has passed.
    const QString own = trimmed(readers.string(element, titleAttribute));
    return own.isEmpty() ? firstStaticText(element, readers, deadline) : own;
}

QString innerText(const Element& element, const Readers& readers, const Deadline& deadline)
{
    const QString text = firstStaticText(element, readers, deadline);
    return text.isEmpty() ? trimmed(readers.string(element, titleAttribute)) : text;
}

QString token(const QList<BrowserNavigationTarget>& previous, const Element& element, const QString& fallback)
{
    // The element decides, not title or position: a row first seen as r3:general keeps that token
    // after moving to index 5, as long as its element compares equal.
    for (const BrowserNavigationTarget& target : previous) {
        if (target.element == element)
            return target.token;
    }
    return fallback;
}

std::optional<QList<BrowserNavigationTarget>> finish(QList<BrowserNavigationTarget> targets)
{
    using Kind = BrowserNavigationTarget::Kind;
    if (std::none_of(targets.cbegin(), targets.cend(), [](const auto& t) { return t.kind == Kind::tab; }))
        return std::nullopt;
    // Gathered in a pass of its own because the active place may come after others of its section:
    // for a1 and a2 with a2 active, a single pass would mark a1 before seeing a2.
    QSet<QString> sectionsWithActive;
    for (const BrowserNavigationTarget& target : targets) {
        if (target.kind == Kind::tab && target.active)
            sectionsWithActive.insert(target.groupToken.value_or(QString()));
    }
    for (BrowserNavigationTarget& target : targets) {
        if (target.kind != Kind::tab || target.active)
            continue;
        const QString section = target.groupToken.value_or(QString());
        if (sectionsWithActive.contains(section))
            continue;
        sectionsWithActive.insert(section);
        // The first place of a section the application marks nothing in stands for it,
        // without being the one the application shows.
        if (target.groupToken) {
            target.active = true;
            target.collapsed = false;
            target.url.reset();
            target.mediaActive = false;
            target.open.reset();
            target.current = false;
        }
    }
    return targets;
}

} // namespace SidebarWalk
