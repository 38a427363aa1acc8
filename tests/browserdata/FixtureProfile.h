#pragma once

#include <QDir>
#include <QFile>
#include <QString>

#include <sqlite3.h>

// The databases a real Chromium wrote, copied into a test's own browser data folder,
// so that the shared fixture itself is never touched.
namespace FixtureProfile {

inline const QString folder = QStringLiteral(PAVRELLE_FIXTURES "/chromium-156-linux-profile/Default");

// Copies the fixture's History and Favicons into `profile` (made when missing); gives the profile.
inline QString copyInto(const QString& profile)
{
    QDir().mkpath(profile);
    for (const char* name : {"History", "Favicons"}) {
        QFile::copy(folder + '/' + name, profile + '/' + name);
        QFile::setPermissions(profile + '/' + name, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    return profile;
}

// Runs SQL on a database of the test's own, as the browser would write it.
inline int execute(const QString& path, const QString& sql)
{
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    const int result = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return result;
}

} // namespace FixtureProfile
