/*
 * Recognises Slack's places by their titles and converts between window titles, ids and deep
 * links. Title lookups share one table of views with shortcuts, matched whole after normalising,
 * while drafts are matched by prefix and have a rank but no shortcut. `routingTitle` comes before
 * the rank lookup for targets that may be synthetic, as their shown title is localised. The last
 * two functions work on the live accessibility tree, pressing a sidebar row and finding the Home
 * tab.
 */
#include "browser/SlackSidebar.h"

#include "browser/UnicodeText.h"
#include "windows/AX.h"

#include <QList>
#include <QRegularExpression>
#include <QStringList>

#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <deque>

namespace {

// Ranks here leave out 2, which belongs to drafts. Each rank must equal the position of the view's
// key in `fixedViewKeys`, since callers compare the two.
struct ShortcutView {
    QStringList titles; // normalised titles that name the view
    uint16_t keyCode;
    QString symbol;
    int rank;
};

// Virtual key codes of the ANSI layout: A, T and M.
const QList<ShortcutView>& shortcutViews()
{
    static const QList<ShortcutView> views{
        {{"未読メッセージ", "未読", "unreads", "all unreads"}, 0, QStringLiteral("text.bubble"), 0},
        {{"スレッド", "threads"}, 17, QStringLiteral("bubble.left.and.bubble.right"), 1},
        {{"アクティビティ", "activity"}, 46, QStringLiteral("bell"), 3},
    };
    return views;
}

constexpr int draftsRank = 2;
const QStringList draftsPrefixes{QStringLiteral("下書き"), QStringLiteral("drafts")};
const QString draftsSymbol = QStringLiteral("paperplane");
const QStringList privateMarkers{QStringLiteral("プライベート"), QStringLiteral("private")};
const QString privateSymbol = QStringLiteral("lock");
const QString channelSymbol = QStringLiteral("number");

const QString windowTitleSeparator = QStringLiteral(" - ");
const QString appName = QStringLiteral("Slack");
// The workspace name and "Slack" end every window title that names a place.
constexpr qsizetype trailingParts = 2;

const QString channelLinkFormat = QStringLiteral("slack://channel?team=%1&id=%2");
const QString deepLinkScheme = QStringLiteral("slack");
const QString deepLinkHost = QStringLiteral("channel");
const QString teamItem = QStringLiteral("team");
const QString channelItem = QStringLiteral("id");

const QString childrenAttribute = QStringLiteral("AXChildren");
const QString roleAttribute = QStringLiteral("AXRole");
const QString titleAttribute = QStringLiteral("AXTitle");
const QString descriptionAttribute = QStringLiteral("AXDescription");
const QString groupRole = QStringLiteral("AXGroup");
const QString radioButtonRole = QStringLiteral("AXRadioButton");
const QString pressAction = QStringLiteral("AXPress");
const QString homeJapanese = QStringLiteral("ホーム");
const QString homeEnglish = QStringLiteral("home");
constexpr int homeTabSearchBudget = 400;

constexpr QChar bullet(0x2022);
constexpr QChar leftToRightMark(0x200E);

// Unread counts follow a view's name after white space.
const QRegularExpression& unreadCount()
{
    // The Unicode option lets \s match wide spaces such as U+3000, while the digits stay ASCII.
    // White space is required, so "threads 12" loses its count but "threads12" does not.
    static const QRegularExpression expression(QStringLiteral(R"(\s+[0-9]+$)"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    return expression;
}

const QRegularExpression& channelMarker()
{
    // The Japanese marker may stand in full-width or ASCII brackets, the English one in ASCII
    // brackets only. The end anchors leave a marker in the middle of a title alone.
    static const QRegularExpression expression(
        QStringLiteral(R"(\s*[（(](プライベート)?チャンネル[）)]$|\s*\((private )?channel\)$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return expression;
}

const QRegularExpression& teamId()
{
    static const QRegularExpression expression(QStringLiteral("^[TE][A-Z0-9]+$"));
    return expression;
}

const QRegularExpression& channelId()
{
    static const QRegularExpression expression(QStringLiteral("^C[A-Z0-9]+$"));
    return expression;
}

QString normalizedViewTitle(const QString& title)
{
    // Trimming comes first so that the count is at the very end, where the pattern looks: "
    // Threads 3 " becomes "Threads 3", then "Threads", then "threads".
    QString text = UnicodeText::trimmedSpacesAndNewlines(title);
    text.remove(unreadCount());
    return text.toLower();
}

// The pointer leads into a static list, so it stays valid after the call; null means that no view
// with a shortcut has this title.
const ShortcutView* shortcutView(const QString& title)
{
    const QString normalized = normalizedViewTitle(title);
    for (const ShortcutView& view : shortcutViews())
        if (view.titles.contains(normalized))
            return &view;
    return nullptr;
}

// Characters stripped from both ends of a place name, so "* general" and "! general" both give
// "general". Those inside the name stay.
bool isPlaceNameTrim(char32_t c)
{
    return UnicodeText::isSpaceOrNewline(c) || c == U'*' || c == bullet.unicode() || c == U'!' ||
           c == leftToRightMark.unicode();
}

} // namespace

const QSet<QString>& SlackSidebar::bundles()
{
    static const QSet<QString> set{QStringLiteral("com.tinyspeck.slackmacgap")};
    return set;
}

const SidebarSource& SlackSidebar::source()
{
    static const SidebarSource source{bundles(), SidebarScanStyle::outline};
    return source;
}

std::optional<uint16_t> SlackSidebar::fixedViewShortcut(const QString& title)
{
    // The pointer is tested, not the code, because 0 is a real key code here, that of the unread
    // view.
    if (const ShortcutView* view = shortcutView(title))
        return view->keyCode;
    return std::nullopt;
}

bool SlackSidebar::isDrafts(const QString& title)
{
    // A prefix is enough, so wording or a count after it needs no removal: "Drafts & sent 2"
    // matches.
    const QString text = UnicodeText::trimmedSpacesAndNewlines(title).toLower();
    return std::any_of(draftsPrefixes.cbegin(), draftsPrefixes.cend(),
                       [&text](const QString& prefix) { return text.startsWith(prefix); });
}

QString SlackSidebar::symbol(const QString& title)
{
    if (const ShortcutView* view = shortcutView(title))
        return view->symbol;
    if (isDrafts(title))
        return draftsSymbol;
    // Relies on the private marker still being in the title, so pass the title as it was before
    // `channelName` strips it.
    return UnicodeText::containsAny(title.toLower(), privateMarkers) ? privateSymbol : channelSymbol;
}

QString SlackSidebar::channelName(const QString& title)
{
    QString name = title;
    name.remove(channelMarker());
    return name;
}

std::optional<QString> SlackSidebar::placeName(const QString& windowTitle)
{
    const QStringList parts = windowTitle.split(windowTitleSeparator);
    // At least one part must be left before the workspace and app names: "Team - Slack" has two
    // parts and names no place.
    if (parts.size() <= trailingParts || parts.last() != appName)
        return std::nullopt;
    // Joining the remaining parts again keeps separators that belong to the name: "a - b - Team -
    // Slack" gives "a - b".
    const QString name =
        UnicodeText::trimmed(parts.first(parts.size() - trailingParts).join(windowTitleSeparator), isPlaceNameTrim);
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

const QStringList& SlackSidebar::fixedViewKeys()
{
    // The drafts key has to begin with one of `draftsPrefixes`, or a synthetic drafts view would
    // get no rank.
    static const QStringList keys{QStringLiteral("未読メッセージ"), QStringLiteral("スレッド"),
                                  QStringLiteral("下書き＆送信済み"), QStringLiteral("アクティビティ")};
    return keys;
}

QString SlackSidebar::routingTitle(const BrowserNavigationTarget& target)
{
    if (target.token.startsWith(syntheticViewPrefix)) {
        const QString key = target.token.mid(syntheticViewPrefix.size());
        // An unknown key after the prefix is not trusted as a title; the target's own title is
        // used instead.
        if (fixedViewKeys().contains(key))
            return key;
    }
    return target.title;
}

std::optional<int> SlackSidebar::fixedViewRank(const QString& title)
{
    if (const ShortcutView* view = shortcutView(title))
        return view->rank;
    if (isDrafts(title))
        return draftsRank;
    return std::nullopt;
}

std::optional<QString> SlackSidebar::channelLink(const QString& team, const QString& channel)
{
    // Checked before formatting, as the ids go into the query without any encoding. Other kinds of
    // id, such as one starting with D, yield no link.
    if (!teamId().match(team).hasMatch() || !channelId().match(channel).hasMatch())
        return std::nullopt;
    return channelLinkFormat.arg(team, channel);
}

bool SlackSidebar::isChannelLink(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != deepLinkScheme || url.host() != deepLinkHost)
        return false;
    const QUrlQuery query(url);
    const QString team = query.queryItemValue(teamItem);
    const QString channel = query.queryItemValue(channelItem);
    // Rebuilding the link and comparing demands the exact form: an extra query item or id placed
    // before team fails, and ids that `channelLink` refuses give nullopt, which equals no text.
    return channelLink(team, channel) == text;
}

bool SlackSidebar::pressRow(const platform::Element& row)
{
    for (const platform::Element& child : AX::elements(row, childrenAttribute)) {
        // The first group decides the result: if its press fails, later groups are not tried. A
        // row without a group child gives false.
        if (AX::string(child, roleAttribute) == groupRole)
            return platform::Accessibility::shared().perform(child, pressAction) == platform::AXError::success;
    }
    return false;
}

std::optional<platform::Element> SlackSidebar::homeTab(const platform::Element& window)
{
    std::deque<platform::Element> queue{window};
    // Breadth first, counting elements examined rather than queued, so a large or endlessly nested
    // tree ends after 400 looks with nullopt.
    for (int examined = 0; !queue.empty() && examined < homeTabSearchBudget; ++examined) {
        const platform::Element element = queue.front();
        queue.pop_front();
        // Radio buttons are the candidates and are not searched below; everything else only
        // contributes its children.
        if (AX::string(element, roleAttribute) != radioButtonRole) {
            for (const platform::Element& child : AX::elements(element, childrenAttribute))
                queue.push_back(child);
            continue;
        }
        // Either attribute may hold the name. English is compared without regard to case, Japanese
        // exactly.
        for (const QString& attribute : {titleAttribute, descriptionAttribute}) {
            const std::optional<QString> name = AX::string(element, attribute);
            if (name && (*name == homeJapanese || name->toLower() == homeEnglish))
                return element;
        }
    }
    return std::nullopt;
}
