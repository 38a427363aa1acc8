#pragma once

#include "browser/BrowserTabClose.h"
#include "windows/BrowserNavigationTarget.h"

#include <QList>

#include <optional>

// The pieces of opening a new tab: the label tests of the controls that open one, the search
// for such a button, and the comparison of two scans that finds the tab that came.
namespace BrowserNewTab {

// Elements examined, and the depth below the root searched, for a button.
constexpr int buttonSearchLimit = 180;
constexpr int buttonSearchDepth = 8;

// The tab context-menu item that opens a new tab beside the tab.
bool matches(const std::optional<QString>& title);
// The button of a group's editor that adds a tab to the group.
bool groupButton(const std::optional<QString>& title);
// The tab strip's own new-tab button.
bool stripButton(const std::optional<QString>& title);

// The first button below `root`, breadth first through windows, groups, tab groups and
// scroll areas, whose title or else description passes `matches`.
std::optional<platform::Element> button(const platform::Element& root, const BrowserTabClose::LabelTest& matches,
                                        const BrowserTabClose::Access& access = {});

// The one tab of `after` whose element none of `before` has; none when no tab or several came.
std::optional<BrowserNavigationTarget> addedTab(const QList<BrowserNavigationTarget>& before,
                                                const QList<BrowserNavigationTarget>& after);

// The tab that a collapsed group's editor added: the group opens with it, so its other tabs
// show again too; the added one is the selected one among the tabs that came, when every
// one of them is the group's.
std::optional<BrowserNavigationTarget> addedToGroup(const QList<BrowserNavigationTarget>& before,
                                                    const QList<BrowserNavigationTarget>& after, const QString& groupToken);

} // namespace BrowserNewTab
