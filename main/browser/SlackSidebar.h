#pragma once

#include "browser/SidebarSource.h"

#include <QSet>
#include <QString>

#include <cstdint>
#include <optional>

// Slack's places: its fixed views (unread messages, threads, drafts and sent, activity)
// and its channels, told apart by their titles.
namespace SlackSidebar {

const QSet<QString>& bundles();
const SidebarSource& source();

// The key code of Slack's Command-Shift shortcut for the fixed view a title names;
// absent for drafts and for every other title.
std::optional<uint16_t> fixedViewShortcut(const QString& title);
bool isDrafts(const QString& title);
// The name of the symbol image shown for a place.
QString symbol(const QString& title);
// The title without a trailing "(channel)" or "(private channel)" marker.
QString channelName(const QString& title);
// The place a Slack window title names ("general - Team - Slack" names "general").
std::optional<QString> placeName(const QString& windowTitle);

} // namespace SlackSidebar
