#pragma once

#include "windows/BrowserNavigationTarget.h"

#include <QList>

#include <sys/types.h>

// The navigation targets of one window, in the order of its tab strip or sidebar.
struct BrowserNavigationSnapshot {
    pid_t pid = 0;
    QString windowTitle;
    QList<BrowserNavigationTarget> targets;

    friend bool operator==(const BrowserNavigationSnapshot&, const BrowserNavigationSnapshot&) = default;
};
