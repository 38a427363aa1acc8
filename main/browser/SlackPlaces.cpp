#include "browser/SidebarSources.h"

#include "browser/SidebarWalk.h"
#include "browser/SlackSidebar.h"
#include "windows/L10n.h"


// The places of a Slack window: its fixed views and the channels recently open in Slack.
namespace {

using Kind = BrowserNavigationTarget::Kind;
using platform::Element;

// The host of Slack's web client, whose channel addresses Slack's windows show.
const QString webClientHost = QStringLiteral("app.slack.com");
const QString webScheme = QStringLiteral("https");
const QString clientPiece = QStringLiteral("client");
const QString recentChannelsKey = QStringLiteral("最近開いたチャンネル");
const QString webAreaRole = QStringLiteral("AXWebArea");
const QString urlAttribute = QStringLiteral("AXURL");
// Where a title that names no fixed view sorts.
constexpr int unrankedView = 9;

// Accepts the attribute as a URL or as text. Text that fails strict parsing comes back as an
// invalid QUrl, not as nullopt, and then fails the scheme test in `slackChannelLink`.
std::optional<QUrl> addressOf(const std::optional<platform::AXValue>& value)
{
    if (!value)
        return std::nullopt;
    if (const auto* url = std::get_if<QUrl>(&*value))
        return *url;
    if (const auto* text = std::get_if<QString>(&*value))
        return QUrl(*text, QUrl::StrictMode);
    return std::nullopt;
}

// The deep link of the channel the window's page shows.
std::optional<QString> slackChannelURL(const Element& window)
{
    const SidebarSources::ChildrenReader children = SidebarSources::standardChildren;
    const SidebarSources::StringReader string = SidebarSources::standardString;
    const SidebarSources::ValueReader value = SidebarSources::standardValue;
    const SidebarWalk::Readers readers{children, string, value};
    std::optional<QString> link;
    SidebarWalk::breadthFirst({window}, SidebarSources::channelSearchBudget,
                              SidebarWalk::Deadline::after(SidebarSources::channelSearchDeadline), readers,
                              [&](const Element& element) {
                                  // Only web areas are asked for an address; other elements just
                                  // lead deeper. A web area without a channel link is skipped, so
                                  // the budget is not spent on its contents, and the walk goes on
                                  // to its siblings.
                                  if (readers.role(element) != webAreaRole)
                                      return SidebarWalk::Step::descend;
                                  if (const std::optional<QUrl> address = addressOf(value(element, urlAttribute)))
                                      link = SidebarSources::slackChannelLink(*address);
                                  return link ? SidebarWalk::Step::found : SidebarWalk::Step::skip;
                              });
    return link;
}

int rankOf(const BrowserNavigationTarget& view)
{
    return SlackSidebar::fixedViewRank(SlackSidebar::routingTitle(view)).value_or(unrankedView);
}

// The key travels in the token because the title is localised and may not be recognised by
// `fixedViewRank`. With no sidebar row to point at, the element is the window itself.
BrowserNavigationTarget syntheticView(const Element& window, const QString& key)
{
    BrowserNavigationTarget view;
    view.kind = Kind::tab;
    view.token = SlackSidebar::syntheticViewPrefix + key;
    view.title = L10n::text(key);
    view.element = window;
    return view;
}

} // namespace

std::optional<QString> SidebarSources::slackChannelLink(const QUrl& address)
{
    if (address.scheme() != webScheme || address.host() != webClientHost)
        return std::nullopt;
    // Empty parts are dropped, so a trailing slash does no harm: /client/T012/C345/ gives client,
    // T012 and C345. A longer path has more than three pieces and is refused.
    const QStringList pieces = address.path().split(u'/', Qt::SkipEmptyParts);
    if (pieces.size() != 3 || pieces[0] != clientPiece)
        return std::nullopt;
    return SlackSidebar::channelLink(pieces[1], pieces[2]);
}

QList<BrowserNavigationTarget> SidebarSources::slackTargets(const Element& window, const std::optional<QString>& visitedTitle,
                                                            const QList<BrowserNavigationTarget>& scanned,
                                                            PlaceRecents& recents)
{
    if (const std::optional<QString> place = visitedTitle ? SlackSidebar::placeName(*visitedTitle) : std::nullopt) {
        if (const std::optional<QString> link = slackChannelURL(window))
            recents.note({*place, *link});
    }
    QList<BrowserNavigationTarget> views;
    for (const BrowserNavigationTarget& target : scanned) {
        // Tabs inside a group are left out even when their title matches a fixed view.
        if (target.kind == Kind::tab && !target.groupToken && SlackSidebar::fixedViewRank(target.title))
            views.append(target);
    }
    const QStringList& keys = SlackSidebar::fixedViewKeys();
    for (qsizetype rank = 0; rank < keys.size(); ++rank) {
        // The index in the keys doubles as the rank. If the scan found only threads (1), synthetic
        // views are added for 0, 2 and 3.
        if (std::none_of(views.cbegin(), views.cend(), [&](const auto& view) { return rankOf(view) == rank; }))
            views.append(syntheticView(window, keys[rank]));
    }
    // Stability matters: of two scanned views with equal rank, the one scanned first stays in
    // front and is the one the loop below keeps.
    std::stable_sort(views.begin(), views.end(), [](const auto& a, const auto& b) { return rankOf(a) < rankOf(b); });
    QList<BrowserNavigationTarget> places;
    for (const BrowserNavigationTarget& view : views) {
        if (places.isEmpty() || rankOf(places.last()) != rankOf(view))
            places.append(view);
    }
    return places + recentSlackTargets(window, recents);
}

QList<BrowserNavigationTarget> SidebarSources::recentSlackTargets(const Element& window, PlaceRecents& recents)
{
    const QString label = L10n::text(recentChannelsKey);
    QList<BrowserNavigationTarget> places;
    for (const PlaceRecents::Channel& channel : recents.recent()) {
        BrowserNavigationTarget place;
        place.kind = Kind::tab;
        // The link serves as identity, address and opening instruction at once, so a channel keeps
        // its token from one listing to the next while its link is unchanged.
        place.token = channel.url;
        place.title = channel.name;
        place.element = window;
        place.groupName = label;
        place.url = channel.url;
        place.open = BrowserNavigationTarget::SyntheticOpen{channel.url};
        places.append(place);
    }
    return places;
}
