/*
 * Turns an icon string into an image of a requested side, trying sources in order. An absolute
 * path stands for that file alone; a plain name goes to the toolkit's icon theme first and then to
 * files gathered from the data folders. Each source becomes a QIcon passed through one rendering
 * helper, whose absent result is what moves a name on to the next source.
 */
#include "platform/x11/ThemeIcon.h"

#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QPixmap>

#include <algorithm>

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
    // QIcon does not enlarge a pixmap, so the image may come out smaller than `side`.
    const QImage image = icon.pixmap(QSize(side, side)).toImage();
    if (image.isNull())
        return std::nullopt;
    return image;
}

void addFiles(QIcon& icon, const QString& stem)
{
    // The extension is appended, not swapped in, so a name with dots such as "mini.xterm" stays
    // whole.
    for (const QString& extension : kExtensions) {
        if (QFileInfo(stem + extension).isFile())
            icon.addFile(stem + extension);
    }
}

// Whether `text` is one or more decimal digits.
bool isNumber(QStringView text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Whether `file` is `name`, "_", a size as WIDTHxHEIGHT and one of the extensions.
bool isSizedPixmap(const QString& file, const QString& name)
{
    const QString prefix = name + u'_';
    if (!file.startsWith(prefix))
        return false;
    for (const QString& extension : kExtensions) {
        // At least one character must remain between prefix and extension, which also keeps the
        // length passed to mid() positive. For "mini.xterm_48x48.xpm" that is 20 - 11 - 4 = 5
        // characters, "48x48".
        if (!file.endsWith(extension) || file.size() <= prefix.size() + extension.size())
            continue;
        const QStringView size = QStringView(file).mid(prefix.size(), file.size() - prefix.size() - extension.size());
        const qsizetype cross = size.indexOf(u'x');
        // A second "x" fails too: "48x48x2" leaves "48x2" on the right, which is no number.
        return cross > 0 && isNumber(size.left(cross)) && isNumber(size.mid(cross + 1));
    }
    return false;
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
        for (const QString& file : sizedPixmaps(name, data + kPixmapsFolder))
            icon.addFile(file);
    }
    return icon;
}

} // namespace

QStringList sizedPixmaps(const QString& name, const QString& folder)
{
    const QDir dir(folder);
    QStringList files;
    for (const QString& file : dir.entryList(QDir::Files | QDir::Readable, QDir::Name)) {
        if (isSizedPixmap(file, name))
            files.append(dir.filePath(file));
    }
    return files;
}

std::optional<QImage> load(const QString& icon, int side, const QStringList& dataFolders)
{
    if (icon.isEmpty())
        return std::nullopt;
    // A path that names no file ends the search; the theme is not asked.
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
