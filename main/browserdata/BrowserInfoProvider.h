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
#include <vector>
#include <sys/types.h>

// Scans browser and sidebar windows and reports what it finds through callbacks
// on the main thread. A per-window result is delivered only while the request
// that produced it is still the window's latest one.
class BrowserInfoProvider {
public:
    struct HistoryEntry {
        QString title;
        QString url;
        // The site icon the browser's data or the site-icon cache holds for the page.
        std::optional<QImage> icon = std::nullopt;
        friend bool operator==(const HistoryEntry&, const HistoryEntry&) = default;
    };
    // A page's address found in a browser's history, with the profile folder whose
    // database held it.
    struct HistoryPage {
        QString url;
        std::optional<QString> profile;
        friend bool operator==(const HistoryPage&, const HistoryPage&) = default;
    };

    // What a bulk icon refresh found: tabs with an icon, tabs whose address was known but
    // not its icon, and tabs whose address was not found.
    struct IconRefreshCounts {
        int found = 0;
        int withoutImage = 0;
        int withoutAddress = 0;
        friend bool operator==(const IconRefreshCounts&, const IconRefreshCounts&) = default;
    };
    using IconRefreshCompletion = std::function<void(IconRefreshCounts)>;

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
    static constexpr int recentHistoryLimit = 15;
    // Whether icons missing from the browsers' data are fetched from the sites.
    static inline const QString autoFetchIconsKey = QStringLiteral("PavrelleAutoFetchIcons");
    // Icon bytes taken at most, and the largest side of an icon image.
    static constexpr qsizetype faviconByteLimit = 262144;
    static constexpr int faviconPixelSize = 128;
    // An icon that declares more pixels than this is never decoded.
    static constexpr qint64 faviconDecodePixelLimit = qint64(2048) * 2048;
    // Pages with exactly a title, also behind a "(3) " counter, latest first.
    static const QString exactTitleSQL;
    // Pages whose title matches a LIKE pattern with backslash escapes, latest first.
    static const QString titlePatternSQL;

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
    // The strip's targets, read with the standard readers; a target keeps the token of its
    // equal in `previous`, the others get fresh ones.
    static std::optional<QList<BrowserNavigationTarget>> stripTargets(const platform::Element& window,
                                                                      const QList<BrowserNavigationTarget>& previous = {});
    // The profile folders of a browser's data folder, "Default" first; the granted folder
    // alone when it is itself a profile.
    static QStringList profiles(const QString& folder);
    // The browser's most recently visited web pages over all its profiles, newest first,
    // each address once.
    static QList<HistoryEntry> recentHistory(const QString& folder);
    // The latest address of a page with this title, from the first profile that has one.
    static std::optional<QString> historyURL(const QString& title, const QString& folder);
    // The latest page that the query finds, when every page it finds is on one host.
    static std::optional<HistoryPage> sameSitePage(const QString& sql, const QString& argument,
                                                   const QStringList& profiles, const QString& folder);
    // The page with this title, else with this title's numbers changed, when on one host.
    static std::optional<HistoryPage> unambiguousHistoryPage(const QString& title, const QStringList& profiles,
                                                             const QString& folder);
    // The icon that a browser stored for the page, else for another page of its origin,
    // from the given profile, else the given profiles, else all of the browser's.
    static std::optional<QImage> lookup(const QString& address, const QString& folder,
                                        const std::optional<QString>& profile = std::nullopt,
                                        const std::optional<QStringList>& profiles = std::nullopt);
    // Icon bytes as a small image; absent for too many bytes, a type that is not an icon's,
    // or a picture that declares itself too large to decode.
    static std::optional<QImage> faviconImage(const QByteArray& bytes);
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
    // Looks for the icon of every tab of the listed browser windows at once, in the
    // browsers' data and the site-icon cache, and from the sites themselves when the
    // network is allowed; the counts come on the main thread.
    virtual void refreshOpenTabIcons(const std::vector<WindowItem>& items, bool allowNetwork,
                                     IconRefreshCompletion completion) = 0;

    std::function<void(uint32_t window, std::optional<QImage> icon)> onUpdate;
    std::function<void(uint32_t window, pid_t pid, QString token, std::optional<QImage> icon)> onTargetIcon;
    std::function<void(uint32_t window, QList<BrowserTab> tabs)> onTabs;
    std::function<void(uint32_t window, std::optional<BrowserNavigationSnapshot> snapshot)> onNavigation;
    std::function<void(pid_t pid, QList<HistoryEntry> entries)> onHistory;
    // A browser process runs with its accessibility tree off, so its windows show no tabs.
    std::function<void(pid_t pid, QString appName)> onAccessibilityOff;

protected:
    // The web address of the page a browser window shows, found near the top of its tree.
    static std::optional<QString> tabURL(const platform::Element& window);
};
