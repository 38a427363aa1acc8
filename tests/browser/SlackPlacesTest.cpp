/*
 * Checks which places are offered for a Slack window. Most tests pass slackTargets a window, the
 * title being looked at (or none), the targets a sidebar scan found and a PlaceRecents, then
 * compare the tokens that come back: fixed views first, recent channels after them. PlaceRecents
 * keeps its list in the settings under defaultsKey, so tests also write or remove that entry
 * directly and build a second PlaceRecents to see what was stored. The remaining test covers the
 * step from a web client address to the deep link by which a channel is identified.
 */
#include "browser/SidebarSources.h"
#include "browser/SlackSidebar.h"

#include "support/SimDesktopTest.h"
#include "support/SimSidebar.h"
#include "windows/L10n.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// A Slack window's places: its four fixed views and the channels recently open in Slack.
namespace {

using platform::Element;
using Kind = BrowserNavigationTarget::Kind;
using Targets = QList<BrowserNavigationTarget>;
using Channel = PlaceRecents::Channel;

constexpr pid_t slackPid = 70;
const QString generalLink = QStringLiteral("slack://channel?team=T01&id=C01");
// The team part starts with E here and with T in generalLink; both forms must be accepted, as the
// address test below shows.
const QString randomLink = QStringLiteral("slack://channel?team=E02&id=C02");

class SlackPlacesTest : public SimDesktopTest {
protected:
    // The initialisers of tree and window run before this body, so the simulated window is set up
    // before the process is launched.
    SlackPlacesTest() { launch(slackPid, "com.tinyspeck.slackmacgap"); }

    // The "r:" prefix marks a target as scanned. In the expected token lists it tells a real
    // sidebar row from a synthetic view ("slack-view:" and its key) and from a recent channel (its
    // link).
    static BrowserNavigationTarget tab(const QString& title, std::optional<QString> groupToken = std::nullopt)
    {
        BrowserNavigationTarget target;
        target.kind = Kind::tab;
        target.token = "r:" + title;
        target.title = title;
        target.groupToken = groupToken;
        return target;
    }
    static QStringList tokens(const Targets& targets)
    {
        QStringList list;
        for (const BrowserNavigationTarget& t : targets)
            list.append(t.token);
        return list;
    }
    static QStringList titles(const Targets& targets)
    {
        QStringList list;
        for (const BrowserNavigationTarget& t : targets)
            list.append(t.title);
        return list;
    }
    // Writes the raw JSON past PlaceRecents::note, so a test can plant entries that reading has to
    // refuse.
    void store(const QJsonArray& channels)
    {
        settings().setBytes(PlaceRecents::defaultsKey, QJsonDocument(channels).toJson(QJsonDocument::Compact));
    }

    // Must stay declared before window, whose initialiser calls it.
    SimSidebar tree{desktop(), slackPid};
    Element window = tree.window(1, {}, "general - Team - Slack");
};

} // namespace

TEST_F(SlackPlacesTest, AWindowWithoutFixedViewsInItsSidebarOffersTheFourSyntheticOnes)
{
    PlaceRecents recents(settings());
    recents.note({"general", generalLink});
    // The scanned rows "general" and "design" are neither fixed views nor in a section, and
    // neither comes back as a row. The "general" in the result is the noted channel, which is why
    // its token is the link and not "r:general".
    const Targets places = SidebarSources::slackTargets(window, std::nullopt, {tab("general"), tab("design")}, recents);
    EXPECT_EQ(tokens(places), (QStringList{"slack-view:未読メッセージ", "slack-view:スレッド", "slack-view:下書き＆送信済み",
                                           "slack-view:アクティビティ", generalLink}));
    // A synthetic view has no sidebar row to point at, so it carries the window itself as its
    // element and no open action.
    for (qsizetype i = 0; i < 4; ++i) {
        EXPECT_EQ(places[i].element, window);
        EXPECT_EQ(places[i].title, L10n::text(SlackSidebar::fixedViewKeys()[i]));
        EXPECT_FALSE(places[i].open);
    }
    EXPECT_EQ(places[4].title, "general");
    EXPECT_EQ(places[4].groupName, L10n::text("最近開いたチャンネル"));
    EXPECT_EQ(places[4].groupToken, std::nullopt);
    // A recent channel's token, its address and its open action are the same link, so the link
    // alone identifies and opens it.
    EXPECT_EQ(places[4].open, BrowserNavigationTarget::SyntheticOpen{generalLink});
    EXPECT_EQ(places[4].url, generalLink);
}

