#pragma once

#include <QString>

// A settings domain is one settings file of its own, named after a reverse-domain
// name, in the program's configuration folder.
namespace SettingsDomain {

// The file that holds the domain's settings.
QString filePath(const QString& domain);

} // namespace SettingsDomain
