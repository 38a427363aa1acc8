#pragma once

#include "browser/SidebarSource.h"
#include "platform/accessibility/Element.h"
#include "windows/BrowserNavigationTarget.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// Slack's places: its fixed views (unread messages, threads, drafts and sent, activity)
// and its channels, told apart by their titles.
namespace SlackSidebar {

const QSet<QString>& bundles();
const SidebarSource& source();

// The fixed views' canonical keys, in rank order: unread messages, threads, drafts and
// sent, activity. They are also the keys of the synthetic views' shown titles.
const QStringList& fixedViewKeys();
// A synthetic view's token: this prefix and the view's key.
inline const QString syntheticViewPrefix = QStringLiteral("slack-view:");
// What a place is told apart by: a synthetic view's key, which its shown title in any
// language may not name, else its title.
QString routingTitle(const BrowserNavigationTarget& target);
// 0 to 3 for the fixed views in the keys' order; absent for other titles.
std::optional<int> fixedViewRank(const QString& title);

// The key code of Slack's Command-Shift shortcut for the fixed view a title names;
// absent for drafts and for every other title.
std::optional<uint16_t> fixedViewShortcut(const QString& title);
bool isDrafts(const QString& title);
// The name of the symbol image shown for a place.
QString symbol(const QString& title);
// The title without a trailing "(channel)" or "(private channel)" marker.
QString channelName(const QString& title);
// The place a Slack window title names ("general - Team - Slack" names "general").
std::optional<QString> placeName(const QString& windowTitle);

// The deep link Slack opens a channel by; absent unless the team id begins with T or E
// and the channel id with C, in capitals and digits.
std::optional<QString> channelLink(const QString& team, const QString& channel);
// Whether the text is such a link, exactly as `channelLink` writes it.
bool isChannelLink(const QString& text);

// Presses the row's first group child, which is what takes a click in Slack's sidebar.
bool pressRow(const platform::Element& row);
// The window's Home tab.
std::optional<platform::Element> homeTab(const platform::Element& window);

} // namespace SlackSidebar
