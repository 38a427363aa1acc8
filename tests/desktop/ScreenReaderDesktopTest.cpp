#include "desktop/support/AnnouncementListener.h"
#include "desktop/support/PanelDesktopTest.h"
#include "desktop/support/ProgramAccessibility.h"
#include "desktopdriver/VirtualKeys.h"

using namespace VirtualKeys;

namespace {
// AT-SPI's politeness of an announcement that interrupts what is being spoken.
constexpr int kAssertive = 2;
const QString kPressAction = QStringLiteral("Press");
} // namespace

// The program's panel as a screen reader meets it: announcements heard on the accessibility
// bus, and the entries read and pressed from outside the program.
class ScreenReaderDesktopTest : public PanelDesktopTest {
protected:
    void SetUp() override
    {
        PanelDesktopTest::SetUp();
        if (HasFatalFailure())
            return;
        alpha_ = startTerminal(QStringLiteral("Alpha"));
        beta_ = startTerminal(QStringLiteral("Beta"));
        ASSERT_TRUE(alpha_ && beta_);
        const auto address = ProgramAccessibility::busAddress();
        ASSERT_TRUE(address);
        listener_ = AnnouncementListener::start(*address);
        ASSERT_TRUE(listener_) << "dbus-monitor could not listen on the accessibility bus";
        desktop().wakeOn(listener_->fd());
        ASSERT_NO_FATAL_FAILURE(startProgram());
        reader_ = ProgramAccessibility::connect(program_->pid());
        ASSERT_TRUE(reader_);
    }
    void TearDown() override
    {
        reader_.reset();
        listener_.reset();
        PanelDesktopTest::TearDown();
    }

    // Waits for an announcement after the first `seen` that `accepted` takes.
    std::optional<AnnouncementListener::Announcement> waitForAnnouncement(
        qsizetype seen, const std::function<bool(const AnnouncementListener::Announcement&)>& accepted)
    {
        std::optional<AnnouncementListener::Announcement> found;
        desktop().waitUntil([&] {
            const auto& heard = listener_->heard();
            for (qsizetype i = seen; i < heard.size() && !found; ++i) {
                if (accepted(heard[i]))
                    found = heard[i];
            }
            return found.has_value();
        });
        if (!found) {
            QStringList texts;
            for (const auto& a : listener_->heard())
                texts.append(a.text);
            ADD_FAILURE() << "heard: " << texts.join(QStringLiteral(" | ")).toStdString();
        }
        return found;
    }

    std::optional<platform::x11::ClientInfo> alpha_, beta_;
    std::unique_ptr<AnnouncementListener> listener_;
    std::unique_ptr<ProgramAccessibility> reader_;
};

TEST_F(ScreenReaderDesktopTest, EveryMoveOfTheSelectionIsAnnouncedOnThePanelAndInItsLiveRegion)
{
    ASSERT_TRUE(panel_->open());
    const auto tiles = panel_->waitForTiles([](const ProgramPanel::Tiles& t) {
        return t.size() >= 3 && ProgramAccessibility::selectedIndex(t) >= 0;
    });
    ASSERT_TRUE(tiles);

    // Moving through every entry, and once more onto the first again: each step is heard,
    // naming the entry now selected, on the list the entries belong to.
    const int count = int(tiles->size());
    int index = ProgramAccessibility::selectedIndex(*tiles);
    for (int step = 0; step <= count; ++step) {
        const qsizetype before = listener_->heard().size();
        index = (index + 1) % count;
        ASSERT_TRUE(panel_->selectIndex(index));
        const QString name = (*tiles)[index].name;
        SCOPED_TRACE(name.toStdString());
        const auto announcement =
            waitForAnnouncement(before, [&](const AnnouncementListener::Announcement& a) { return a.text.startsWith(name); });
        ASSERT_TRUE(announcement);
        EXPECT_EQ(announcement->politeness, kAssertive);
        EXPECT_EQ(reader_->roleAt(announcement->path), QStringLiteral("list"));
        // Screen readers without the event read the same text from the panel's live region.
        EXPECT_TRUE(desktop().waitUntil([&] { return reader_->liveRegionTexts().contains(announcement->text); }))
            << reader_->liveRegionTexts().join(QStringLiteral(" | ")).toStdString();
    }
}

TEST_F(ScreenReaderDesktopTest, TheEntriesAreButtonsWithStatesAndAPressThatSwitches)
{
    ASSERT_TRUE(panel_->open());
    const auto tiles = panel_->waitForTiles([](const ProgramPanel::Tiles& t) {
        return t.size() >= 3 && ProgramAccessibility::selectedIndex(t) >= 0;
    });
    ASSERT_TRUE(tiles);
    for (const ProgramAccessibility::Tile& tile : reader_->shownTiles().value_or(ProgramPanel::Tiles{})) {
        SCOPED_TRACE(tile.name.toStdString());
        EXPECT_FALSE(tile.name.isEmpty());
        EXPECT_EQ(tile.role, QStringLiteral("push button"));
        EXPECT_TRUE(tile.enabled);
        EXPECT_EQ(tile.actions, QStringList{kPressAction});
    }

    // Pressing a terminal's entry that is not selected acts as a click on it: the session
    // ends on that terminal, not on the selected entry.
    const auto shown = reader_->shownTiles().value_or(ProgramPanel::Tiles{});
    const auto target = std::find_if(shown.begin(), shown.end(), [](const auto& t) {
        return !t.selected && (t.name.startsWith(u"Alpha") || t.name.startsWith(u"Beta"));
    });
    ASSERT_NE(target, shown.end()) << ProgramPanel::describe(shown).toStdString();
    const xcb_window_t expected = target->name.startsWith(u"Alpha") ? alpha_->window : beta_->window;
    EXPECT_TRUE(reader_->press(*target));
    desktop().release(x(kCommand));
    EXPECT_TRUE(desktop().waitUntil([&] { return !panel_->shown() && desktop().activeWindow() == expected; }));
}
