#include "desktop/support/Deadline.h"
#include "desktop/support/PanelDesktopTest.h"
#include "desktop/support/ScreenPixels.h"
#include "desktopdriver/FloatingWindows.h"
#include "desktopdriver/VirtualKeys.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include <unistd.h>

using namespace VirtualKeys;
using ScreenPixels::describe;
using ScreenPixels::difference;

namespace {
// A backdrop of strong blue shows through translucent glass as a blue tint.
constexpr uint32_t kBlue = 0x2040ff;
} // namespace

// The program with the compositing manager running, its display settings changed on the
// desktop while it runs: through a stand-in for the desktop portal on the session bus.
class DisplaySettingsDesktopTest : public PanelDesktopTest {
protected:
    void SetUp() override
    {
        PanelDesktopTest::SetUp();
        if (HasFatalFailure())
            return;
        backdrop_ = std::make_unique<ScreenPixels::Backdrop>(connection(), kBlue);
        compositor_ = ScreenPixels::startCompositor(desktop());
        ASSERT_TRUE(compositor_) << "picom did not start compositing";
        ASSERT_TRUE(startTerminal(QStringLiteral("Terminal")));
    }
    void TearDown() override
    {
        if (portalCommands_ >= 0)
            close(portalCommands_);
        portal_.reset();
        compositor_.reset();
        backdrop_.reset();
        PanelDesktopTest::TearDown();
    }

    void startPortal()
    {
        int commands[2];
        ASSERT_EQ(pipe(commands), 0);
        portal_ = ChildProcess::start({QStringLiteral(PAVRELLE_TEST_PORTAL)}, {{"DBUS_SESSION_BUS_ADDRESS", desktop().sessionBus()}},
                                      commands[0]);
        close(commands[0]);
        portalCommands_ = commands[1];
        ASSERT_TRUE(portal_);
        const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
        const Deadline deadline(VirtualDesktop::kWait);
        while (!deadline.passed() && !QDBusConnection::sessionBus().interface()->isServiceRegistered(service)) {
        }
        ASSERT_TRUE(QDBusConnection::sessionBus().interface()->isServiceRegistered(service)) << "the test portal did not start";
    }
    // Changes a setting of the portal's appearance group, as a person changing it does.
    void setAppearance(const char* key, uint value)
    {
        const QByteArray line = QByteArray("org.freedesktop.appearance ") + key + ' ' + QByteArray::number(value) + '\n';
        ASSERT_EQ(write(portalCommands_, line.constData(), size_t(line.size())), line.size());
    }

    // Opens a session and waits until the grid, seen through `accepted`, shows as expected;
    // the session is cancelled again either way.
    void expectPanel(const std::function<bool(const QRect& grid, QString& seen)>& accepted, const char* what)
    {
        ASSERT_TRUE(panel_->open()) << "Super+Tab did not show the panel; the program wrote:\n"
                                    << program_->errorOutput().toStdString();
        QString seen;
        const bool shown = desktop().waitUntil([&] {
            QList<FloatingWindows::Shown> windows = FloatingWindows(desktop().x(), program_->pid()).shown();
            if (windows.isEmpty())
                return false;
            std::sort(windows.begin(), windows.end(), [](const auto& a, const auto& b) { return a.frame.top() < b.frame.top(); });
            // Until the panel has drawn, its place shows the backdrop.
            const QRect grid = windows.first().frame;
            return difference(pixel(QPoint(grid.center().x(), grid.top() + 4)), kBlue) >= ScreenPixels::visible
                   && accepted(grid, seen);
        });
        EXPECT_TRUE(shown) << what << ": " << seen.toStdString() << "; the program wrote:\n"
                           << program_->errorOutput().toStdString();
        panel_->tap(kEscape);
        desktop().release(x(kCommand));
        ASSERT_TRUE(desktop().waitUntil([&] { return !panel_->shown(); }));
    }

    QRgb pixel(const QPoint& at) { return ScreenPixels::at(desktop().x(), at); }

    std::unique_ptr<ScreenPixels::Backdrop> backdrop_;
    std::unique_ptr<ChildProcess> compositor_;
    std::unique_ptr<ChildProcess> portal_;
    int portalCommands_ = -1;
};

TEST_F(DisplaySettingsDesktopTest, ThePortalsSettingsChangedWhileTheProgramRunsReachTheNextPanel)
{
    ASSERT_NO_FATAL_FAILURE(startPortal());
    ASSERT_NO_FATAL_FAILURE(startProgram());

    // The glass above the grid's header: how much of the blue backdrop it lets through, and
    // the rim just inside its left edge.
    const auto body = [](const QRect& grid) { return QPoint(grid.center().x(), grid.top() + 4); };
    const auto rim = [](const QRect& grid) { return QPoint(grid.left() + 1, grid.center().y()); };
    const auto blueness = [](QRgb p) { return qBlue(p) - qRed(p); };
    QRgb rimBefore = 0;
    ASSERT_NO_FATAL_FAILURE(expectPanel(
        [&](const QRect& grid, QString& seen) {
            const QRgb glass = pixel(body(grid));
            rimBefore = pixel(rim(grid));
            seen = QStringLiteral("glass %1").arg(describe(glass));
            return blueness(glass) >= ScreenPixels::visible;
        },
        "translucent glass while the desktop asks for nothing"));

    setAppearance("reduced-motion", 1);
    ASSERT_NO_FATAL_FAILURE(expectPanel(
        [&](const QRect& grid, QString& seen) {
            const QRgb glass = pixel(body(grid));
            seen = QStringLiteral("glass %1").arg(describe(glass));
            return std::abs(blueness(glass)) < ScreenPixels::visible / 4;
        },
        "an opaque panel once the desktop asks for less motion"));

    setAppearance("contrast", 1);
    ASSERT_NO_FATAL_FAILURE(expectPanel(
        [&](const QRect& grid, QString& seen) {
            const QRgb edge = pixel(rim(grid));
            seen = QStringLiteral("rim %1, before %2").arg(describe(edge), describe(rimBefore));
            return qGray(rimBefore) - qGray(edge) >= 2 * ScreenPixels::visible;
        },
        "a dark rim once the desktop asks for more contrast"));

    setAppearance("color-scheme", 1);
    ASSERT_NO_FATAL_FAILURE(expectPanel(
        [&](const QRect& grid, QString& seen) {
            const QRgb glass = pixel(body(grid));
            seen = QStringLiteral("glass %1").arg(describe(glass));
            return qGray(glass) < 100;
        },
        "a dark panel once the desktop prefers dark"));

    // Giving up the preferences brings the light, translucent glass back.
    setAppearance("color-scheme", 0);
    setAppearance("reduced-motion", 0);
    ASSERT_NO_FATAL_FAILURE(expectPanel(
        [&](const QRect& grid, QString& seen) {
            const QRgb glass = pixel(body(grid));
            seen = QStringLiteral("glass %1").arg(describe(glass));
            return blueness(glass) >= ScreenPixels::visible && qGray(glass) > 100;
        },
        "light glass again"));
}
