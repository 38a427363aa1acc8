#pragma once

#include "windows/WindowItem.h"

#include <QHash>
#include <QImage>
#include <QList>

#include <functional>
#include <optional>
#include <sys/types.h>

// Square images for applications, browser windows, tab groups and the History
// tile, each rendered once at 256 × 256 pixels and shown at 128 × 128 points.
class IconCache {
public:
    // The icon of a running application; absent when there is none.
    using ApplicationIcons = std::function<std::optional<QImage>(pid_t)>;

    static constexpr int pixels = 256;
    static constexpr double points = 128;
    static constexpr int groupInitialLimit = 128;

    explicit IconCache(ApplicationIcons applicationIcons = workspaceIcons());

    // The icons the installed workspace gives its running applications.
    static ApplicationIcons workspaceIcons();

    QImage icon(pid_t pid);
    // Renders the icons of processes not cached yet; a process whose bundle
    // identifier changed (its number was reused) is rendered anew.
    void prefetch(const QList<WindowItem>& items);
    void remove(pid_t pid);
    std::optional<QImage> windowIcon(uint32_t window) const;
    std::optional<QImage> windowFavicon(uint32_t window) const;
    // With an image, stores the composed window tile (true); without, drops the
    // window's entry and tells whether there was one.
    bool setFavicon(const std::optional<QImage>& favicon, uint32_t window, pid_t pid);
    // A site icon on a white card with its application's badge (not cached here).
    QImage faviconIcon(const QImage& favicon, pid_t pid);
    QImage historyIcon();
    // The tile showing one character (a grapheme cluster).
    QImage groupInitial(const QString& character);

    int groupInitialCount() const { return int(groupInitials_.size()); }

private:
    // The source image's size and a hash of its pixels; empty for the generic icon.
    using SourceKey = std::optional<std::pair<QSize, size_t>>;
    struct ApplicationEntry {
        std::optional<QString> bundleID;
        QImage image;
        // What the image was rendered from: equal sources give equal images.
        SourceKey source;
    };
    struct WindowEntry {
        pid_t pid = 0;
        QImage image;
        QImage favicon;
    };

    // Processes of one application, and applications without an icon of their own, show the
    // same image: it is rendered once and shared.
    ApplicationEntry renderApplicationIcon(pid_t pid, const std::optional<QString>& bundleID) const;

    ApplicationIcons applicationIcons_;
    QHash<pid_t, ApplicationEntry> cache_;
    QHash<uint32_t, WindowEntry> windowIcons_;
    QHash<QString, QImage> groupInitials_;
    std::optional<QImage> history_;
};
