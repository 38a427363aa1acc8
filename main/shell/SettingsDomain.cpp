/*
 * Joins the shared configuration folder, the program's subfolder and a domain into a path;
 * "local.pavrelle.Pavrelle" ends as Pavrelle/local.pavrelle.Pavrelle.json.
 */
#include "shell/SettingsDomain.h"

#include "platform/folders/Folders.h"

namespace SettingsDomain {

namespace {
const QString settingsFolder = QStringLiteral("Pavrelle");
const QString settingsFileSuffix = QStringLiteral(".json");
} // namespace

QString filePath(const QString& domain)
{
    return platform::Folders::shared().configuration + u'/' + settingsFolder + u'/' + domain + settingsFileSuffix;
}

} // namespace SettingsDomain
