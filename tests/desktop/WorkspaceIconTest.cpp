#include "desktop/support/DesktopTest.h"

#include "platform/x11/X11Workspace.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

using platform::x11::DesktopFiles;
using platform::x11::X11Workspace;

namespace {
const QString kIconName = QStringLiteral("pavrelle-workspace-icon-test");
}

class WorkspaceIconTest : public DesktopTest {
protected:
    void TearDown() override
    {
        if (formerDataHome_)
            qputenv("XDG_DATA_HOME", *formerDataHome_);
        DesktopTest::TearDown();
    }

    // A desktop file whose icon is a green square at `iconFile` in a data folder that
    // becomes $XDG_DATA_HOME for the rest of the test; its path, empty when it could not be written.
    QString desktopFileWithIcon(const QString& iconFile, int side)
    {
        const QString icon = data_.path() + iconFile;
        QDir().mkpath(QFileInfo(icon).path());
        QImage square(side, side, QImage::Format_ARGB32);
        square.fill(Qt::green);
        const QString entry = data_.path() + "/launched.desktop";
        QFile file(entry);
        if (!square.save(icon) || !file.open(QIODevice::WriteOnly))
            return {};
        file.write("[Desktop Entry]\nType=Application\nName=Launched\nIcon=" + kIconName.toUtf8() + "\n");
        if (!formerDataHome_)
            formerDataHome_ = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", data_.path().toUtf8());
        return entry;
    }
    // The icon of a program started by a launcher that read `entry`.
    std::optional<QImage> iconOfLaunched(const QString& program, const QString& entry)
    {
        auto client = ChildProcess::start({program}, {{"GIO_LAUNCHED_DESKTOP_FILE", entry.toUtf8()}});
        if (!client || !desktop().waitForClientNamed(program))
            return std::nullopt;
        return workspace.icon(client->pid());
    }
    static QColor centre(const QImage& image) { return image.pixelColor(image.width() / 2, image.height() / 2); }

    X11Workspace workspace{DesktopFiles(QStringList{})};

private:
    QTemporaryDir data_;
    std::optional<QByteArray> formerDataHome_;
};

TEST_F(WorkspaceIconTest, TheWindowsOwnIconComesFirst)
{
    QList<uint32_t> icon{2, 2};
    for (int i = 0; i < 4; ++i)
        icon.append(0xff0000ff);
    const uint32_t pid = 424242;
    TestWindow::Spec spec;
    spec.title = QStringLiteral("with icon");
    spec.pid = pid;
    spec.icon = icon;
    auto window = managedWindow(spec);
    ASSERT_TRUE(window);
    const auto image = workspace.icon(pid_t(pid));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(2, 2));
    EXPECT_EQ(image->pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_FALSE(workspace.icon(pid_t(pid + 1)));
}

TEST_F(WorkspaceIconTest, WithoutOneTheDesktopFilesIconIsLookedUp)
{
    const QString entry = desktopFileWithIcon("/icons/hicolor/64x64/apps/" + kIconName + ".png", 64);
    ASSERT_FALSE(entry.isEmpty());
    // A clock publishes no _NET_WM_ICON; the launcher's desktop file names one, which
    // comes before the pixmap the clock hints at.
    const auto image = iconOfLaunched(QStringLiteral("xclock"), entry);
    ASSERT_TRUE(image);
    EXPECT_EQ(centre(*image), QColor(Qt::green));
}

namespace {
// Whether the picture is one an application drew: cut out by its mask, with both
// transparent and opaque pixels, not a plain tile.
bool isCutOut(const QImage& image)
{
    bool clear = false, opaque = false;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int alpha = qAlpha(image.pixel(x, y));
            clear |= alpha == 0;
            opaque |= alpha == 255;
        }
    }
    return clear && opaque;
}
} // namespace

TEST_F(WorkspaceIconTest, WithoutEitherTheIconPixmapTheWindowHintsAtIsShown)
{
    // Each names an icon pixmap and its mask in WM_HINTS, and nothing else: xterm's is of
    // the screen's depth, the others' are bitmaps.
    for (const QString& program : {QStringLiteral("xclock"), QStringLiteral("xeyes"), QStringLiteral("xterm")}) {
        auto client = ChildProcess::start({program}, {});
        ASSERT_TRUE(client);
        ASSERT_TRUE(desktop().waitForClientNamed(program)) << program.toStdString();
        // The same picture the second time: nothing read the first time is used up.
        for (int attempt = 0; attempt < 2; ++attempt) {
            const auto image = workspace.icon(client->pid());
            ASSERT_TRUE(image) << program.toStdString();
            EXPECT_TRUE(isCutOut(*image)) << program.toStdString() << " " << image->width() << "x" << image->height();
        }
    }
}

TEST_F(WorkspaceIconTest, TheDesktopFilesIconIsFoundUnderItsSizedPixmapNameBeforeTheHints)
{
    // As Debian's xterm desktop file names "mini.xterm", kept only as "mini.xterm_48x48.xpm".
    const QString entry = desktopFileWithIcon("/pixmaps/" + kIconName + "_48x48.png", 48);
    ASSERT_FALSE(entry.isEmpty());
    const auto image = iconOfLaunched(QStringLiteral("xterm"), entry);
    ASSERT_TRUE(image);
    EXPECT_EQ(centre(*image), QColor(Qt::green));
}
