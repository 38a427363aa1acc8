/*
 * Finds visited pages by querying the History database of each profile and merging the results.
 * recentHistory and historyURL get their profiles from profiles(), while the other searches are
 * handed theirs. A profile that cannot be read adds nothing and the others still count. historyURL
 * settles for the first profile with a match, whereas sameSitePage gathers the matches of its
 * profiles and answers only when they share one host.
 */
#include "browserdata/BrowserInfoProvider.h"

#include "browser/BrowserLookup.h"
#include "browserdata/BrowserDataAccess.h"
#include "browserdata/BrowserDatabase.h"

#include <QSet>
#include <QStringDecoder>
#include <QUrl>

#include <algorithm>

namespace {

const QString historyName = QStringLiteral("History");
const QString faviconsName = QStringLiteral("Favicons");
const QString defaultProfile = QStringLiteral("Default");

// The last visits of one profile, as (title, url, time).
const QString recentHistorySQL =
    QStringLiteral("SELECT title, url, CAST(last_visit_time AS TEXT) FROM urls\n"
                   "WHERE hidden = 0 AND url LIKE 'http%' AND title != '' ORDER BY last_visit_time DESC LIMIT 20");
// Rows read per profile when the pages of one title are compared by site.
constexpr int sameSiteRowLimit = 50;

struct Visit {
    QString title;
    QString url;
    QString time;
};

// Visit times come as decimal texts: a longer text is a later time.
bool isLater(const QString& time, const QString& other)
{
    // Without the length check "99" would rank above "100", as text compares character by
    // character.
    if (time.size() != other.size())
        return time.size() > other.size();
    return time > other;
}

BrowserDatabase::PermissionCallback reportingTo(const QString& folder)
{
    return [folder](std::error_code error) { BrowserDataAccess::shared().noteReadError(folder, error); };
}

QString databaseIn(const QString& profile, const QString& name)
{
    return profile + QLatin1Char('/') + name;
}

} // namespace

// The second form accepts one bracketed prefix, whatever it holds: for "(3) Inbox" and ?1 =
// "Inbox" the first ") " is at 3, which equals 9 - 5 - 1. "(a) (3) Inbox" fails, as its first ") "
// is at 3 but 13 - 5 - 1 is 7.
const QString BrowserInfoProvider::exactTitleSQL = QStringLiteral(
    "SELECT url, CAST(last_visit_time AS TEXT) FROM urls\n"
    "WHERE (title = ?1 OR (substr(title, 1, 1) = '(' AND substr(title, -length(?1)) = ?1\n"
    "    AND instr(title, ') ') = length(title) - length(?1) - 1)) AND url LIKE 'http%'\n"
    "ORDER BY last_visit_time DESC");

// A literal % or _ in the argument must come escaped with a backslash. The columns match those of
// exactTitleSQL, since sameSitePage reads either result as address and time.
const QString BrowserInfoProvider::titlePatternSQL = QStringLiteral(
    "SELECT url, CAST(last_visit_time AS TEXT) FROM urls\n"
    "WHERE title LIKE ?1 ESCAPE '\\' AND url LIKE 'http%' ORDER BY last_visit_time DESC");

QStringList BrowserInfoProvider::profiles(const QString& folder)
{
    BrowserDataAccess& access = BrowserDataAccess::shared();
    const QString root = access.root(folder);
    std::error_code error;
    const std::optional<QStringList> names = BrowserDataAccess::listNames(root, error);
    if (!names) {
        access.noteReadError(folder, error);
        return {};
    }
    access.noteReadable(folder);
    if (names->contains(faviconsName))
        return {root};
    QStringList profileNames;
    std::copy_if(names->cbegin(), names->cend(), std::back_inserter(profileNames), &BrowserDataAccess::isProfileName);
    // Names other than Default compare as plain text, so "Profile 10" would come before "Profile
    // 2". The order matters to historyURL, which stops at the first match.
    std::sort(profileNames.begin(), profileNames.end(), [](const QString& a, const QString& b) {
        if ((a == defaultProfile) != (b == defaultProfile))
            return a == defaultProfile;
        return a < b;
    });
    QStringList folders;
    for (const QString& name : profileNames)
        folders.append(databaseIn(root, name));
    return folders;
}

