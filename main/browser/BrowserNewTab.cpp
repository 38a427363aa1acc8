/*
 * Finds the button that opens a tab and works out from two scans which tab is new. The label tests
 * select the control, and button searches the accessibility tree for it within fixed limits.
 * addedTab and addedToGroup compare the scans by element rather than by title, and return a tab
 * only when the answer is unambiguous.
 */
#include "browser/BrowserNewTab.h"

#include "browser/ChromiumUIText.h"

#include <QSet>
#include <QStringList>

namespace BrowserNewTab {

namespace {

const QString roleAttribute = QStringLiteral("AXRole");
const QString titleAttribute = QStringLiteral("AXTitle");
const QString descriptionAttribute = QStringLiteral("AXDescription");
const QString buttonRole = QStringLiteral("AXButton");
// The containers a button search goes down through.
const QStringList containerRoles{QStringLiteral("AXWindow"), QStringLiteral("AXGroup"), QStringLiteral("AXTabGroup"),
                                 QStringLiteral("AXScrollArea")};

} // namespace

bool matches(const std::optional<QString>& title) { return ChromiumUIText::matches(ChromiumUIText::newTabNextTo(), title); }

bool groupButton(const std::optional<QString>& title)
{
    return ChromiumUIText::matches(ChromiumUIText::newTabInGroup(), title);
}

bool stripButton(const std::optional<QString>& title)
{
    return ChromiumUIText::matches(ChromiumUIText::newTabButton(), title);
}

std::optional<platform::Element> button(const platform::Element& root, const BrowserTabClose::LabelTest& matches,
                                        const BrowserTabClose::Access& access)
{
    QList<std::pair<platform::Element, int>> queue{{root, 0}};
    // The limit counts every element taken from the queue, not just buttons, so a large tree
    // cannot make the search run on.
    for (int examined = 0; !queue.isEmpty() && examined < buttonSearchLimit; ++examined) {
        const auto [element, depth] = queue.takeFirst();
        const std::optional<QString> role = access.string(element, roleAttribute);
        // The description is read only when the title does not match.
        if (role == buttonRole
            && (matches(access.string(element, titleAttribute)) || matches(access.string(element, descriptionAttribute))))
            return element;
        // Other roles are not entered, which keeps the search out of web page content. Elements
        // down to depth 8 hand on their children, so a button at depth 9 is still examined.
        if (depth <= buttonSearchDepth && role && containerRoles.contains(*role)) {
            for (const platform::Element& child : access.children(element))
                queue.append({child, depth + 1});
        }
    }
    return std::nullopt;
}

namespace {

// The tabs of `after` whose elements none of `before` has, in strip order.
QList<BrowserNavigationTarget> tabsThatCame(const QList<BrowserNavigationTarget>& before,
                                            const QList<BrowserNavigationTarget>& after)
{
    QSet<platform::Element> known;
    for (const BrowserNavigationTarget& target : before)
        known.insert(target.element);
    QList<BrowserNavigationTarget> came;
    for (const BrowserNavigationTarget& target : after) {
        if (target.kind == BrowserNavigationTarget::Kind::tab && !known.contains(target.element))
            came.append(target);
    }
    return came;
}

} // namespace

std::optional<BrowserNavigationTarget> addedTab(const QList<BrowserNavigationTarget>& before,
                                                const QList<BrowserNavigationTarget>& after)
{
    const QList<BrowserNavigationTarget> came = tabsThatCame(before, after);
    // Going from A, B to A, C, B gives C. Going to A, C, D gives none, since either could be the
    // requested one.
    return came.size() == 1 ? std::optional(came.first()) : std::nullopt;
}

std::optional<BrowserNavigationTarget> addedToGroup(const QList<BrowserNavigationTarget>& before,
                                                    const QList<BrowserNavigationTarget>& after, const QString& groupToken)
{
    const QList<BrowserNavigationTarget> came = tabsThatCame(before, after);
    std::optional<BrowserNavigationTarget> selected;
    for (const BrowserNavigationTarget& target : came) {
        // An ungrouped tab or one of another group means that something else opened as well, so no
        // answer is given. If g1, g2 and g3 of the group came and only g3 is active, g3 is the
        // result; two active tabs give none.
        if (target.groupToken != groupToken)
            return std::nullopt;
        if (target.active) {
            if (selected)
                return std::nullopt;
            selected = target;
        }
    }
    // Still empty when no tab came or none of them is active.
    return selected;
}

} // namespace BrowserNewTab
