/*
 * Checks the helpers around a browser history lookup: cleaning a window title, turning its numbers
 * into wildcards, accepting web addresses, building a cache key and deciding when a shown result
 * is dropped. They are tested one by one on plain values, with no database or browser. An empty
 * optional in a table means that the helper declines the input.
 */
#include "browser/BrowserLookup.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

TEST(BrowserLookup, HistoryTitle)
{
    // A leading counter goes only when a space follows it, so “(3)Mail” stays whole. A browser
    // name is cut off with at most one part after it: “Page - Google Chrome - Work” becomes
    // “Page”, but “A - Chromium - B - C” is kept. A title that is nothing but the browser name is
    // kept too, so the result does not become empty.
    const QList<std::pair<QString, QString>> cases{
        {QStringLiteral("(3) Inbox - Mail - Google Chrome"), "Inbox - Mail"},
        {QStringLiteral("Page - Google Chrome - Work"), "Page"},
        {QStringLiteral("Google Chrome"), "Google Chrome"},
        {QStringLiteral("A - Chromium - B - C"), "A - Chromium - B - C"},
        {QStringLiteral("(12+) Mail"), "Mail"},
        {QStringLiteral("(3)Mail"), "(3)Mail"},
        {QStringLiteral("(3)\u3000受信トレイ - Google Chrome"), QStringLiteral("受信トレイ")},
        {QStringLiteral("\u3000ページ\u200E - Microsoft Edge\u3000"), QStringLiteral("ページ - Microsoft Edge")},
        {QString(), QString()},
    };
    for (const auto& [title, expected] : cases)
        EXPECT_EQ(BrowserLookup::historyTitle(title), expected) << title.toStdString();
}

TEST(BrowserLookup, NumberPattern)
{
    // A run of ASCII digits with its dots and commas becomes a single %, so “1.2,3” gives one
    // wildcard. Characters of the title that are special in a pattern get a backslash: in “50%
    // off_sale” the 50 turns into %, while the original % and _ become \% and \_ and match only
    // themselves. “Tab 3” and “受信 12 件” give no pattern although they hold a number.
    const QList<std::pair<QString, std::optional<QString>>> cases{
        {QStringLiteral("Issue 42 - comments"), "Issue % - comments"},
        {QStringLiteral("Tab 3"), std::nullopt},
        {QStringLiteral("Page"), std::nullopt},
        {QStringLiteral("50% off_sale"), "%\\% off\\_sale"},
        {QStringLiteral("C:\\dir 1.2,3 files"), "C:\\\\dir % files"},
        {QStringLiteral("第２章 の まとめ"), QStringLiteral("第２章 の まとめ")}, // a full-width digit is numeric, not ASCII
        {QStringLiteral("受信 12 件"), std::nullopt},
        {QStringLiteral("受信トレイ（12 件）"), QStringLiteral("受信トレイ（% 件）")},
    };
    for (const auto& [title, expected] : cases)
        EXPECT_EQ(BrowserLookup::numberPattern(title), expected) << title.toStdString();
}

TEST(BrowserLookup, WebURL)
{
    const QList<std::pair<QString, std::optional<QString>>> cases{
        {"https://example.com/a?b=1", "https://example.com/a?b=1"},
        {"http://example.com", "http://example.com"},
        {"HTTPS://Example.com/x", "HTTPS://Example.com/x"},
        {QStringLiteral("https://例え.jp/パス"), QStringLiteral("https://例え.jp/パス")},
        {"ftp://example.com/file", std::nullopt},
        {"https:///path", std::nullopt},
        {"http://", std::nullopt},
        {"plain text", std::nullopt},
        {"example.com", std::nullopt},
        {" https://example.com", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(BrowserLookup::webURL(text), expected) << text.toStdString();
}

TEST(BrowserLookup, CacheKeyIsTheJsonOfItsThreeParts)
{
    // The directory is written with “./”, “..” and a trailing slash on purpose. It must be reduced
    // to /home/u/.config/chrome, so that different spellings of one directory share a cache entry.
    const QString key = BrowserLookup::cacheKey(QStringLiteral("Google/Chrome"),
                                                QUrl::fromLocalFile("/home/u/.config/./google-chrome/../chrome/"),
                                                QStringLiteral("https://a.com/\"x\""));
    const QJsonArray parts = QJsonDocument::fromJson(key.toUtf8()).array();
    ASSERT_EQ(parts.size(), 3);
    EXPECT_EQ(parts[0].toString(), "Google/Chrome");
    EXPECT_EQ(parts[1].toString(), "/home/u/.config/chrome");
    EXPECT_EQ(parts[2].toString(), "https://a.com/\"x\"");
    EXPECT_EQ(key, BrowserLookup::cacheKey("Google/Chrome", QUrl::fromLocalFile("/home/u/.config/chrome"),
                                           "https://a.com/\"x\""));
    // Each part is a JSON string of its own, so a comma inside it does not end it, and moving “b”
    // from the third part to the first changes the key.
    EXPECT_NE(BrowserLookup::cacheKey("a", QUrl::fromLocalFile("/r"), "b,c"),
              BrowserLookup::cacheKey("a,b", QUrl::fromLocalFile("/r"), "c"));
}

TEST(BrowserLookup, ShouldClear)
{
    struct Case {
        std::optional<QString> previousTarget;
        std::optional<QString> previousURL;
        std::optional<QString> url;
        bool expected;
    };
    const QString a = "https://a.com", b = "https://b.com";
    // The current target is “t1” in each row. A different or missing previous target clears even
    // when the address is equal. With the same target, only a known address that differs from the
    // previous one clears; an unknown new address leaves the result in place.
    const QList<Case> cases{
        {std::nullopt, a, a, true},
        {"t1", a, std::nullopt, false},
        {"t1", std::nullopt, a, true},
        {"t1", a, a, false},
        {"t1", a, b, true},
        {"t0", a, a, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BrowserLookup::shouldClear(c.previousTarget, "t1", c.previousURL, c.url), c.expected);
}

TEST(BrowserLookup, HistoryQueryAndRetryDelays)
{
    // The size and the number of line breaks pin the query without repeating it here. A deliberate
    // edit of the SQL has to update both numbers, while an edit that keeps them passes unnoticed.
    EXPECT_EQ(BrowserLookup::historySQL.size(), 230);
    EXPECT_EQ(BrowserLookup::historySQL.count(u'\n'), 4);
    EXPECT_EQ(BrowserLookup::retryDelays(), QList<double>({1.0, 3.0, 8.0}));
}
