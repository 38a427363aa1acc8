#pragma once

#include "windows/BrowserNavigationTarget.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <sys/types.h>
#include <vector>

// One entry of any switcher list: a window, a whole application, a browser tab,
// tab group or place inside a window, or the History entry. Entries have no
// equality; they are matched by `switchID()`.
struct WindowItem {
    uint32_t id = 0;           // window number; for tab, group and place rows the window they lie in
    pid_t pid = 0;             // 0 for the History entry
    QString title;
    QString appName;
    std::optional<QString> bundleID;
    platform::Element element; // the window's; the application's for an application entry
    bool isFake = false;       // a placeholder that stands for no real window
    std::optional<BrowserNavigationTarget> browserTarget;
    std::vector<WindowItem> peekMembers;
    bool representsApp = false;
    bool isOffSpace = false;
    int treeIndent = 0;
    bool isHistory = false;

    // The entry's identity across list updates.
    QString switchID() const;
    // What the identities of the rows of the entry's window and of the targets in it start
    // with, before the target's token.
    QString windowIDPrefix() const;
    // The entry to raise when this one is chosen.
    WindowItem activationItem() const;
};
