#pragma once

#include "platform/accessibility/Element.h"
#include "platform/dispatch/Dispatcher.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <sys/types.h>

// Opens places without pressing what a scan found: a page of a browser's history or a
// remembered Slack channel by handing its address to the application, and Slack's fixed
// views by their keyboard shortcut or, for drafts, by pressing the Drafts row of the
// sidebar. The Slack steps run on the opener's own queue once Slack is in front, and
// give up as soon as `isCurrent` tells that a newer switch began.
namespace SyntheticOpener {

using IsCurrent = std::function<bool()>;

inline const QString queueLabel = QStringLiteral("Pavrelle.synthetic-open");
// Waiting for the application to come to the front: this many looks, this far apart.
constexpr int frontmostChecks = 20;
constexpr platform::Seconds frontmostCheckInterval = 0.05;
// Looking for the Drafts row: this many scans, this far apart.
constexpr int draftsAttempts = 8;
constexpr platform::Seconds draftsAttemptInterval = 0.15;
// Slack's view shortcuts on Linux hold Control and Shift.
constexpr uint64_t viewShortcutFlags = 0x40000 | 0x20000;
inline const QString openFailedPrefix = QStringLiteral("history open failed: ");
inline const QString shortcutNotPosted = QStringLiteral("Slack view shortcut not posted: another window is active");
inline const QString draftsNotFound = QStringLiteral("Slack drafts row not found");

// Opens the address in the application of the process: a web address in a browser, or
// in the application that takes web addresses, and a Slack channel link in Slack. Any
// other address, or one the application does not take, beeps.
void openURL(const QString& address, pid_t pid);
// Types the view's shortcut (a mac virtual key code) into Slack once it is in front.
void openSlackView(uint16_t keyCode, pid_t pid, IsCurrent isCurrent);
// Presses the Drafts row of the window's sidebar, showing the Home tab first when the
// row is not there.
void openSlackDrafts(const platform::Element& window, pid_t pid, IsCurrent isCurrent);

} // namespace SyntheticOpener