TEST_F(SlackPlacesTest, ViewsTheSidebarShowsReplaceTheSyntheticOnesInRankOrder)
{
    PlaceRecents recents(settings());
    // The rows are given in an order other than the rank order, so the result can only be right if
    // it is sorted by rank: unreads, threads, drafts, activity. "ALL UNREADS" and "Unreads"
    // compete for the first rank. "Threads" has a group token and is passed over, so the synthetic
    // threads view fills its rank. "general" is no fixed view and is dropped.
    const Targets scanned{tab("Activity 3"), tab("Drafts & sent"), tab("ALL UNREADS"), tab("Unreads"),
                          tab("Threads", QStringLiteral("s1:Starred")), tab("general")};
    const Targets places = SidebarSources::slackTargets(window, std::nullopt, scanned, recents);
    EXPECT_EQ(tokens(places), (QStringList{"r:ALL UNREADS", "slack-view:スレッド", "r:Drafts & sent", "r:Activity 3"}))
        << "the first of two unread rows wins; a view inside a section is not taken";
}

TEST_F(SlackPlacesTest, SyntheticViewsAreToldApartByTheirKeyInEitherLanguage)
{
    for (const AppLanguage language : {AppLanguage::japanese, AppLanguage::english}) {
        L10n::shared().select(language);
        PlaceRecents recents(settings());
        const Targets places = SidebarSources::slackTargets(window, std::nullopt, {}, recents);
        // An assertion rather than an expectation, because the lines below index four places.
        ASSERT_EQ(places.size(), 4);
        // routingTitle has to give a title the sidebar functions recognise although the shown
        // title changes with the language. Drafts has no shortcut, so it is checked with isDrafts
        // instead.
        EXPECT_EQ(SlackSidebar::fixedViewShortcut(SlackSidebar::routingTitle(places[0])), 0);
        EXPECT_EQ(SlackSidebar::fixedViewShortcut(SlackSidebar::routingTitle(places[1])), 17);
        EXPECT_TRUE(SlackSidebar::isDrafts(SlackSidebar::routingTitle(places[2])));
        EXPECT_EQ(SlackSidebar::fixedViewShortcut(SlackSidebar::routingTitle(places[3])), 46);
        EXPECT_EQ(SlackSidebar::symbol(SlackSidebar::routingTitle(places[0])), "text.bubble");
        // Ranked again, a synthetic view keeps its place whatever its shown title.
        EXPECT_EQ(tokens(SidebarSources::slackTargets(window, std::nullopt, places, recents)), tokens(places));
    }
    // The loop ends with English selected, so this looks up the English title. The Japanese key
    // itself is a recognised title with shortcut 0, so the check depends on the order of the
    // languages in the loop.
    EXPECT_EQ(SlackSidebar::fixedViewShortcut(L10n::text("未読メッセージ")), std::nullopt)
        << "the English title alone names no view, which is why routing goes by the key";
    // The selected language is shared state and would carry over into later tests.
    L10n::shared().select(AppLanguage::system);
}

TEST_F(SlackPlacesTest, TheChannelOfTheWindowLookedAtIsNoted)
{
    const Element page = tree.node("AXWebArea", {{"AXURL", QUrl("https://app.slack.com/client/T01/C01")}});
    // The page lies in a group below the window, so its address is found only by descending into
    // the children.
    desktop().setAttribute(window, "AXChildren", QList<Element>{tree.group({page})});
    PlaceRecents recents(settings());
    // The page already shows a channel here; only the missing title keeps it from being noted.
    SidebarSources::slackTargets(window, std::nullopt, {}, recents);
    EXPECT_TRUE(recents.recent().isEmpty()) << "a window nobody looks at notes nothing";
    // The name and the link come from different places: "general" from the window title, without
    // its leading mark and its team and Slack parts, and the link from the page address, where
    // client/T01/C01 becomes team=T01&id=C01.
    const Targets places = SidebarSources::slackTargets(window, QStringLiteral("* general - Team - Slack"), {}, recents);
    EXPECT_EQ(recents.recent(), (QList<Channel>{{"general", generalLink}}));
    EXPECT_EQ(titles(places).last(), "general");

    // An id starting with D gives no channel link, so nothing is noted although the window is
    // looked at and its title has a usable name.
    desktop().setAttribute(page, "AXURL", QStringLiteral("https://app.slack.com/client/T01/D01"));
    SidebarSources::slackTargets(window, QStringLiteral("Alex - Team - Slack"), {}, recents);
    EXPECT_EQ(recents.recent().size(), 1) << "a direct message is no channel";
}

