#include "desktop/support/Deadline.h"
#include "desktop/support/PanelDesktopTest.h"
#include "desktop/support/ScreenPixels.h"
#include "desktopdriver/FloatingWindows.h"
#include "desktopdriver/VirtualKeys.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QTemporaryDir>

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

    // What a person asks of the desktop's display settings.
    enum class Preference { lessMotion, moreContrast, dark };

    // Changes the preferences through `prefer` while the program runs and checks each next
    // panel: opaque for less motion, a dark rim for more contrast, dark for the dark scheme.
    void expectPreferencesFollowed(const std::function<void(Preference, bool)>& prefer)
    {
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

        prefer(Preference::lessMotion, true);
        ASSERT_NO_FATAL_FAILURE(expectPanel(
            [&](const QRect& grid, QString& seen) {
                const QRgb glass = pixel(body(grid));
                seen = QStringLiteral("glass %1").arg(describe(glass));
                return std::abs(blueness(glass)) < ScreenPixels::visible / 4;
            },
            "an opaque panel once the desktop asks for less motion"));

        prefer(Preference::moreContrast, true);
        ASSERT_NO_FATAL_FAILURE(expectPanel(
            [&](const QRect& grid, QString& seen) {
                const QRgb edge = pixel(rim(grid));
                seen = QStringLiteral("rim %1, before %2").arg(describe(edge), describe(rimBefore));
                return qGray(rimBefore) - qGray(edge) >= 2 * ScreenPixels::visible;
            },
            "a dark rim once the desktop asks for more contrast"));

        prefer(Preference::dark, true);
        ASSERT_NO_FATAL_FAILURE(expectPanel(
            [&](const QRect& grid, QString& seen) {
                const QRgb glass = pixel(body(grid));
                seen = QStringLiteral("glass %1").arg(describe(glass));
                return qGray(glass) < 100;
            },
            "a dark panel once the desktop prefers dark"));

        // Giving up the preferences brings the light, translucent glass back.
        prefer(Preference::dark, false);
        prefer(Preference::lessMotion, false);
        ASSERT_NO_FATAL_FAILURE(expectPanel(
            [&](const QRect& grid, QString& seen) {
                const QRgb glass = pixel(body(grid));
                seen = QStringLiteral("glass %1").arg(describe(glass));
                return blueness(glass) >= ScreenPixels::visible && qGray(glass) > 100;
            },
            "light glass again"));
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
    expectPreferencesFollowed([&](Preference preference, bool on) {
        const char* const keys[] = {"reduced-motion", "contrast", "color-scheme"};
        // Each of the portal's values for a preference is 1.
        setAppearance(keys[int(preference)], on ? 1 : 0);
    });
}

// GNOME's settings, changed with gsettings while the program runs. The settings service of
// dconf writes them into the folders it was started with and tells its readers over the
// session bus; a reader reads them from its own folders. The session bus's services, the
// settings service among them, use a scratch home of the test's, and the program finds
// GNOME's settings there: its dconf folders lead into that home.
class GnomeSettingsDesktopTest : public DisplaySettingsDesktopTest {
protected:
    GnomeSettingsDesktopTest()
    {
        for (const char* folder : {kConfig, kRuntime})
            QDir().mkpath(gnomeHome_.filePath(QString::fromLatin1(folder) + QStringLiteral("/dconf")));
        busServicesEnvironment_ = {{"XDG_CONFIG_HOME", gnomeHome_.filePath(kConfig).toLocal8Bit()},
                                   {"XDG_RUNTIME_DIR", gnomeHome_.filePath(kRuntime).toLocal8Bit()}};
    }

    // The program, started with its dconf folders leading into the bus services' home.
    void startProgramOnGnome()
    {
        const QStringList launcher{QStringLiteral("sh"), QStringLiteral("-c"),
                                   QStringLiteral("ln -s \"$0/%1/dconf\" \"$XDG_CONFIG_HOME/dconf\" && "
                                                  "ln -s \"$0/%2/dconf\" \"$XDG_RUNTIME_DIR/dconf\" && exec \"$@\"")
                                       .arg(QLatin1String(kConfig), QLatin1String(kRuntime)),
                                   gnomeHome_.path()};
        startProgram({}, {}, launcher);
    }
    // Sets a key with gsettings, as a person changing it in GNOME's settings does.
    void set(const char* schema, const char* key, const char* value)
    {
        auto gsettings = ChildProcess::start({QStringLiteral("gsettings"), QStringLiteral("set"), QString::fromLatin1(schema),
                                              QString::fromLatin1(key), QString::fromLatin1(value)},
                                             busServicesEnvironment_);
        ASSERT_TRUE(gsettings && gsettings->waitForExit(VirtualDesktop::kWait) && gsettings->exitStatus() == 0)
            << "gsettings could not set " << schema << " " << key;
    }

    static constexpr const char* kConfig = "config";
    static constexpr const char* kRuntime = "runtime";
    QTemporaryDir gnomeHome_;
};

TEST_F(GnomeSettingsDesktopTest, GnomesSettingsChangedWhileTheProgramRunsReachTheNextPanel)
{
    ASSERT_NO_FATAL_FAILURE(startProgramOnGnome());
    expectPreferencesFollowed([&](Preference preference, bool on) {
        switch (preference) {
        case Preference::lessMotion:
            return set("org.gnome.desktop.interface", "enable-animations", on ? "false" : "true");
        case Preference::moreContrast:
            return set("org.gnome.desktop.a11y.interface", "high-contrast", on ? "true" : "false");
        case Preference::dark:
            return set("org.gnome.desktop.interface", "color-scheme", on ? "prefer-dark" : "default");
        }
    });
}
