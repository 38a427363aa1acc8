/*
 * Translates Linux desktop-file ids into the bundle identifiers that the same applications have on
 * macOS, by one lookup in a fixed table. Ids outside the table pass through unchanged, so the
 * result is empty only for an empty id. ApplicationDirectory uses it both to identify running
 * processes and to search the installed desktop files, which is why the two can be compared.
 */
#include "platform/x11/ApplicationIdentity.h"

#include <QHash>

namespace platform::x11::ApplicationIdentity {

namespace {

// Linux ids (distribution packages and Flatpak) of the browsers and of the applications
// whose sidebars hold places.
const QHash<QString, QString>& knownIds()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. Keys must be written in lower case, because the lookup lowers the id first and a key
    // with a capital would not be found. Values keep their exact capitals, since they are handed
    // out as they stand. Release channels such as beta have their own rows because only whole ids
    // match, not beginnings.
    static const QHash<QString, QString> table{
        {QStringLiteral("google-chrome"), QStringLiteral("com.google.Chrome")},
        {QStringLiteral("google-chrome-stable"), QStringLiteral("com.google.Chrome")},
        {QStringLiteral("com.google.chrome"), QStringLiteral("com.google.Chrome")},
        {QStringLiteral("google-chrome-beta"), QStringLiteral("com.google.Chrome.beta")},
        {QStringLiteral("google-chrome-unstable"), QStringLiteral("com.google.Chrome.dev")},
        {QStringLiteral("google-chrome-canary"), QStringLiteral("com.google.Chrome.canary")},
        {QStringLiteral("chromium"), QStringLiteral("org.chromium.Chromium")},
        {QStringLiteral("chromium-browser"), QStringLiteral("org.chromium.Chromium")},
        {QStringLiteral("org.chromium.chromium"), QStringLiteral("org.chromium.Chromium")},
        {QStringLiteral("microsoft-edge"), QStringLiteral("com.microsoft.edgemac")},
        {QStringLiteral("microsoft-edge-stable"), QStringLiteral("com.microsoft.edgemac")},
        {QStringLiteral("com.microsoft.edge"), QStringLiteral("com.microsoft.edgemac")},
        {QStringLiteral("microsoft-edge-beta"), QStringLiteral("com.microsoft.edgemac.Beta")},
        {QStringLiteral("microsoft-edge-dev"), QStringLiteral("com.microsoft.edgemac.Dev")},
        {QStringLiteral("microsoft-edge-canary"), QStringLiteral("com.microsoft.edgemac.Canary")},
        {QStringLiteral("brave-browser"), QStringLiteral("com.brave.Browser")},
        {QStringLiteral("com.brave.browser"), QStringLiteral("com.brave.Browser")},
        {QStringLiteral("brave-browser-beta"), QStringLiteral("com.brave.Browser.beta")},
        {QStringLiteral("brave-browser-nightly"), QStringLiteral("com.brave.Browser.nightly")},
        {QStringLiteral("vivaldi-stable"), QStringLiteral("com.vivaldi.Vivaldi")},
        {QStringLiteral("vivaldi"), QStringLiteral("com.vivaldi.Vivaldi")},
        {QStringLiteral("com.vivaldi.vivaldi"), QStringLiteral("com.vivaldi.Vivaldi")},
        {QStringLiteral("opera"), QStringLiteral("com.operasoftware.Opera")},
        {QStringLiteral("com.opera.opera"), QStringLiteral("com.operasoftware.Opera")},
        {QStringLiteral("slack"), QStringLiteral("com.tinyspeck.slackmacgap")},
        {QStringLiteral("com.slack.slack"), QStringLiteral("com.tinyspeck.slackmacgap")},
        // Claude's Linux builds repackage its Windows application: "claude-desktop" with
        // the window class "Claude".
        {QStringLiteral("claude-desktop"), QStringLiteral("com.anthropic.claudefordesktop")},
        {QStringLiteral("claude"), QStringLiteral("com.anthropic.claudefordesktop")},
        // Figma for Linux: its package and snap "figma-linux", its Flatpak, and the
        // repackaged Windows client "figma-desktop".
        {QStringLiteral("figma-linux"), QStringLiteral("com.figma.Desktop")},
        {QStringLiteral("io.github.figma_linux.figma_linux"), QStringLiteral("com.figma.Desktop")},
        {QStringLiteral("figma-desktop"), QStringLiteral("com.figma.Desktop")},
    };
    return table;
}

} // namespace

QString bundleIdentifier(const QString& desktopId)
{
    // The lowered id serves only for the search; the default is the id as given. So
    // "Google-chrome" becomes "com.google.Chrome", while "org.gnome.Terminal" has no row and keeps
    // its capitals. Translating a result again changes nothing: "com.google.Chrome" finds the row
    // "com.google.chrome" and yields itself, and "com.figma.Desktop" has no row.
    return knownIds().value(desktopId.toLower(), desktopId);
}

} // namespace platform::x11::ApplicationIdentity
