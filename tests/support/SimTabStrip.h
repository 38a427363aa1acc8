#pragma once

#include "platform/sim/SimDesktop.h"

#include <QList>
#include <QString>

#include <optional>

// A browser window's tab strip on the simulated desktop, built as Chromium shows it: the
// window holds a toolbar and a group with the strip, a tab group of group headers and
// tabs. A collapsed group's tabs are left out of the strip until the group is expanded;
// pressing a tab selects it, and the browser tells its observers as it would.
class SimTabStrip {
public:
    struct Tab {
        Tab(QString title, bool pinned = false, std::optional<QString> url = std::nullopt)
            : title(std::move(title)), pinned(pinned), url(std::move(url))
        {
        }
        QString title;
        bool pinned;
        std::optional<QString> url;
    };

    // Opens the window on the desktop, with the browser's title for its active tab.
    SimTabStrip(platform::sim::SimDesktop& desktop, pid_t pid, uint32_t window);

    platform::Element addTab(const Tab& tab);
    // A group header and its tabs; an empty name makes an unnamed group.
    platform::Element addGroup(const QString& name, const QList<Tab>& tabs, bool collapsed = false);
    // The browser selects the tab, as a click on it would.
    void select(const platform::Element& tab);
    // The tab goes away; when it was selected, the tab before it is selected.
    void close(const platform::Element& tab);

    platform::Element window() const { return window_; }
    uint32_t windowNumber() const { return number_; }
    platform::Element strip() const { return strip_; }
    QList<platform::Element> tabs() const;
    // The group header's tab elements, also while they are hidden.
    QList<platform::Element> tabsOf(const platform::Element& header) const;
    std::optional<platform::Element> selectedTab() const { return selected_; }
    bool isExpanded(const platform::Element& header) const;

    static QString windowTitle(const QString& tabTitle);

private:
    struct Item {
        platform::Element element;
        QString title;
        bool isHeader = false;
        QString groupName;
        bool collapsed = false;
        QList<platform::Element> members;
    };

    platform::Element makeTab(const Tab& tab);
    void setCollapsed(Item& header, bool collapsed);
    QString headerLabel(const Item& header) const;
    void layOut();
    Item* itemOf(const platform::Element& element);

    platform::sim::SimDesktop& desktop_;
    pid_t pid_;
    uint32_t number_;
    platform::Element window_;
    platform::Element strip_;
    QList<Item> items_; // headers and ungrouped tabs in strip order
    QList<Item> tabs_;  // every tab, grouped or not
    std::optional<platform::Element> selected_;
};
