#pragma once

#include "windows/BrowserTab.h"

#include <QImage>
#include <QList>
#include <QString>

#include <optional>

// Everything one tile of the switcher grid or one row of its list shows. Items
// have no identity of their own: they are addressed by their index. Every field
// starts as "nothing to show"; builders set each one by name.
struct DisplayItem {
    QImage icon;                                // the tile's icon in the grid
    QString label;                              // text under a tile, text of a row
    QString detailTitle;                        // footer title when the label does not fit its tile
    QString detailSubtitle;                     // first part of the footer's detail line
    QList<BrowserTab> tabs;                     // tabs listed in the footer's tab grid
    bool isDisabled = false;                    // shown, but cannot be chosen
    std::optional<QString> groupLabel;          // text of the group pill
    bool fullLabel = false;                     // plain grid: show the whole label
    QString contents;                           // footer's scrollable text
    bool canDrill = false;                      // can be opened one level deeper
    std::optional<QString> appLabel;            // application name above the title
    std::optional<QString> blockApp;            // block key
    std::optional<QString> blockGroup;          // group key inside a block
    QString blockAppTitle;                      // title of a block
    QString blockGroupTitle;                    // title of a group band
    QList<std::optional<QImage>> tabPreviews;   // site icons under the tile icon; absent = placeholder
    int tabPreviewOverflow = 0;                 // number in the extra "+N" chip
    bool duplicateTab = false;                  // another open tab has the same address
    bool mediaActive = false;                   // microphone, camera or screen sharing in use
    int indent = 0;                             // list row indentation level
    int listRole = 0;                           // 0 ordinary, 1 opens a section, 2 emphasised
    QString listTrailing;                       // right-aligned secondary text of a row
    bool pinnedApp = false;                     // the application is pinned
    std::optional<QImage> listFavicon;          // 16-point icon of a row
    std::optional<QString> listSymbol;          // symbol drawn as the row icon instead of the favicon
    bool labelOnlyWhenSelected = false;         // texts only while selected
    QString spokenName;                         // name for the screen reader; empty = label

    // A text that shows something: present and not only white space.
    static bool hasVisibleText(const std::optional<QString>& text)
    {
        return text && !text->trimmed().isEmpty();
    }
};
