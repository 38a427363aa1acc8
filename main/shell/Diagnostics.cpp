/*
 * Writes a plain-text report on the program's state for support. report() gathers fixed lines
 * about versions, permission, shortcuts and layout, then adds blocks made by the helpers: windows
 * per browser, counters and the latest log events. The helpers return finished text or lists of
 * lines, which are joined only at the end. Windows and tabs appear as counts and bundle IDs rather
 * than titles, while event messages are copied as they were logged, so what is logged decides what
 * the report reveals.
 */
#include "shell/Diagnostics.h"

#include "shell/AppDelegate.h"

#include "browser/BrowserTabSupport.h"
#include "platform/accessibility/Accessibility.h"
#include "platform/application/LoginItem.h"
#include "platform/screens/DisplaySettings.h"
#include "platform/system/SystemVersion.h"
#include "windows/L10n.h"
#include "windows/Log.h"
#include "windows/RecencyStore.h"

#include <QDateTime>
#include <QMap>
#include <QSet>

#include <algorithm>

namespace Diagnostics {

namespace {
const QString programName = QStringLiteral("Pavrelle");
const QString shortVersion = QStringLiteral(PAVRELLE_VERSION);
// Builds are not numbered.
const QString unknownValue = QStringLiteral("?");
// The X11 desktop tells of no wish for reduced motion.
constexpr bool reduceMotion = false;

QString onOff(bool value) { return value ? QStringLiteral("on") : QStringLiteral("off"); }
QString number(qsizetype value) { return QString::number(value); }

// A missing service and an item the service cannot find both read "not found". The switch has no
// default label, so a compiler can warn when a new status is added.
QString loginItemStatus()
{
    if (!platform::LoginItem::isInstalled())
        return QStringLiteral("not found");
    switch (platform::LoginItem::shared().status()) {
    case platform::LoginItem::Status::notRegistered:
        return QStringLiteral("off");
    case platform::LoginItem::Status::enabled:
        return QStringLiteral("enabled");
    case platform::LoginItem::Status::requiresApproval:
        return QStringLiteral("requires approval");
    case platform::LoginItem::Status::notFound:
        break;
    }
    return QStringLiteral("not found");
}

// Disabled bindings are listed too, each with its state, as in "A (on), B (off)".
QString shortcutList(const HotkeyTap& tap)
{
    QStringList entries;
    for (const HotkeyTap::Binding& binding : tap.bindings())
        entries.append(binding.title() + QStringLiteral(" (") + onOff(binding.enabled) + u')');
    return entries.join(QStringLiteral(", "));
}

QString windowsLine(const SwitcherController::Rows& items)
{
    // A set, so that several windows of one process count as one app. Five windows from two
    // processes, one of them off-space, give "Windows: 5 in 2 apps (1 on other Spaces, not yet
    // read)".
    QSet<pid_t> processes;
    qsizetype offSpace = 0;
    for (const WindowItem& item : items) {
        processes.insert(item.pid);
        offSpace += item.isOffSpace ? 1 : 0;
    }
    return QStringLiteral("Windows: ") + number(items.size()) + QStringLiteral(" in ") + number(processes.size())
           + QStringLiteral(" apps (") + number(offSpace) + QStringLiteral(" on other Spaces, not yet read)");
}

QStringList browserLines(const SwitcherController& controller)
{
    // The map sorts by bundle ID, which keeps the lines in a stable order. It holds pointers into
    // the controller's items, so that list must stay unchanged until the lines are made. The
    // bundle ID is dereferenced only after supports() has accepted it.
    QMap<QString, QList<const WindowItem*>> groups;
    for (const WindowItem& item : controller.items())
        if (BrowserTabSupport::supports(item.bundleID))
            groups[*item.bundleID].append(&item);
    QStringList lines;
    for (auto group = groups.cbegin(); group != groups.cend(); ++group) {
        qsizetype strips = 0, tabs = 0, tabGroups = 0;
        for (const WindowItem* item : group.value()) {
            const auto snapshot = controller.navigationByWindow().constFind(item->id);
            // A window whose tabs were not read still counts as a window but not as a strip, so "3
            // windows, 2 strips read" means that one has no snapshot.
            if (snapshot == controller.navigationByWindow().cend())
                continue;
            ++strips;
            // Targets of the tab kind count as tabs; any other kind counts as a group.
            for (const BrowserNavigationTarget& target : snapshot->targets)
                (target.kind == BrowserNavigationTarget::Kind::tab ? tabs : tabGroups) += 1;
        }
        lines.append(QStringLiteral("  ") + group.key() + QStringLiteral(": ") + number(group.value().size())
                     + QStringLiteral(" windows, ") + number(strips) + QStringLiteral(" strips read, ") + number(tabs)
                     + QStringLiteral(" tabs, ") + number(tabGroups) + QStringLiteral(" groups, tab switching ")
                     + onOff(BrowserTabSupport::supports(group.key())));
    }
    return lines;
}

QStringList countersBlock()
{
    const QHash<QString, int> counts = Log::counts();
    // With nothing counted the whole block is left out, heading included, unlike the events block,
    // which then says "(none)".
    if (counts.isEmpty())
        return {};
    // A QHash has no fixed order, so the keys are sorted to make two reports easy to compare.
    QStringList keys = counts.keys();
    std::sort(keys.begin(), keys.end());
    // The empty first entry becomes a blank line before the heading once the lines are joined.
    QStringList lines{QString(), QStringLiteral("Counters:")};
    for (const QString& key : keys)
        lines.append(QStringLiteral("  ") + key + QStringLiteral(": ") + number(counts.value(key)));
    return lines;
}

QString eventLine(const Log::Event& event)
{
    // The event's date is in seconds and is scaled to milliseconds: 1.5 becomes 1500 and prints as
    // 1970-01-01T00:00:01.500Z. UTC keeps the reader's and the user's time zones out of it.
    const QString date = QDateTime::fromMSecsSinceEpoch(qint64(event.date * 1000.0), Qt::UTC)
                             .toString(Qt::ISODateWithMs);
    // Only errors are marked; other levels add nothing to the line.
    const QString error = event.level == Log::Level::error ? QStringLiteral(" ERROR") : QString();
    return QStringLiteral("  ") + date + QStringLiteral(" [") + Log::rawValue(event.category) + u']' + error + u' '
           + event.message;
}

QStringList eventsBlock()
{
    const QList<Log::Event> events = Log::recent();
    QStringList lines{QString(), QStringLiteral("Recent events (newest last):")};
    if (events.isEmpty())
        lines.append(QStringLiteral("  (none)"));
    // Shows just the last reportedEvents entries, oldest first. With a limit of 50, say, 120
    // events start at index 70, while 20 events would give -30, which is raised to 0 so that all
    // are shown.
    for (qsizetype i = std::max<qsizetype>(0, events.size() - reportedEvents); i < events.size(); ++i)
        lines.append(eventLine(events[i]));
    return lines;
}

} // namespace

// The question mark stands in the brackets where a build number would go, which keeps the line's
// form the same.
QString versionLine()
{
    return programName + u' ' + shortVersion + QStringLiteral(" (") + unknownValue + QStringLiteral(") ")
           + platform::SystemVersion::architecture() + QStringLiteral(", ") + platform::SystemVersion::systemName();
}

QString report(AppDelegate& delegate)
{
    const SwitcherController& controller = delegate.controller();
    const HotkeyTap& tap = delegate.hotkeyTap();
    const Localizer& localizer = L10n::shared();
    // Without display settings the default options are used, so the line about the screen reader
    // and transparency is still written.
    const platform::DisplayOptions display = platform::DisplaySettings::isInstalled()
                                                 ? platform::DisplaySettings::shared().options()
                                                 : platform::DisplayOptions{};

    // The permission is asked for with false here, where openAccessibilitySettings() passes true
    // to bring up the prompt: making a report should not ask the user for anything. The entries
    // are evaluated in the order written, which is also their order in the report.
    QStringList lines{
        versionLine(),
        QStringLiteral("Bundle ID: ") + Log::subsystem(),
        QStringLiteral("Language: ") + AppLanguages::rawValue(localizer.language()) + QStringLiteral(" (selection: ")
            + AppLanguages::rawValue(localizer.selection()) + u')',
        QStringLiteral("Accessibility trusted: ") + onOff(platform::Accessibility::shared().isTrusted(false))
            + QStringLiteral("; services: ") + onOff(delegate.servicesStarted()) + QStringLiteral("; tap failed: ")
            + onOff(delegate.tapFailed()),
        QStringLiteral("Key monitoring: ")
            + (tap.isRunning() ? QStringLiteral("running at ") + tap.locationName() : QStringLiteral("stopped"))
            + QStringLiteral("; Pavrelle enabled: ") + onOff(delegate.isEnabled()),
        QStringLiteral("Shortcuts: ") + shortcutList(tap) + QStringLiteral("; keep open: ") + onOff(tap.keepOpen()),
        QStringLiteral("Layout: tree (")
            + (controller.treeRecencyOrder() ? QStringLiteral("recency") : QStringLiteral("strip"))
            + QStringLiteral(" order); other-Space windows: ") + onOff(controller.showsOtherSpaceWindows()),
        windowsLine(controller.items()),
    };
    // Adds one line per supported browser directly below the windows line, indented as its
    // details; without such a browser nothing is added.
    lines += browserLines(controller);
    lines.append(QStringLiteral("Saved: ") + number(delegate.recencyStore().savedCount())
                 + QStringLiteral(" remembered windows, ") + number(controller.pinnedApps().size())
                 + QStringLiteral(" pinned apps"));
    lines.append(QStringLiteral("Login item: ") + loginItemStatus() + QStringLiteral("; updates: ")
                 + (delegate.updatesConfigured() ? QStringLiteral("configured") : QStringLiteral("not configured")));
    lines.append(QStringLiteral("VoiceOver: ") + onOff(display.screenReader) + QStringLiteral("; reduce motion: ")
                 + onOff(reduceMotion) + QStringLiteral("; reduce transparency: ") + onOff(display.reduceTransparency));
    lines += countersBlock();
    lines += eventsBlock();
    // Newlines go only between the lines, so the text ends without one.
    return lines.join(u'\n');
}

} // namespace Diagnostics
