#pragma once

#include <QString>
#include <QStringList>

// Browser window titles are page title, browser name and profile name joined by " - ".
namespace TitleSegments {

inline const QString separator = QStringLiteral(" - ");

// Whether a whole segment is one of the Chromium-family browser names.
bool isBrowserName(const QString& segment);

// The segments without the browser name and the profile name after it. Only the
// rightmost browser name counts, and it is dropped only when it is not the first segment
// and at most one segment follows it; otherwise the segments come back unchanged.
QStringList withoutBrowserName(const QStringList& segments);

} // namespace TitleSegments
