#pragma once

#include "browser/PlaceRecents.h"
#include "browser/SidebarSource.h"
#include "platform/accessibility/Accessibility.h"
#include "windows/BrowserNavigationTarget.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <sys/types.h>

// The applications whose sidebar places the switcher offers: Slack, Claude and Figma, and
// the walks that turn one of their windows into places (tabs) and sections (groups).
// Nothing here keeps state between calls; each walk is bounded by a deadline and by
// budgets of examined elements, and keeps what it found when either runs out.
namespace SidebarSources {

using ChildrenReader = std::function<QList<platform::Element>(const platform::Element&)>;
using StringReader = std::function<std::optional<QString>(const platform::Element&, const QString& attribute)>;
using ValueReader = std::function<std::optional<platform::AXValue>(const platform::Element&, const QString& attribute)>;

// Each walk ends this long after it began; the outline walk has this long to find its
// outline and as long again for its rows.
constexpr platform::Seconds scanDeadline = 0.8;
constexpr int outlineSearchBudget = 400;
constexpr int rowBudget = 1000;
// Looking for a row's title, an element's inner text or a row's link.
constexpr int textSearchBudget = 40;
constexpr int landmarkSearchBudget = 600;
constexpr int headingCollectionBudget = 1500;
constexpr int landmarkWalkBudget = 1500;
constexpr int headingButtonBudget = 20;
constexpr int pageTitleSearchBudget = 600;
constexpr int tabGroupSearchBudget = 600;
constexpr int tabBarWalkBudget = 1500;
// The search for the channel a Slack window shows.
constexpr int channelSearchBudget = 100;
constexpr platform::Seconds channelSearchDeadline = 0.25;

// The attribute that asks an Electron application to build its accessibility tree.
inline const QString manualAccessibilityAttribute = QStringLiteral("AXManualAccessibility");

QList<platform::Element> standardChildren(const platform::Element& element);
std::optional<QString> standardString(const platform::Element& element, const QString& attribute);
std::optional<platform::AXValue> standardValue(const platform::Element& element, const QString& attribute);

// In lookup order: Slack, Claude, Figma.
const QList<SidebarSource>& all();
bool supports(const std::optional<QString>& bundleID);
// The walk of the first source that lists the application; `outline` for any other.
SidebarScanStyle style(const std::optional<QString>& bundleID);
// Asks the application to build its accessibility tree; whether it did is not told.
void enableAccessibility(pid_t pid);

// The places and sections of a window in walk order, sections before their places; absent
// when the walk finds no structure or no place. A target keeps the token of the target in
// `previous` whose element is equal.
std::optional<QList<BrowserNavigationTarget>> scan(const platform::Element& window,
                                                   SidebarScanStyle style = SidebarScanStyle::outline,
                                                   const QList<BrowserNavigationTarget>& previous = {},
                                                   const ChildrenReader& children = standardChildren,
                                                   const StringReader& string = standardString,
                                                   const ValueReader& value = standardValue);

// The places of a Slack window: its four fixed views, each the sidebar's own row or a
// synthetic one, then the recently open channels. `visitedTitle` is the window's title
// while the user looks at it: its channel is noted in `recents` then.
QList<BrowserNavigationTarget> slackTargets(const platform::Element& window,
                                            const std::optional<QString>& visitedTitle,
                                            const QList<BrowserNavigationTarget>& scanned,
                                            PlaceRecents& recents = PlaceRecents::shared());
QList<BrowserNavigationTarget> recentSlackTargets(const platform::Element& window, PlaceRecents& recents);
// The deep link of a Slack web client's channel address; absent for any other address.
std::optional<QString> slackChannelLink(const QUrl& address);

} // namespace SidebarSources
