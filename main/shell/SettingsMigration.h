#pragma once

#include "platform/settings/Settings.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

// One-time steps that keep the settings of earlier builds usable. They run before
// the application object exists and report nothing.
namespace SettingsMigration {

// Where earlier builds kept their settings.
inline const QString previousDomain = QStringLiteral("local.pavrelle.Pavrelle");
inline const QString doneKey = QStringLiteral("PavrelleSettingsCopiedFromLocalDomain");
inline const QString keepOpenKey = QStringLiteral("PavrelleKeepsSwitcherOpen");
inline const QString keepOpenCheckedKey = QStringLiteral("PavrelleKeepOpenDefaultChecked");

using PreviousReader = std::function<std::optional<QVariantMap>()>;
using SavedKeysReader = std::function<QStringList()>;

// Copies, once, this program's settings from the older domain into `into` without
// overwriting anything; returns how many keys were copied.
int run(platform::Settings& into, const std::optional<QString>& bundleID, const PreviousReader& previous);

// Every setting of the older domain; absent when it holds none or cannot be read.
std::optional<QVariantMap> previousSettings();

// Turns keep-open mode on, once, for a user who already has settings of their own;
// returns whether it did.
bool keepOpenForExistingUsers(platform::Settings& in, const SavedKeysReader& savedKeys);

// The keys the user has stored in the program's own settings (registered defaults not included).
QStringList savedPavrelleKeys();

} // namespace SettingsMigration
