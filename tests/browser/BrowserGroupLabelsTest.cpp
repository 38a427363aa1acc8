/*
 * Checks the parsers that read a tab count, a group name, a profile and private mode out of tab
 * group labels and window titles, in English and Japanese. Each test walks a table of inputs and
 * expected results, where an empty optional means that the text yields no value. The parsers get
 * plain strings and no object, so the rows do not depend on each other.
 */
#include "browser/BrowserGroupLabels.h"

#include <QList>

#include <gtest/gtest.h>

TEST(BrowserGroupLabels, TabCount)
{
    struct Case {
        QString label;
        std::optional<int64_t> count;
    };
    // “1,234” must lose its grouping comma and become 1234. The long run of nines does not fit
    // into int64_t, and “,,,” holds no digit, so both give no count rather than zero or a wrapped
    // number.
    const QList<Case> cases{
        {QStringLiteral("Group “A” - 1,234 tabs"), 1234},
        {QStringLiteral("名前のないグループ - 3 個のタブ"), 3},
        {QStringLiteral("グループ「仕事」 - 12 個のタブ - 折りたたみ表示中"), 12},
        {QStringLiteral("Unnamed group - 1 tab"), 1},
        {QStringLiteral("Group “A” - 99999999999999999999 tabs"), std::nullopt},
        {QStringLiteral("Group “A” - ,,, tabs"), std::nullopt},
        {QStringLiteral("Tab strip"), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BrowserGroupLabels::tabCount(c.label), c.count) << c.label.toStdString();
}

TEST(BrowserGroupLabels, GroupName)
{
    struct Case {
        QString label;
        std::optional<QString> name;
    };
    // The name is trimmed inside its quotes, the ideographic space U+3000 included. A name made of
    // spaces alone counts as no name, like an unnamed group.
    const QList<Case> cases{
        {QStringLiteral("Group “ Work ” - 3 tabs"), "Work"},
        {QStringLiteral("グループ「\u3000仕事\u3000」 - 3 個のタブ"), QStringLiteral("仕事")},
        {QStringLiteral("Group “   ” - 3 tabs"), std::nullopt},
        {QStringLiteral("Unnamed group - 2 tabs"), std::nullopt},
        {QStringLiteral("名前のないグループ - 2 個のタブ"), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BrowserGroupLabels::groupName(c.label), c.name) << c.label.toStdString();
}

TEST(BrowserGroupLabels, Profile)
{
    struct Case {
        QString title;
        std::optional<QString> profile;
    };
    // The profile is all that follows the first browser name: the last row keeps “B - Microsoft
    // Edge - Home” instead of just “Home”. A trailing U+200E mark is dropped, and a separator with
    // nothing after it gives no profile.
    const QList<Case> cases{
        {QStringLiteral("Inbox - Google Chrome - Work"), "Work"},
        {QStringLiteral("受信トレイ - Google Chrome - 仕事\u200E"), QStringLiteral("仕事")},
        {QStringLiteral("Inbox - Google Chrome"), std::nullopt},
        {QStringLiteral("Inbox - Google Chrome - "), std::nullopt},
        {QStringLiteral("A - Google Chrome - B - Microsoft Edge - Home"), "B - Microsoft Edge - Home"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BrowserGroupLabels::profile(c.title), c.profile) << c.title.toStdString();
}

TEST(BrowserGroupLabels, PrivateWindows)
{
    // The private marker can stand in parentheses or after a dash. The last row has an ordinary
    // profile in that place and must stay false.
    const QList<std::pair<QString, bool>> cases{
        {QStringLiteral("New Tab - Google Chrome (INCOGNITO)"), true},
        {QStringLiteral("新しいタブ - Google Chrome (シークレット)"), true},
        {QStringLiteral("Start - Microsoft Edge - InPrivate"), true},
        {QStringLiteral("Page - Brave - Private Browsing"), true},
        {QStringLiteral("Inbox - Google Chrome - Work"), false},
    };
    for (const auto& [title, expected] : cases)
        EXPECT_EQ(BrowserGroupLabels::isPrivate(title), expected) << title.toStdString();
}
