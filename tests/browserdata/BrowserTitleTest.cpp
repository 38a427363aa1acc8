/*
 * Checks how tab and window titles are reduced to the page's own title, and what is learned from
 * the parts taken off. The tables cover three levels: parse() with its flags and clean(),
 * windowCore() for titles with a browser and profile name, and givenWindowName(), which compares
 * such a core with the active tab.
 */
#include "browserdata/BrowserTitle.h"

#include <QList>

#include <gtest/gtest.h>

TEST(BrowserTitle, Parse)
{
    struct Case {
        QString text;
        QString title;
        bool pinned;
        bool mediaActive;
    };
    // Parts come off the end one after another, and a part has to match as a whole: "120 MB" goes,
    // "120 MB used" stays. Camera and microphone use set mediaActive, audio playing does not.
    // Without a separator "Pinned" is a title, and with no decoration to remove the outer spaces
    // stay.
    const QList<Case> cases{
        {"Docs - Pinned", "Docs", true, false},
        {"Docs - Audio playing - Pinned", "Docs", true, false},
        {"Call - camera recording", "Call", false, true},
        {"Call - Camera recording - Pinned", "Call", true, true},
        {"Report - 120 MB", "Report", false, false},
        {"Report - 1,024.5KB", "Report", false, false},
        {"Report - 120 MB used", "Report - 120 MB used", false, false},
        {"Report - Memory usage - 120 MB", "Report", false, false},
        {"Pinned", "Pinned", false, false},
        {"Pinned pages guide", "Pinned pages guide", false, false},
        {QStringLiteral("Inbox\u200E - Mail\u200B"), "Inbox - Mail", false, false},
        {QStringLiteral("資料 - 固定済み"), QStringLiteral("資料"), true, false},
        {QStringLiteral("会議 - マイクを使用中 - 音声を再生中"), QStringLiteral("会議"), false, true},
        {QStringLiteral("会議 - \u3000ミュート\u3000"), QStringLiteral("会議"), false, false},
        {" Page  - Inbox", " Page  - Inbox", false, false},
        {"Page - Google Chrome", "Page", false, false},
        {" - Pinned", "", true, false},
    };
    for (const Case& c : cases) {
        const BrowserTitle::Parsed parsed = BrowserTitle::parse(c.text);
        EXPECT_EQ(parsed.title, c.title) << c.text.toStdString();
        EXPECT_EQ(parsed.pinned, c.pinned) << c.text.toStdString();
        EXPECT_EQ(parsed.mediaActive, c.mediaActive) << c.text.toStdString();
        EXPECT_EQ(BrowserTitle::clean(c.text), c.title) << c.text.toStdString();
    }
}

TEST(BrowserTitle, WindowCore)
{
    // The browser's name may be last or have one profile name after it. With "B - C" behind it the
    // title is left alone, and a trailing "Pinned" costs just itself, leaving the name and
    // profile.
    const QList<std::pair<QString, QString>> cases{
        {"Inbox - Google Chrome - Work", "Inbox"},
        {"Inbox - Google Chrome", "Inbox"},
        {"Google Chrome", "Google Chrome"},
        {"A - Google Chrome - B - C", "A - Google Chrome - B - C"},
        {"Mail - Microsoft Edge - Work", "Mail"},
        {"Mail - Microsoft Edge - Work - Pinned", "Mail - Microsoft Edge - Work"},
        {"Microsoft Edge - Work", "Microsoft Edge - Work"},
        {"Docs - Pinned - Google Chrome Beta", "Docs"},
        {QStringLiteral("\u3000受信トレイ\u3000 - Google Chrome - 仕事"), QStringLiteral("受信トレイ")},
        {"Mail - Google Chrome ", "Mail"}, // not the name as a whole, but still a decoration
        {"", ""},
    };
    for (const auto& [title, expected] : cases)
        EXPECT_EQ(BrowserTitle::windowCore(title), expected) << title.toStdString();
}

TEST(BrowserTitle, GivenWindowName)
{
    struct Case {
        QString windowTitle;
        std::optional<QString> activeTab;
        std::optional<QString> expected;
    };
    // A name counts as given when the window's core differs from the active tab, compared without
    // outer spaces, tabs or wide spaces. An unknown tab leaves nothing to compare with, and an
    // empty core is no name.
    const QList<Case> cases{
        {"Project X - Google Chrome", "Inbox", "Project X"},
        {"Project X - Google Chrome", "  Project X\t", std::nullopt},
        {QStringLiteral("企画 - Google Chrome"), QStringLiteral("\u3000企画\u3000"), std::nullopt},
        {"Project X - Google Chrome", std::nullopt, std::nullopt},
        {"Google Chrome - Work - Pinned", "Inbox", "Google Chrome - Work"},
        {" - Google Chrome", "Inbox", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BrowserTitle::givenWindowName(c.windowTitle, c.activeTab), c.expected)
            << c.windowTitle.toStdString();
}
