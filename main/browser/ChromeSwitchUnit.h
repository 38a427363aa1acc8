#pragma once

#include <QSet>
#include <QString>

#include <array>
#include <optional>

// What one switcher row stands for inside a browser or sidebar window.
enum class ChromeSwitchUnit {
    windows, // one row per window
    tabs,    // one row per tab; groups only where none of their tabs is listed
    groups,  // one row per tab group, plus the tabs outside any group
};

namespace ChromeSwitchUnits {

constexpr std::array<ChromeSwitchUnit, 3> allCases{ChromeSwitchUnit::windows, ChromeSwitchUnit::tabs,
                                                   ChromeSwitchUnit::groups};

QString rawValue(ChromeSwitchUnit unit);
std::optional<ChromeSwitchUnit> fromRawValue(const QString& raw);

// The Chromium-family browsers whose tab strips the switcher drives.
const QSet<QString>& tabBrowsers();
bool supports(const std::optional<QString>& bundleID);

} // namespace ChromeSwitchUnits
