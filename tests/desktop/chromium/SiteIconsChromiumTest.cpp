#include "desktop/support/ChromiumDesktopTest.h"
#include "desktop/support/Deadline.h"
#include "desktop/support/DesktopTest.h"
#include "desktop/support/KeyReceiver.h"
#include "desktop/support/ProgramAccessibility.h"
#include "desktop/support/RunningProgram.h"
#include "desktopdriver/FloatingWindows.h"
#include "desktopdriver/Screenshot.h"
#include "desktopdriver/VirtualKeys.h"

#include <QDir>
#include <QFile>
#include <QImage>

using namespace VirtualKeys;

namespace {

const QString fixtureProfile = QStringLiteral(PAVRELLE_FIXTURES "/chromium-156-linux-profile/Default");
// The colour of the fixture's plain page's site icon (red).
const QRgb plainIconColour = qRgb(221, 51, 51);
// The program looks at Chromium's tabs a while after the panel shows, and again for icons not found.
constexpr double kIconWait = 60.0;
constexpr int kMaxPresses = 5;
// How long one session waits for the icons to show.
constexpr double kSessionWait = 5.0;

bool near(QRgb pixel, QRgb colour)
{
    constexpr int tolerance = 24;
    return std::abs(qRed(pixel) - qRed(colour)) <= tolerance && std::abs(qGreen(pixel) - qGreen(colour)) <= tolerance
        && std::abs(qBlue(pixel) - qBlue(colour)) <= tolerance;
}

} // namespace

// Pavrelle and a Chromium whose profile is the fixture's: the browser's own History and
// Favicons databases, which it keeps locked while it runs, give the tab rows their icons.
class SiteIconsChromiumTest : public ChromiumDesktopTest {
protected:
    // How many pixels of the program's shown panels have about this colour (scaled icons blend
    // their edges).
    // Presses Tab until Chromium's tile is selected, so that the list shows its window and tabs.
    bool selectBrowser(ProgramAccessibility& accessibility)
    {
        for (int press = 0; press < kMaxPresses; ++press) {
            std::optional<QList<ProgramAccessibility::Tile>> tiles;
            desktop().waitUntil([&] {
                return (tiles = accessibility.shownTiles()) && ProgramAccessibility::selectedIndex(*tiles) >= 0;
            });
            if (!tiles || ProgramAccessibility::selectedIndex(*tiles) < 0)
                return false;
            if ((*tiles)[ProgramAccessibility::selectedIndex(*tiles)].name.startsWith(QStringLiteral("Chromium")))
                return true;
            desktop().press(x(kTab));
            desktop().release(x(kTab));
        }
        return false;
    }
    int pixelsOf(const RunningProgram& program, QRgb colour)
    {
        int count = 0;
        for (const FloatingWindows::Shown& panel : FloatingWindows(desktop().x(), program.pid()).shown()) {
            const QImage image = Screenshot::grab(desktop().x(), panel.frame);
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x)
                    count += near(image.pixel(x, y), colour);
            }
        }
        return count;
    }
};

TEST_F(SiteIconsChromiumTest, TabRowsCarryTheIconsThatTheBrowserStoredForTheirPages)
{
    auto program = RunningProgram::start(desktop());
    ASSERT_TRUE(program) << "pavrelle did not start";
    // Chromium's data folder is where the program looks for it.
    const QString profile = program->configHome() + QStringLiteral("/chromium");
    ASSERT_TRUE(QDir().mkpath(profile + QStringLiteral("/Default")));
    for (const char* name : {"History", "Favicons"}) {
        const QString copy = profile + QStringLiteral("/Default/") + name;
        ASSERT_TRUE(QFile::copy(fixtureProfile + '/' + name, copy));
        QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    // Titled as the pages of the fixture's history: their addresses and icons are found by title.
    browser = ChromiumBrowser::start(desktop(), {.pages = {QStringLiteral("Fixture page 1 — テスト 1"),
                                                           QStringLiteral("Fixture page 2 — テスト 2"),
                                                           QStringLiteral("Plain page (3)")},
                                                 .userDataDir = profile});
    ASSERT_TRUE(browser) << "chromium did not show its window";
    // In front of the browser, so that one Super+Tab selects the browser and opens its list.
    const auto front = KeyReceiver::create(desktop());
    ASSERT_TRUE(front) << "the window in front did not get the focus";

    const auto accessibility = ProgramAccessibility::connect(program->pid());
    ASSERT_TRUE(accessibility);
    // Chromium loads the pages of its other tabs a while after it shows: until then they are
    // "Untitled", and each session begins with a fresh look at its tabs. So the switcher is
    // opened again until the rows show, or the time is up.
    const Deadline deadline(kIconWait);
    bool shown = false;
    while (!shown && !deadline.passed()) {
        ASSERT_TRUE(program->openSwitcher(desktop(), *front)) << "Super+Tab did not show the panel";
        ASSERT_TRUE(selectBrowser(*accessibility)) << "no Chromium tile to select";
        shown = desktop().waitUntil([&] { return pixelsOf(*program, plainIconColour) >= 20; }, kSessionWait);
        if (!shown) {
            desktop().press(x(kEscape));
            desktop().release(x(kEscape));
        }
        desktop().release(x(kCommand));
        EXPECT_TRUE(desktop().waitUntil([&] { return !program->panelShown(desktop()); }));
    }
    EXPECT_TRUE(shown) << "the plain page's row carries its red icon";
}
