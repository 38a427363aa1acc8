#include "desktop/support/DesktopTest.h"

#include "platform/x11/X11Workspace.h"

#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>

using platform::x11::DesktopFiles;
using platform::x11::X11Workspace;

namespace {
const QString kIconName = QStringLiteral("pavrelle-workspace-icon-test");
}

class WorkspaceIconTest : public DesktopTest {
protected:
    X11Workspace workspace{DesktopFiles(QStringList{})};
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
    QTemporaryDir data;
    QDir().mkpath(data.path() + "/icons/hicolor/64x64/apps");
    QImage square(64, 64, QImage::Format_ARGB32);
    square.fill(Qt::green);
    ASSERT_TRUE(square.save(data.path() + "/icons/hicolor/64x64/apps/" + kIconName + ".png"));
    const QString entry = data.path() + "/clock.desktop";
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Desktop Entry]\nType=Application\nName=Clock\nIcon=" + kIconName.toUtf8() + "\n");
    file.close();
    const QByteArray formerHome = qgetenv("XDG_DATA_HOME");
    const auto restoreHome = qScopeGuard([&] { qputenv("XDG_DATA_HOME", formerHome); });
    qputenv("XDG_DATA_HOME", data.path().toUtf8());

    // A clock publishes no icon of its own; the launcher's desktop file names one.
    auto clock = ChildProcess::start({QStringLiteral("xclock")}, {{"GIO_LAUNCHED_DESKTOP_FILE", entry.toUtf8()}});
    ASSERT_TRUE(clock);
    ASSERT_TRUE(desktop().waitForClientNamed("xclock"));
    const auto image = workspace.icon(clock->pid());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelColor(image->width() / 2, image->height() / 2), QColor(Qt::green));
}
