/*
 * Checks the listing of profiles, the merged list of recent pages and the search for a page by its
 * window title, on copies of a Chromium profile put under the configuration folder. The calls take
 * just a browser name or profile paths; a folder granted through BrowserDataAccess::shared()
 * changes what they find. Tests add visits by SQL with chosen times, where a larger number is
 * newer, and a held lock sends the same questions through a copy of the database.
 */
#include "browserdata/BrowserInfoProvider.h"

#include "browserdata/BrowserDataAccess.h"
#include "browserdata/BrowserDatabaseSnapshots.h"
#include "browserdata/FixtureProfile.h"
#include "support/TestEnvironment.h"

#include <QDir>

namespace {

using Entry = BrowserInfoProvider::HistoryEntry;
using Page = BrowserInfoProvider::HistoryPage;

const QString chromium = QStringLiteral("chromium");

class BrowserHistoryTest : public TestEnvironment {
protected:
    BrowserHistoryTest() { BrowserDatabase::Snapshots::removeAll(); }
    ~BrowserHistoryTest() override { BrowserDatabase::Snapshots::removeAll(); }

    QString root() const { return folders().configuration + '/' + chromium; }
    QString profile(const QString& name) { return FixtureProfile::copyInto(root() + '/' + name); }
    // Adds a visit at a Chromium time (microseconds since 1601).
    void visit(const QString& profile, const QString& title, const QString& url, qint64 time)
    {
        // Title and address are pasted into the SQL, so neither may hold a single quote or a
        // marker such as %1, which the last arg() would fill with the time. A failed ASSERT leaves
        // this helper only, and the test goes on.
        ASSERT_EQ(FixtureProfile::execute(profile + "/History",
                                          QStringLiteral("INSERT INTO urls (title, url, last_visit_time, hidden) "
                                                         "VALUES ('%1', '%2', %3, 0)")
                                              .arg(title, url)
                                              .arg(time)),
                  0);
    }
};

const QList<Entry> fixturePages{
    {"Fixture page 2 — テスト 2", "http://127.0.0.1:8765/page2.html"},
    {"Fixture page 1 — テスト 1", "http://127.0.0.1:8765/page1.html"},
    {"Plain page (3)", "http://127.0.0.1:8765/plain.html"},
    {"Fixture page 3 — テスト 3", "http://127.0.0.1:8765/page3.html"},
    {"Fixture page 4 — テスト 4", "http://127.0.0.1:8765/page4.html"},
};

} // namespace

TEST_F(BrowserHistoryTest, ProfilesAreDefaultFirstThenByNameAndAGrantedProfileStandsAlone)
{
    for (const QString name : {"Profile 2", "Guest Profile", "System Profile", "Profile 10", "Default", "Profile"})
        QDir().mkpath(root() + '/' + name);
    // Names sort as text, so "Profile 10" comes before "Profile 2". "System Profile" and the bare
    // "Profile" are left out, while the guest profile counts.
    EXPECT_EQ(BrowserInfoProvider::profiles(chromium),
              QStringList({root() + "/Default", root() + "/Guest Profile", root() + "/Profile 10", root() + "/Profile 2"}));

    const QString granted = profile("elsewhere/Profile 3");
    // The return value is the failure, so false means the folder was kept. The chosen folder is a
    // profile itself, not a parent of profiles, and it replaces the four listed before.
    ASSERT_FALSE(BrowserDataAccess::shared().rememberSelection(granted, chromium));
    EXPECT_EQ(BrowserInfoProvider::profiles(chromium), QStringList({granted}));
}

TEST_F(BrowserHistoryTest, AMissingDataFolderHasNoProfilesAndIsNoPermissionProblem)
{
    EXPECT_TRUE(BrowserInfoProvider::profiles(chromium).isEmpty());
    EXPECT_FALSE(BrowserDataAccess::shared().hasReadErrors());
    EXPECT_TRUE(BrowserInfoProvider::recentHistory(chromium).isEmpty());
}

TEST_F(BrowserHistoryTest, RecentPagesOfTheRealProfileComeNewestFirstWithTheirJapaneseTitles)
{
    profile("Default");
    EXPECT_EQ(BrowserInfoProvider::recentHistory(chromium), fixturePages);
}

TEST_F(BrowserHistoryTest, RecentPagesOfAllProfilesMergeByTimeAndAnAddressComesOnceWithItsLatestTitle)
{
    const QString first = profile("Default");
    const QString second = profile("Profile 1");
    // Chromium's times: the fixture's visits are near 13441953759100000.
    visit(second, "Page 1, read again", "http://127.0.0.1:8765/page1.html", 13441953800000000);
    // The times are in microseconds: the second reading of page 1 is about 41 seconds after the
    // fixture's visits, and this page another 100 seconds later.
    visit(first, "A later page", "https://news.example/later", 13441953900000000);
    // Rows whose address has no host are no place to go back to.
    visit(first, "No host", "http:///nowhere", 13441954000000000);
    // These rows have the latest times, so they would head the list if they got through. "httpfoo"
    // catches a filter that looks for the letters "http" alone.
    visit(first, "No host either", "https:", 13441954000000001);
    visit(second, "Not a web address", "httpfoo", 13441954000000002);

    const QList<Entry> entries = BrowserInfoProvider::recentHistory(chromium);
    QList<Entry> expected{{"A later page", "https://news.example/later"},
                          {"Page 1, read again", "http://127.0.0.1:8765/page1.html"}};
    // Both profiles hold the same five pages, yet each address may appear once. Page 1 is already
    // in the list with its newer title, so four fixture pages follow and six entries remain.
    for (const Entry& page : fixturePages) {
        if (page.url != expected[1].url)
            expected.append(page);
    }
    EXPECT_EQ(entries, expected);
}

