#pragma once

#include <QString>

// One tab of a browser window's tab strip, as tile footers show it.
struct BrowserTab {
    QString title;
    bool pinned = false;
    bool active = false;

    friend bool operator==(const BrowserTab&, const BrowserTab&) = default;
};
