#include "shell/AppDelegate.h"

#include "switcher/HotkeyTap.h"

namespace {
const QString bindingsKey = QStringLiteral("PavrelleSwitcherBindings");
const QString olderShortcutKey = QStringLiteral("PavrelleSwitcherShortcut");
} // namespace

const std::array<QString, 18> AppDelegate::retiredSettings{
    QStringLiteral("PavrelleChromeSwitchUnit"),
    QStringLiteral("PavrelleCollapseApps"),
    QStringLiteral("PavrelleCollapseChromeGroups"),
    QStringLiteral("PavrelleCollapseChromeWindows"),
    QStringLiteral("PavrelleFooterMode"),
    QStringLiteral("PavrelleGroupDwellDelay"),
    QStringLiteral("PavrelleGroupInitialIcon"),
    QStringLiteral("PavrelleOnboarded"),
    QStringLiteral("PavrellePlaceRecents"),
    QStringLiteral("PavrellePlacesLayout"),
    QStringLiteral("PavrelleSeparateCandidateBlocks"),
    QStringLiteral("PavrelleSetupSeenV2"),
    QStringLiteral("PavrelleShowAppNames"),
    QStringLiteral("PavrelleShowGroupNames"),
    QStringLiteral("PavrelleShowTabNames"),
    QStringLiteral("PavrelleShowTabs"),
    QStringLiteral("PavrelleShowWindowNames"),
    QStringLiteral("PavrelleShowsSafariTabs"),
};

void AppDelegate::removeRetiredSettings(platform::Settings& settings)
{
    for (const QString& key : retiredSettings)
        settings.remove(key);
    // The key taps fall back to the older shortcut while the bindings cannot be read,
    // so it goes only once they can: a damaged list never silently changes the shortcut.
    const auto bindings = settings.bytesValue(bindingsKey);
    if (bindings && HotkeyTap::Binding::decode(*bindings))
        settings.remove(olderShortcutKey);
}
