/*
 * Pins the phrases and patterns that recognise browser interface text in English and Japanese.
 * Fixed phrases are compared with a whole label after trimming and lower-casing, while group
 * labels go through lists of regular expressions whose first capture holds the count or the name.
 * Many rows are near misses, such as a state word inside a group name, because a looser pattern
 * would still pass the plain rows.
 */
#include "browser/ChromiumUIText.h"

#include <gtest/gtest.h>

namespace {

struct TextCase {
    QString text;
    bool expected;
};

// Tries the patterns in list order and returns the first capture of the first one that matches. An
// empty optional means that no pattern matched; a match whose group took no part would give a null
// string instead, which the tables do not accept as “no name”.
std::optional<QString> capture(const QList<QRegularExpression>& expressions, const QString& label)
{
    for (const QRegularExpression& expression : expressions) {
        const QRegularExpressionMatch match = expression.match(label);
        if (match.hasMatch())
            return match.captured(1);
    }
    return std::nullopt;
}

} // namespace

TEST(ChromiumUIText, MatchesTrimsAndLowerCasesTheText)
{
    // Covers an attribute that is absent, as opposed to the empty text in the table below. Neither
    // matches.
    EXPECT_FALSE(ChromiumUIText::matches(ChromiumUIText::closeTab(), std::nullopt));
    // The whole text must equal a phrase: “close tab now” begins with one and still fails. The
    // ideographic space U+3000 is trimmed like an ordinary one.
    const QList<TextCase> cases{
        {"  Close Tab\n", true},
        {QStringLiteral("\u3000タブを閉じる\u3000"), true},
        {"New Tab", false},
        {"close tab now", false},
        {"", false},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(ChromiumUIText::matches(ChromiumUIText::closeTab(), c.text), c.expected) << c.text.toStdString();
    EXPECT_TRUE(ChromiumUIText::matches(ChromiumUIText::newTabNextTo(), QStringLiteral("New Tab to the Right")));
    EXPECT_TRUE(ChromiumUIText::matches(ChromiumUIText::newTabInGroup(), QStringLiteral("グループにタブを追加")));
    EXPECT_TRUE(ChromiumUIText::matches(ChromiumUIText::newTabButton(), QStringLiteral(" 新しいタブ ")));
}

TEST(ChromiumUIText, NormalizedRemovesOnlyInvisibleMarks)
{
    // The marks U+200E and U+200B go wherever they stand, even inside a word. Spaces stay,
    // including the trailing U+3000 in the second check, so a caller that needs trimmed text has
    // to trim it separately.
    EXPECT_EQ(ChromiumUIText::normalized(QStringLiteral("Inbox\u200E (3) - Mail\u200B")), "Inbox (3) - Mail");
    EXPECT_EQ(ChromiumUIText::normalized(QStringLiteral("\u200B受信\u200Eトレイ \u3000")),
              QStringLiteral("受信トレイ \u3000"));
}

TEST(ChromiumUIText, CollapsedStateIsReadAfterTheGroupNameAndCount)
{
    // Several rows come in pairs. “Collapsed ideas” as a group name gives false, and the same
    // label with “ - Collapsed” added gives true. Searching the whole label for the word would get
    // the first of them wrong.
    const QList<TextCase> cases{
        {QStringLiteral("Group “Work” - 3 tabs - Collapsed"), true},
        {QStringLiteral("Group \"Work\" - 3 tabs - collapsed"), true},
        {QStringLiteral("グループ「仕事」 - 3 個のタブ - 折りたたみ表示中"), true},
        {QStringLiteral("名前のないグループ - 2 個のタブ 折りたたみ表示中"), true},
        {QStringLiteral("Group “Work” - 3 tabs"), false},
        {QStringLiteral("Group “Collapsed ideas” - 3 tabs"), false},
        {QStringLiteral("グループ「折りたたみ表示中」 - 3 個のタブ"), false},
        {QStringLiteral("Group “Collapsed ideas” - 3 tabs - Collapsed"), true},
        // Chromium on Linux lists the tabs before the state: only the state counts.
        {QStringLiteral(" group Later - 1 tab, •  Later reading - Collapsed"), true},
        {QStringLiteral(" group Work - 2 tabs, •  Collapsed view - Work, •  Plan - Expanded"), false},
        {QStringLiteral(" unnamed group - 1 tab, •  Page 1 - Collapsed"), true},
        // A label in a form the patterns do not know is tested whole.
        {QStringLiteral("Work - COLLAPSED"), true},
        {QStringLiteral("Work"), false},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(ChromiumUIText::isCollapsedGroup(c.text), c.expected) << c.text.toStdString();
}

TEST(ChromiumUIText, MediaActivityPhrases)
{
    // An English phrase has to fill the label, so a trailing “started” makes it fail. The Japanese
    // rows need both parts: “マイク” and “使用” each give false alone, while “マイクを使用中” gives true.
    const QList<TextCase> cases{
        {"  Camera recording  ", true},
        {"camera recording started", false},
        {"Desktop content shared", true},
        {QStringLiteral("マイクを使用中"), true},
        {QStringLiteral("カメラで録画しています"), true},
        {QStringLiteral("画面を共有しています"), true},
        {QStringLiteral("タブのコンテンツを共有中"), true},
        {QStringLiteral("共有"), false},
        {QStringLiteral("マイク"), false},
        {QStringLiteral("使用"), false},
        {"", false},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(ChromiumUIText::isMediaActivity(c.text), c.expected) << c.text.toStdString();
}

TEST(ChromiumUIText, GroupPatternsCaptureCountAndName)
{
    struct Case {
        QString label;
        std::optional<QString> count;
        std::optional<QString> name;
    };
    // The count is captured as text and keeps its comma; turning it into a number is a later step.
    // Case is ignored in matching but kept in the name. “3 tablets” must fail, so the word has to
    // end after “tab” or “tabs”. In “group Q1 - plans - 1 tab” the name holds a separator itself,
    // so it runs up to the one before the count.
    const QList<Case> cases{
        {QStringLiteral("Group “Work” - 1,234 tabs"), "1,234", "Work"},
        {QStringLiteral("Group \"Work\" - 1 tab"), "1", "Work"},
        {QStringLiteral("group “work” - 2 TABS"), "2", "work"},
        {QStringLiteral("Unnamed group - 2 tabs"), "2", std::nullopt},
        {QStringLiteral("グループ「仕事」 - 3 個のタブ"), "3", QStringLiteral("仕事")},
        {QStringLiteral("\u3000グループ「仕事」\u3000-\u30003個のタブ"), "3", QStringLiteral("仕事")},
        {QStringLiteral("名前のないグループ - 3 個のタブ"), "3", std::nullopt},
        {QStringLiteral("Group “Work” - 3 tablets"), std::nullopt, std::nullopt},
        {QStringLiteral("Work - 3 tabs"), std::nullopt, std::nullopt},
        {QStringLiteral(" group Work - 2 tabs, •  Work plan, •  Work budget - Expanded"), "2", "Work"},
        {QStringLiteral(" group Q1 - plans - 1 tab, •  Page - Collapsed"), "1", "Q1 - plans"},
        {QStringLiteral(" unnamed group - 1 tab, •  Page 1 - Expanded"), "1", std::nullopt},
        {QStringLiteral(" group Work - 2 tablets"), std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        // Both lists see the same label, so an unnamed group must yield its count while no name
        // pattern matches it.
        EXPECT_EQ(capture(ChromiumUIText::groupTabCount(), c.label), c.count) << c.label.toStdString();
        EXPECT_EQ(capture(ChromiumUIText::groupName(), c.label), c.name) << c.label.toStdString();
    }
}

TEST(ChromiumUIText, ListsKeepTheirOrder)
{
    // “Google Chrome” is the beginning of the three names before it. If it came first, a search in
    // list order would stop there and leave “Beta” or “Dev” behind as if it were other text.
    EXPECT_EQ(ChromiumUIText::browserNames().indexOf("Google Chrome"), 3);
    EXPECT_EQ(ChromiumUIText::browserNames().first(3),
              QStringList({"Google Chrome Canary", "Google Chrome Beta", "Google Chrome Dev"}));
    EXPECT_EQ(ChromiumUIText::tabStates().size(), 16);
    // Index 0 and index 8 hold the word for a pinned tab in Japanese and in English. Inserting a
    // state in front of either shifts it and fails here.
    EXPECT_EQ(ChromiumUIText::tabStates().at(0), QStringLiteral("固定済み"));
    EXPECT_EQ(ChromiumUIText::tabStates().at(8), "Pinned");
    EXPECT_EQ(ChromiumUIText::groupTabCount().size(), 3);
    EXPECT_EQ(ChromiumUIText::groupName().size(), 3);
}