TEST_F(BrowserHistoryTest, FortyPagesOverThreeProfilesGiveTheFifteenLatest)
{
    const QStringList profiles{profile("Default"), profile("Profile 1"), profile("Profile 2")};
    for (int page = 0; page < 40; ++page)
        visit(profiles[page % 3], QStringLiteral("Page %1").arg(page), QStringLiteral("https://site.example/%1").arg(page),
              13441960000000000 + page);
    // Pages go round the three profiles in turn, so the latest fifteen, 39 down to 25, are five
    // from each. Reading one profile alone or cutting before the merge by time would give other
    // pages; the fixture's own visits are older and drop out.
    const QList<Entry> entries = BrowserInfoProvider::recentHistory(chromium);
    ASSERT_EQ(entries.size(), BrowserInfoProvider::recentHistoryLimit);
    for (int index = 0; index < entries.size(); ++index)
        EXPECT_EQ(entries[index].url, QStringLiteral("https://site.example/%1").arg(39 - index));
}

TEST_F(BrowserHistoryTest, APageTitleFindsItsAddressAlsoBehindACounterAndThroughALockedDatabase)
{
    const QString path = profile("Default") + "/History";
    EXPECT_EQ(BrowserInfoProvider::historyURL("Fixture page 3 — テスト 3 - Chromium", chromium),
              "http://127.0.0.1:8765/page3.html");
    // The counter at the front is removed, while the "(3)" at the end belongs to the stored title
    // and has to stay.
    EXPECT_EQ(BrowserInfoProvider::historyURL("(2) Plain page (3)", chromium), "http://127.0.0.1:8765/plain.html");
    EXPECT_FALSE(BrowserInfoProvider::historyURL("(12)", chromium)) << "only a counter";
    EXPECT_FALSE(BrowserInfoProvider::historyURL("Never visited", chromium));

    // The running browser holds its History locked: the page is still found, in a copy.
    sqlite3* browser = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &browser);
    ASSERT_EQ(sqlite3_exec(browser, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    // This title was not asked for before the lock, so its address has to come from the locked
    // database's content.
    EXPECT_EQ(BrowserInfoProvider::historyURL("Fixture page 4 — テスト 4", chromium), "http://127.0.0.1:8765/page4.html");
    EXPECT_EQ(BrowserInfoProvider::recentHistory(chromium), fixturePages);
    sqlite3_exec(browser, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(browser);
}

TEST_F(BrowserHistoryTest, ATitleOnOneSiteGivesItsLatestPageAndOnTwoSitesNone)
{
    const QString first = profile("Default");
    const QString second = profile("Profile 1");
    const QStringList profiles{first, second};
    visit(first, "Inbox", "https://mail.example/a", 13441960000000001);
    visit(second, "Inbox", "https://MAIL.example/b", 13441960000000003);
    visit(first, "(4) Inbox", "https://mail.example/c", 13441960000000002);
    // Host names compare without regard to case, so the two spellings are one site. The visit
    // ending in 3 is the newest, and its address comes back as stored, together with the profile
    // it was found in.
    EXPECT_EQ(BrowserInfoProvider::sameSitePage(BrowserInfoProvider::exactTitleSQL, "Inbox", profiles, chromium),
              Page({"https://MAIL.example/b", second}));

    // This visit is older than the others, but age does not settle it: a second site with the same
    // title makes the answer ambiguous.
    visit(first, "Inbox", "https://other.example/", 13441960000000000);
    EXPECT_FALSE(BrowserInfoProvider::sameSitePage(BrowserInfoProvider::exactTitleSQL, "Inbox", profiles, chromium));

    // A title whose numbers changed since the visit is found through its pattern.
    visit(first, "Order 1234 shipped", "https://shop.example/orders/1234", 13441960000000000);
    // 1240 was never visited. Once the browser's name is off, the title matches the visit to 1234
    // because the digits may differ, and the rest of the text has to agree.
    EXPECT_EQ(BrowserInfoProvider::unambiguousHistoryPage("Order 1240 shipped - Chromium", profiles, chromium),
              Page({"https://shop.example/orders/1234", first}));
    EXPECT_FALSE(BrowserInfoProvider::unambiguousHistoryPage("(3)", profiles, chromium));
    // A pattern character in the title is a character, not a wildcard.
    EXPECT_FALSE(BrowserInfoProvider::unambiguousHistoryPage("Order 1240 %", profiles, chromium));
}
