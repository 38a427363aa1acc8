/*
 * Checks how search text is split into terms and folded for comparison.
 */
#include "switcher/SearchText.h"

#include <gtest/gtest.h>

TEST(SearchText, termsSplitAtEveryWhiteSpace)
{
    // The ideographic space U+3000 and the no-break space U+00A0 split words just as a tab does,
    // and space at either end yields no empty term.
    EXPECT_EQ(SearchText::terms(QStringLiteral("  foo\tbar\u3000baz\u00a0qux\n")),
              (QStringList{"foo", "bar", "baz", "qux"}));
    EXPECT_TRUE(SearchText::terms(QStringLiteral(" \u2003 ")).isEmpty());
}

TEST(SearchText, comparisonIgnoresCaseDiacriticsAndWidth)
{
    struct Case {
        QString text;
        QString term;
        bool found;
    };
    const Case cases[] = {
        {QStringLiteral("Release Notes"), QStringLiteral("NOTES"), true},
        {QStringLiteral("Café Résumé"), QStringLiteral("cafe resume"), true},
        {QStringLiteral("ÜBER"), QStringLiteral("über"), true},
        {QStringLiteral("ＡＢＣ会議"), QStringLiteral("abc会議"), true},
        {QStringLiteral("Release"), QStringLiteral("notes"), false},
        {QStringLiteral(""), QStringLiteral("a"), false},
    };
    // Both sides are folded before the substring check, so capitals or accents may stand in the
    // text, the term or both.
    for (const Case& c : cases)
        EXPECT_EQ(SearchText::folded(c.text).contains(SearchText::folded(c.term)), c.found) << c.text.toStdString();
}