QList<BrowserInfoProvider::HistoryEntry> BrowserInfoProvider::recentHistory(const QString& folder)
{
    QList<Visit> visits;
    for (const QString& profile : profiles(folder)) {
        // The query's own LIMIT of 20 takes effect before defaultLimit does, so three profiles
        // give at most 60 visits to merge.
        const auto rows = BrowserDatabase::readRows(databaseIn(profile, historyName), recentHistorySQL, {},
                                                    BrowserDatabase::defaultLimit, reportingTo(folder));
        for (const BrowserDatabase::Row& row : rows.value_or(QList<BrowserDatabase::Row>())) {
            // A row without a web address and host is no page a person can go back to.
            if (row.size() >= 3 && BrowserLookup::webURL(row[1]))
                visits.append({row[0], row[1], row[2]});
        }
    }
    // Sorting must come before duplicates are dropped, so that an address visited in two profiles
    // keeps its latest title and place. Equal times keep the profile order.
    std::stable_sort(visits.begin(), visits.end(),
                     [](const Visit& a, const Visit& b) { return isLater(a.time, b.time); });
    QList<HistoryEntry> entries;
    QSet<QString> taken;
    for (const Visit& visit : visits) {
        if (entries.size() == recentHistoryLimit)
            break;
        if (taken.contains(visit.url))
            continue;
        taken.insert(visit.url);
        entries.append({visit.title, visit.url});
    }
    return entries;
}

std::optional<QString> BrowserInfoProvider::historyURL(const QString& title, const QString& folder)
{
    const QString pageTitle = BrowserLookup::historyTitle(title);
    if (pageTitle.isEmpty())
        return std::nullopt;
    for (const QString& profile : profiles(folder)) {
        const auto value = BrowserDatabase::readBlob(databaseIn(profile, historyName), BrowserLookup::historySQL,
                                                     {pageTitle}, reportingTo(folder));
        if (!value)
            continue;
        // Stateless makes a sequence cut off at the end count as an error instead of being held
        // for more input. Decoding runs on the conversion to QString, so hasError() tells
        // something only after it.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decoder.decode(*value);
        if (!decoder.hasError())
            return text;
    }
    return std::nullopt;
}

std::optional<BrowserInfoProvider::HistoryPage> BrowserInfoProvider::sameSitePage(const QString& sql,
                                                                                  const QString& argument,
                                                                                  const QStringList& profiles,
                                                                                  const QString& folder)
{
    struct Candidate {
        QString url;
        QString time;
        QString profile;
    };
    QList<Candidate> candidates;
    QSet<QString> hosts;
    for (const QString& profile : profiles) {
        // Both title queries sort newest first, so a second host is noticed only among the latest
        // 50 matches of a profile.
        const auto rows = BrowserDatabase::readRows(databaseIn(profile, historyName), sql, {argument},
                                                    sameSiteRowLimit, reportingTo(folder));
        for (const BrowserDatabase::Row& row : rows.value_or(QList<BrowserDatabase::Row>())) {
            if (row.size() < 2)
                continue;
            candidates.append({row[0], row[1], profile});
            const QUrl url(row[0]);
            // Only the host is compared: scheme and port play no part, and a subdomain counts as
            // another site.
            if (url.isValid() && !url.host().isEmpty())
                hosts.insert(url.host().toLower());
        }
    }
    // Pages of one title on several sites leave it open which one a tab shows.
    if (hosts.size() != 1)
        return std::nullopt;
    // One host implies at least one candidate, so front() exists.
    const Candidate* latest = &candidates.front();
    for (const Candidate& candidate : candidates) {
        // On equal times the profile listed first wins.
        if (isLater(candidate.time, latest->time))
            latest = &candidate;
    }
    return HistoryPage{latest->url, latest->profile};
}

std::optional<BrowserInfoProvider::HistoryPage> BrowserInfoProvider::unambiguousHistoryPage(
    const QString& title, const QStringList& profiles, const QString& folder)
{
    const QString pageTitle = BrowserLookup::historyTitle(title);
    if (pageTitle.isEmpty())
        return std::nullopt;
    // No match and matches on several hosts both come back as nothing, so the number pattern is
    // tried in either case.
    if (auto page = sameSitePage(exactTitleSQL, pageTitle, profiles, folder))
        return page;
    if (const std::optional<QString> pattern = BrowserLookup::numberPattern(pageTitle))
        return sameSitePage(titlePatternSQL, *pattern, profiles, folder);
    return std::nullopt;
}
