#include "platform/x11/ThemeIcon.h"

#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QPixmap>

namespace platform::x11::ThemeIcon {

namespace {

const QString kHicolorFolder = QStringLiteral("/icons/hicolor");
const QString kPixmapsFolder = QStringLiteral("/pixmaps");
const QString kApplicationsSubfolder = QStringLiteral("/apps/");
const QStringList kExtensions{QStringLiteral(".png"), QStringLiteral(".svg"), QStringLiteral(".xpm")};

std::optional<QImage> render(const QIcon& icon, int side)
{
    if (icon.isNull())
        return std::nullopt;
    const QImage image = icon.pixmap(QSize(side, side)).toImage();
    if (image.isNull())
        return std::nullopt;
    return image;
}

void addFiles(QIcon& icon, const QString& stem)
{
    for (const QString& extension : kExtensions) {
        if (QFileInfo(stem + extension).isFile())
            icon.addFile(stem + extension);
    }
}

// Every size the hicolor folders and the pixmaps folders hold of the name; the toolkit
// then picks the one closest to the size asked for.
QIcon fromFolders(const QString& name, const QStringList& dataFolders)
{
    QIcon icon;
    for (const QString& data : dataFolders) {
        const QDir hicolor(data + kHicolorFolder);
        for (const QString& size : hicolor.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            addFiles(icon, hicolor.path() + u'/' + size + kApplicationsSubfolder + name);
        addFiles(icon, data + kPixmapsFolder + u'/' + name);
    }
    return icon;
}

} // namespace

std::optional<QImage> load(const QString& icon, int side, const QStringList& dataFolders)
{
    if (icon.isEmpty())
        return std::nullopt;
    if (QDir::isAbsolutePath(icon))
        return QFileInfo(icon).isFile() ? render(QIcon(icon), side) : std::nullopt;
    // A name is never a path into another folder.
    if (icon.contains(u'/'))
        return std::nullopt;
    if (auto themed = render(QIcon::fromTheme(icon), side))
        return themed;
    return render(fromFolders(icon, dataFolders), side);
}

} // namespace platform::x11::ThemeIcon
