/*
 * Checks what assistive software gets from the switcher grid: the spoken text of an entry, the
 * announcements as the selection moves, the name of the view and its accessible children. Tests
 * start from three tiles with the middle one selected, change the view's public fields and then
 * read the view itself, its tile elements or the recording announcer. Expected wording is looked
 * up through L10n instead of being written out, so the comparisons do not depend on the language
 * in use.
 */
#include "GridViewFixture.h"

#include "presentation/SwitcherTileElement.h"
#include "windows/L10n.h"

#include <QPushButton>
#include <QToolButton>

class TileAccessibilityTest : public GridViewFixture {
protected:
    void SetUp() override
    {
        // The fourth option stands for a running screen reader. Without it announceSelection
        // records nothing, and the announcement tests would fail.
        display().setOptions({false, false, false, true});
        DisplayItem pinned = item(QStringLiteral("Mail"));
        pinned.pinnedApp = true;
        view->items = {item(QStringLiteral("Files")), pinned, item(QStringLiteral("Notes"))};
        // Index 1 is the pinned tile, so an announcement carries a badge text as well as a name
        // and a position.
        view->selected = 1;
    }

    // Takes the count first and the one-based index second, in the order of the placeholders:
    // selected == 1 among three entries is position(3, 2).
    QString position(int count, int index) const
    {
        return L10n::text(QStringLiteral("%1$@件中%2$@件目"), QString::number(count), QString::number(index));
    }
};

TEST_F(TileAccessibilityTest, SpokenTextsCarryTheBadges)
{
    DisplayItem all = item(QStringLiteral("Tab"));
    all.spokenName = QStringLiteral("Spoken");
    // With all four flags on one entry the test also fixes the order of the parts: media,
    // duplicate, drill, pin. The spoken name comes first and replaces the label "Tab".
    all.mediaActive = all.duplicateTab = all.canDrill = all.pinnedApp = true;
    view->items = {all, DisplayItem()};
    EXPECT_EQ(view->spokenText(0), QStringList({QStringLiteral("Spoken"), L10n::text(QStringLiteral("マイク・カメラ・画面共有を使用中")),
                                                L10n::text(QStringLiteral("URLが重複")), L10n::text(QStringLiteral("Enterで開く")),
                                                L10n::text(QStringLiteral("ピン留め済み"))})
                                       .join(QStringLiteral(", ")));
    // An entry without text gives an empty string with no stray separators. Index 2, just past the
    // two entries, and index -1 give the same instead of reading outside the list.
    EXPECT_EQ(view->spokenText(1), QString());
    EXPECT_EQ(view->spokenText(2), QString());
    EXPECT_EQ(view->spokenText(-1), QString());
}

TEST_F(TileAccessibilityTest, SelectionAnnouncementsSkipRepeatsButNotOpenings)
{
    view->announceSelection(true);
    // An opening starts with the name of the view, then gives the entry's own spoken text and last
    // its position.
    const QString opening = L10n::text(QStringLiteral("ウィンドウの切り替え")) + QStringLiteral(", Mail, ")
                            + L10n::text(QStringLiteral("ピン留め済み")) + QStringLiteral(", ") + position(3, 2);
    ASSERT_EQ(announcer().announcements().size(), 1);
    EXPECT_EQ(announcer().announcements()[0].text, opening);
    EXPECT_EQ(announcer().announcements()[0].priority, 90);
    EXPECT_EQ(announcer().selectionChanges().size(), 1);

    view->announceSelection(false); // differs from the opening text
    view->announceSelection(false); // same again: nothing
    EXPECT_EQ(announcer().announcements().size(), 2);
    // Only the text spoken last counts as a repeat. Moving to Files and back therefore speaks
    // twice, although Mail was announced before, and the total goes from 2 to 4.
    view->selected = 0;
    view->announceSelection(false);
    view->selected = 1;
    view->announceSelection(false);
    EXPECT_EQ(announcer().announcements().size(), 4);
    view->announceSelection(true);
    EXPECT_EQ(announcer().announcements().size(), 5);
    // The stored text is the whole opening, view name included, so a plain announcement of the
    // same tile differs from it and is spoken.
    EXPECT_EQ(view->lastAnnouncement, opening);
}