TEST_F(SlackPlacesTest, DeepLinksComeOnlyFromChannelAddressesOfTheWebClient)
{
    struct Case {
        const char* address;
        std::optional<QString> link;
    };
    // A trailing slash is tolerated. Another scheme or host, a further path part, an id starting
    // with D or G, and lower-case ids each give no link.
    const Case cases[] = {
        {"https://app.slack.com/client/T01/C01", generalLink},
        {"https://app.slack.com/client/E02/C02/", randomLink},
        {"http://app.slack.com/client/T01/C01", std::nullopt},
        {"https://evil.example/client/T01/C01", std::nullopt},
        {"https://app.slack.com/client/T01/C01/thread", std::nullopt},
        {"https://app.slack.com/client/T01/D01", std::nullopt},
        {"https://app.slack.com/client/T01/G01", std::nullopt},
        {"https://app.slack.com/client/t01/c01", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SidebarSources::slackChannelLink(QUrl(c.address)), c.link) << c.address;
}

TEST_F(SlackPlacesTest, RecentChannelsMoveToTheFrontAndKeepTen)
{
    PlaceRecents recents(settings());
    recents.note({"general", generalLink});
    recents.note({"random", randomLink});
    // The link decides what counts as the same channel. This note renames the existing entry and
    // moves it to the front, leaving two entries rather than three.
    recents.note({"general (renamed)", generalLink});
    EXPECT_EQ(recents.recent(), (QList<Channel>{{"general (renamed)", generalLink}, {"random", randomLink}}));
    // Removing the stored entry leaves the list in memory as it was. If noting the first channel
    // again wrote anything, the entry would reappear.
    settings().remove(PlaceRecents::defaultsKey);
    recents.note({"general (renamed)", generalLink});
    EXPECT_FALSE(settings().bytesValue(PlaceRecents::defaultsKey)) << "the channel already first writes nothing";
    // Eleven new channels on top of the two held make thirteen, so the oldest drop out and c10,
    // noted last, is first.
    for (int i = 0; i < 11; ++i)
        recents.note({QStringLiteral("c%1").arg(i), QStringLiteral("slack://channel?team=T1&id=C%1").arg(i)});
    EXPECT_EQ(recents.recent().size(), PlaceRecents::capacity);
    EXPECT_EQ(recents.recent().first().name, "c10");
    EXPECT_EQ(PlaceRecents(settings()).recent(), recents.recent()) << "read back as stored";
}

TEST_F(SlackPlacesTest, StoredChannelsAreReadBackTrimmedAndChecked)
{
    // One good entry, four to refuse, then twelve good ones. The refused four have a web address,
    // a D id, a host other than "channel" and an extra query item. Thirteen remain and are cut to
    // capacity, so "c0" directly after "ok" shows that the refused ones took no slots.
    QJsonArray stored;
    stored.append(QJsonObject{{"name", "ok"}, {"url", generalLink}});
    stored.append(QJsonObject{{"name", "web"}, {"url", "https://evil.example/"}});
    stored.append(QJsonObject{{"name", "dm"}, {"url", "slack://channel?team=T01&id=D01"}});
    stored.append(QJsonObject{{"name", "other host"}, {"url", "slack://open?team=T01&id=C01"}});
    stored.append(QJsonObject{{"name", "more"}, {"url", "slack://channel?team=T01&id=C01&x=1"}});
    for (int i = 0; i < 12; ++i)
        stored.append(QJsonObject{{"name", QStringLiteral("c%1").arg(i)}, {"url", QStringLiteral("slack://channel?team=T1&id=C%1").arg(i)}});
    store(stored);
    const QList<Channel> read = PlaceRecents(settings()).recent();
    ASSERT_EQ(read.size(), PlaceRecents::capacity);
    EXPECT_EQ(read[0], (Channel{"ok", generalLink}));
    EXPECT_EQ(read[1].name, "c0");

    // An entry without a link is dropped, and bytes that are not JSON read as an empty list.
    store(QJsonArray{QJsonObject{{"name", "no url"}}});
    EXPECT_TRUE(PlaceRecents(settings()).recent().isEmpty());
    settings().setBytes(PlaceRecents::defaultsKey, "not json");
    EXPECT_TRUE(PlaceRecents(settings()).recent().isEmpty());
}
