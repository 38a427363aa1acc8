/*
 * Checks the functions that interpret Slack's titles as plain text, without a simulated desktop.
 * Sidebar row titles go through fixedViewShortcut, isDrafts, symbol and channelName, and window
 * titles through placeName. The tests are tables of a title and its expected result, mixing
 * Japanese and English because both forms have to be recognised whichever language the application
 * itself uses.
 */
#include "browser/SlackSidebar.h"

#include <QList>

#include <gtest/gtest.h>

TEST(SlackSidebar, Bundles)
{
    EXPECT_EQ(SlackSidebar::bundles(), QSet<QString>({"com.tinyspeck.slackmacgap"}));
    EXPECT_EQ(SlackSidebar::source().style, SidebarScanStyle::outline);
}

TEST(SlackSidebar, FixedViewsAndSymbols)
{
    struct Case {
        QString title;
        std::optional<uint16_t> shortcut;
        bool drafts;
        QString symbol;
    };
    // A fixed view is matched without regard to case or surrounding space, and a count may follow
    // it, even after an ideographic space (U+3000). Other words may not follow: "Threads of old"
    // is an ordinary channel. The drafts view is recognised but has no shortcut. Outside the fixed
    // views, a private-channel suffix gives the lock and anything else the number sign.
    const QList<Case> cases{
        {QStringLiteral("未読メッセージ"), 0, false, "text.bubble"},
        {QStringLiteral(" All Unreads 12 "), 0, false, "text.bubble"},
        {QStringLiteral("未読\u30003"), 0, false, "text.bubble"},
        {QStringLiteral("THREADS"), 17, false, "bubble.left.and.bubble.right"},
        {QStringLiteral("スレッド 4"), 17, false, "bubble.left.and.bubble.right"},
        {QStringLiteral("Activity"), 46, false, "bell"},
        {QStringLiteral("アクティビティ"), 46, false, "bell"},
        {QStringLiteral("Drafts & sent"), std::nullopt, true, "paperplane"},
        {QStringLiteral("下書き＆送信済み"), std::nullopt, true, "paperplane"},
        {QStringLiteral("Threads of old"), std::nullopt, false, "number"},
        {QStringLiteral("design (Private channel)"), std::nullopt, false, "lock"},
        {QStringLiteral("開発（プライベートチャンネル）"), std::nullopt, false, "lock"},
        {QStringLiteral("general"), std::nullopt, false, "number"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SlackSidebar::fixedViewShortcut(c.title), c.shortcut) << c.title.toStdString();
        EXPECT_EQ(SlackSidebar::isDrafts(c.title), c.drafts) << c.title.toStdString();
        EXPECT_EQ(SlackSidebar::symbol(c.title), c.symbol) << c.title.toStdString();
    }
}

TEST(SlackSidebar, ChannelName)
{
    // The suffix goes together with the space before it, in ASCII or full-width brackets and in
    // either case. It counts only at the very end, so "design (channel) notes" stays whole.
    const QList<std::pair<QString, QString>> cases{
        {QStringLiteral("開発（チャンネル）"), QStringLiteral("開発")},
        {QStringLiteral("開発 (プライベートチャンネル)"), QStringLiteral("開発")},
        {QStringLiteral("開発\u3000（プライベートチャンネル）"), QStringLiteral("開発")},
        {QStringLiteral("general (Channel)"), "general"},
        {QStringLiteral("design  (PRIVATE CHANNEL)"), "design"},
        {QStringLiteral("design (channel) notes"), "design (channel) notes"},
        {QStringLiteral("general"), "general"},
    };
    for (const auto& [title, expected] : cases)
        EXPECT_EQ(SlackSidebar::channelName(title), expected) << title.toStdString();
}

TEST(SlackSidebar, PlaceName)
{
    // The title is read from its end: the last part must be exactly "Slack" and the part before it
    // is the team. The rest is the name, so "release - notes" keeps its own dash. Marks and spaces
    // around the name are stripped, including the invisible U+200E. A title with too few parts, or
    // with only marks for a name, gives no name.
    const QList<std::pair<QString, std::optional<QString>>> cases{
        {QStringLiteral("general - Acme - Slack"), "general"},
        {QStringLiteral("* 開発 - チーム - Slack"), QStringLiteral("開発")},
        {QStringLiteral("\u200E!• release - notes • - Acme - Slack"), "release - notes"},
        {QStringLiteral("\u3000一般\u3000 - Acme - Slack"), QStringLiteral("一般")},
        {QStringLiteral("Acme - Slack"), std::nullopt},
        {QStringLiteral("general - Acme - slack"), std::nullopt},
        {QStringLiteral("general - Acme - Slack - Beta"), std::nullopt},
        {QStringLiteral("* • ! - Acme - Slack"), std::nullopt},
    };
    for (const auto& [title, expected] : cases)
        EXPECT_EQ(SlackSidebar::placeName(title), expected) << title.toStdString();
}
