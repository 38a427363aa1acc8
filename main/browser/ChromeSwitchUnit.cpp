/*
 * Converts switch units to and from text and tests bundle identifiers against a fixed set of
 * browsers. Parsing runs the writing function over the unit list, so the two directions cannot
 * disagree.
 */
#include "browser/ChromeSwitchUnit.h"

QString ChromeSwitchUnits::rawValue(ChromeSwitchUnit unit)
{
    switch (unit) {
    case ChromeSwitchUnit::windows:
        return QStringLiteral("windows");
    case ChromeSwitchUnit::tabs:
        return QStringLiteral("tabs");
    case ChromeSwitchUnit::groups:
        return QStringLiteral("groups");
    }
    return {};
}

// The comparison is exact: "tabs" gives the tabs unit, "Tabs" gives nothing. A new unit needs an
// entry in `allCases` as well as a case in `rawValue`, or it is never found here.
std::optional<ChromeSwitchUnit> ChromeSwitchUnits::fromRawValue(const QString& raw)
{
    for (const ChromeSwitchUnit unit : allCases)
        if (rawValue(unit) == raw)
            return unit;
    return std::nullopt;
}

const QSet<QString>& ChromeSwitchUnits::tabBrowsers()
{
    static const QSet<QString> set{"com.google.Chrome",          "com.google.Chrome.beta",
                                   "com.google.Chrome.dev",      "com.google.Chrome.canary",
                                   "org.chromium.Chromium",      "com.microsoft.edgemac",
                                   "com.microsoft.edgemac.Beta", "com.microsoft.edgemac.Dev",
                                   "com.microsoft.edgemac.Canary", "com.brave.Browser",
                                   "com.brave.Browser.beta",     "com.brave.Browser.nightly"};
    return set;
}

bool ChromeSwitchUnits::supports(const std::optional<QString>& bundleID)
{
    return bundleID && tabBrowsers().contains(*bundleID);
}
