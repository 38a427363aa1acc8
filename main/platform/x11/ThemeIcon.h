#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <optional>

namespace platform::x11 {

// The picture a desktop file's Icon names: a file when it is a path, else a name looked
// up in the user's icon theme, then in the hicolor theme's and the pixmaps folders of
// the data folders, also in the sizes the pixmaps folders keep apart. Main thread only
// (the toolkit renders it).
namespace ThemeIcon {

std::optional<QImage> load(const QString& icon, int side, const QStringList& dataFolders);
// The files of `folder` that hold the icon `name` at one size, named as the pixmaps folder
// names them: NAME_WIDTHxHEIGHT with an image file's extension ("mini.xterm_48x48.xpm").
QStringList sizedPixmaps(const QString& name, const QString& folder);

} // namespace ThemeIcon

} // namespace platform::x11
