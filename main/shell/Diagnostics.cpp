#include "shell/Diagnostics.h"

#include <QSysInfo>

namespace Diagnostics {

namespace {
const QString programName = QStringLiteral("Pavrelle");
const QString shortVersion = QStringLiteral(PAVRELLE_VERSION);
// Builds are not numbered yet.
const QString unknownValue = QStringLiteral("?");
} // namespace

QString versionLine()
{
    return programName + u' ' + shortVersion + QStringLiteral(" (") + unknownValue + QStringLiteral(") ")
           + QSysInfo::currentCpuArchitecture() + QStringLiteral(", ") + QSysInfo::prettyProductName();
}

} // namespace Diagnostics
