/*
 * Checks text helpers that must treat Unicode as a reader sees it: trimming full-width and
 * no-break spaces, finding digits beyond ASCII, and counting characters rather than code units.
 */
#include "browser/UnicodeText.h"

#include <gtest/gtest.h>

TEST(UnicodeText, TrimsUnicodeWhiteSpace)
{
    const QString text = QStringLiteral("\u3000\t 受信\u3000トレイ \u00A0\n");
    EXPECT_EQ(UnicodeText::trimmedSpacesAndNewlines(text), QStringLiteral("受信\u3000トレイ"));
    // Trimming spaces alone stops at the final newline, so the no-break space before it stays as
    // well.
    EXPECT_EQ(UnicodeText::trimmedSpaces(text), QStringLiteral("受信\u3000トレイ \u00A0\n"));
    EXPECT_EQ(UnicodeText::trimmedSpaces(QStringLiteral(" \u2003x\u3000")), "x");
    EXPECT_EQ(UnicodeText::trimmedSpacesAndNewlines(QStringLiteral(" \n ")), "");
}

TEST(UnicodeText, TrimWalksWholeCodePoints)
{
    // The emoji is two UTF-16 units, so trimming by unit could neither match it nor keep it whole.
    const QString emoji = QStringLiteral("😀");
    EXPECT_EQ(UnicodeText::trimmed(emoji + "a" + emoji, [](char32_t c) { return c == U'😀'; }), "a");
    EXPECT_EQ(UnicodeText::trimmed(emoji, [](char32_t c) { return c == U'a'; }), emoji);
}

TEST(UnicodeText, NumericAndCharacterCount)
{
    EXPECT_TRUE(UnicodeText::containsNumeric(QStringLiteral("第２章")));
    EXPECT_TRUE(UnicodeText::containsNumeric(QStringLiteral("①")));
    EXPECT_FALSE(UnicodeText::containsNumeric(QStringLiteral("ページ")));
    // The accent joins its letter and the emoji counts once: six UTF-16 units, four characters.
    EXPECT_EQ(UnicodeText::characterCount(QStringLiteral("e\u0301😀ab")), 4);
    EXPECT_EQ(UnicodeText::characterCount(QString()), 0);
}