TEST_F(TileAccessibilityTest, NothingIsAnnouncedWithoutAScreenReaderOrASelection)
{
    // Default options have no screen reader, so even an opening is dropped. The last text stays
    // empty too, and cannot suppress a later announcement.
    display().setOptions({});
    view->announceSelection(true);
    EXPECT_TRUE(announcer().announcements().isEmpty());
    EXPECT_TRUE(view->lastAnnouncement.isEmpty());
    display().setOptions({false, false, false, true});
    // Three entries end at index 2, so this selects nothing.
    view->selected = 3;
    view->announceSelection(false);
    EXPECT_TRUE(announcer().announcements().isEmpty());
    // An entry without any text is still placed.
    view->items = {DisplayItem()};
    view->selected = 0;
    view->announceSelection(false);
    EXPECT_EQ(announcer().announcements()[0].text, QStringLiteral(", ") + position(1, 1));
}

TEST_F(TileAccessibilityTest, NamesOfTheGridAndTheList)
{
    EXPECT_EQ(view->accessibilityLabel(), L10n::text(QStringLiteral("ウィンドウの切り替え")));
    // The list has a general name of its own, which a heading replaces once one is set.
    view->isListMode = true;
    EXPECT_EQ(view->accessibilityLabel(), L10n::text(QStringLiteral("タブ")));
    view->listHeading = QStringLiteral("Chromium");
    EXPECT_EQ(view->accessibilityLabel(), QStringLiteral("Chromium"));
}

TEST_F(TileAccessibilityTest, ChildrenAreTheShownControlsThenTheEntries)
{
    EXPECT_TRUE(view->accessibilityControls().isEmpty());
    view->closeButton->show();
    EXPECT_EQ(view->accessibilityControls(), QList<QObject*>{view->closeButton});
    EXPECT_FALSE(view->selectedTileElement()); // no elements before the first request
    // The copy keeps the old pointers for the comparison below. A reference could end up comparing
    // the vector with itself.
    const std::vector<SwitcherTileElement*> first = view->tileElements();
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(view->selectedTileElement(), first[1]);
    view->items[0].label = QStringLiteral("Renamed");
    EXPECT_EQ(view->tileElements(), first); // same count: same elements
    EXPECT_EQ(first[0]->text(QAccessible::Name), QStringLiteral("Renamed"));
    view->items.append(item(QStringLiteral("More")));
    EXPECT_EQ(view->tileElements().size(), 4u);

    QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(view.get());
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->role(), QAccessible::List);
    // One shown control plus four entries. Controls come first, so child 1 is the first tile and
    // not the second.
    EXPECT_EQ(grid->childCount(), 1 + 4);
    EXPECT_EQ(grid->child(1), view->tileElements()[0]);
}

TEST_F(TileAccessibilityTest, ElementsPressLikeAClickUnlessDisabled)
{
    QList<int> clicks;
    view->onClick = [&](int index) { clicks.append(index); };
    view->items[2].isDisabled = true;
    const auto& elements = view->tileElements();
    EXPECT_TRUE(elements[0]->accessibilityPerformPress());
    // A disabled entry refuses the press and reports false, and onClick does not run, so clicks
    // holds index 0 alone.
    EXPECT_FALSE(elements[2]->accessibilityPerformPress());
    EXPECT_FALSE(elements[2]->isAccessibilityEnabled());
    EXPECT_EQ(clicks, QList<int>{0});
    EXPECT_TRUE(elements[1]->isAccessibilitySelected());
    EXPECT_EQ(elements[1]->role(), QAccessible::Button);
    // The toolkit's standard press action ends in the same click handler as the direct call, which
    // adds the second 0.
    elements[0]->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(clicks, (QList<int>{0, 0}));

    // An element without a view still answers: a null label, no press, not selected and an empty
    // frame.
    SwitcherTileElement orphan(nullptr, 0);
    EXPECT_FALSE(orphan.accessibilityLabel());
    EXPECT_FALSE(orphan.accessibilityPerformPress());
    EXPECT_FALSE(orphan.isAccessibilitySelected());
    EXPECT_EQ(orphan.accessibilityFrame(), QRectF());
}
