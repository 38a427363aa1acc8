#pragma once

#include "desktop/support/ChildProcess.h"
#include "desktop/support/VirtualDesktop.h"

#include "platform/x11/ClientInfo.h"

#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

// Debian's Chromium started on a virtual desktop for one test: a private profile, no first-run
// pages, and local pages only (files in a scratch folder, no network). The desktop's session
// bus and accessibility switch must be on first, so that it publishes its tree.
class ChromiumBrowser {
public:
    struct Group {
        QString name;
        // Indexes into `Options::pages`.
        QList<int> tabs;
        bool collapsed = false;
    };
    struct Options {
        // The titles of the pages opened as tabs of one window, in order.
        QStringList pages;
        // Whether it builds the accessibility tree of its interface (--force-renderer-accessibility).
        bool accessibility = true;
        // Tabs pinned (Chromium moves them to the front) and tab groups, indexes into `pages`;
        // arranged by an extension of the test's own once the tabs are there.
        QList<int> pinned;
        QList<Group> groups;
        // The pages of a second window, opened after the arrangement: once it shows, the
        // first window is arranged.
        QStringList secondWindow;
        // The profile folder (--user-data-dir); a scratch folder of its own when empty.
        QString userDataDir;
        // An application window (--app=) instead of a browser window: the one page of `pages`,
        // whose body is this HTML, in a window titled by the page alone.
        QString appBody;
        // The class of its windows (--class=), as an application built on Chromium names itself.
        QString windowClass;
    };

    // Null when Chromium could not be started or showed no window in time.
    // Chromium takes long to start on a busy machine (a profile, a GPU process, renderers).
    static constexpr double kStartWait = 90.0;

    static std::unique_ptr<ChromiumBrowser> start(VirtualDesktop& desktop, const Options& options);

    pid_t pid() const { return process_->pid(); }
    // Its browser window as the window manager first saw it (titled after the first page).
    const platform::x11::ClientInfo& window() const { return window_; }
    // The second window of `Options::secondWindow`; absent when none was asked for.
    const std::optional<platform::x11::ClientInfo>& secondWindow() const { return secondWindow_; }
    // The address of a local page with this title (written when first asked for), whose body
    // is `body`, or a heading of the title when it is empty.
    QString pageAddress(const QString& title, const QString& body = {});
    ChildProcess& process() { return *process_; }

private:
    ChromiumBrowser() = default;
    // The folder of an extension that pins, groups and opens the second window; empty when
    // there is nothing to arrange or it could not be written.
    QString writeArrangement(const Options& options);

    QTemporaryDir folder_;
    std::unique_ptr<ChildProcess> process_;
    platform::x11::ClientInfo window_;
    std::optional<platform::x11::ClientInfo> secondWindow_;
};
