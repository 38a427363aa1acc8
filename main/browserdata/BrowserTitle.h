#pragma once

#include <QString>

#include <optional>

// Takes the decorations off Chromium tab labels and window titles: the browser name, the
// profile name after it and trailing state phrases ("Pinned", "Audio playing", "120 MB").
namespace BrowserTitle {

struct Parsed {
    QString title;
    bool pinned = false;      // a removed state phrase said the tab is pinned
    bool mediaActive = false; // a removed phrase said a camera, microphone or sharing is in use
};

// The page title and the flags of the state phrases removed from its end.
Parsed parse(const QString& text);
QString clean(const QString& text);
// The page part of a window title.
QString windowCore(const QString& windowTitle);
// The name the user gave a window, which the browser shows in place of the active tab's title.
std::optional<QString> givenWindowName(const QString& windowTitle, const std::optional<QString>& activeTabTitle);

} // namespace BrowserTitle
