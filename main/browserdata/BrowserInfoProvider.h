#pragma once

#include "browserdata/SupportedBrowsers.h"
#include "platform/accessibility/Accessibility.h"
#include "platform/dispatch/Dispatcher.h"
#include "windows/BrowserNavigationSnapshot.h"
#include "windows/BrowserTab.h"
#include "windows/WindowItem.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <sys/types.h>

// Scans browser and sidebar windows and reports what it finds through callbacks
// on the main thread. A per-window result is delivered only while the request
// that produced it is still the window's latest one.
class BrowserInfoProvider {
public:
    struct HistoryEntry {
        QString title;
        QString url;
        friend bool operator==(const HistoryEntry&, const HistoryEntry&) = default;
    };

    // A tab strip's tabs for tile footers, its named groups, and one target per group
    // header and tab, all in strip order; a group's target comes before its tabs'.
    struct Strip {
        QList<BrowserTab> tabs;
        QStringList groups;
        QList<BrowserNavigationTarget> targets;
    };
    using ChildrenReader = std::function<QList<platform::Element>(const platform::Element&)>;
    using StringReader = std::function<std::optional<QString>(const platform::Element&, const QString& attribute)>;
    using ValueReader = std::function<std::optional<platform::AXValue>(const platform::Element&, const QString& attribute)>;

    static constexpr platform::Seconds defaultRefreshDelay = 0.25;

    virtual ~BrowserInfoProvider() = default;

    // Whether the provider scans windows of this browser.
    static bool supports(const std::optional<QString>& bundleID) { return SupportedBrowsers::supports(bundleID); }

    // Finds the tab strip below a browser window and reads it whole, or gives nothing: no
    // strip, or a scan past its time limit. A target keeps the token of the previous
    // target of the same kind whose element is equal, so that it names the same tab or
    // group across scans. The readers default to the window's accessibility.
    static std::optional<Strip> scanStrip(const platform::Element& window,
                                          const QList<BrowserNavigationTarget>& previous = {},
                                          const ChildrenReader& children = standardChildren,
                                          const StringReader& string = standardString,
                                          const ValueReader& value = standardValue);
    // The strip's targets, read with the standard readers and fresh tokens.
    static std::optional<QList<BrowserNavigationTarget>> stripTargets(const platform::Element& window);
    static QList<platform::Element> standardChildren(const platform::Element& element);
    static std::optional<QString> standardString(const platform::Element& element, const QString& attribute);
    static std::optional<platform::AXValue> standardValue(const platform::Element& element, const QString& attribute);

    // Scans the row's window after the delay; placeholders and rows of
    // applications it cannot scan are ignored.
    virtual void refresh(const WindowItem& row, platform::Seconds delay = defaultRefreshDelay) = 0;
    // Drops everything known and pending about the window.
    virtual void forget(uint32_t window) = 0;
    // Makes the next refresh resolve site icons anew.
    virtual void invalidateCache() = 0;

    std::function<void(uint32_t window, std::optional<QImage> icon)> onUpdate;
    std::function<void(uint32_t window, pid_t pid, QString token, std::optional<QImage> icon)> onTargetIcon;
    std::function<void(uint32_t window, QList<BrowserTab> tabs)> onTabs;
    std::function<void(uint32_t window, std::optional<BrowserNavigationSnapshot> snapshot)> onNavigation;
    std::function<void(pid_t pid, QList<HistoryEntry> entries)> onHistory;

protected:
    // The web address of the page a browser window shows, found near the top of its tree.
    static std::optional<QString> tabURL(const platform::Element& window);
};
