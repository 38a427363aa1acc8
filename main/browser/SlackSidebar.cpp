#include "browser/SlackSidebar.h"

#include "browser/UnicodeText.h"

#include <QList>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace {

struct ShortcutView {
    QStringList titles; // normalised titles that name the view
    uint16_t keyCode;
    QString symbol;
};

// Virtual key codes of the ANSI layout: A, T and M.
const QList<ShortcutView>& shortcutViews()
{
    static const QList<ShortcutView> views{
        {{"未読メッセージ", "未読", "unreads", "all unreads"}, 0, QStringLiteral("text.bubble")},
        {{"スレッド", "threads"}, 17, QStringLiteral("bubble.left.and.bubble.right")},
        {{"アクティビティ", "activity"}, 46, QStringLiteral("bell")},
    };
    return views;
}

const QStringList draftsPrefixes{QStringLiteral("下書き"), QStringLiteral("drafts")};
const QString draftsSymbol = QStringLiteral("paperplane");
const QStringList privateMarkers{QStringLiteral("プライベート"), QStringLiteral("private")};
const QString privateSymbol = QStringLiteral("lock");
const QString channelSymbol = QStringLiteral("number");

const QString windowTitleSeparator = QStringLiteral(" - ");
const QString appName = QStringLiteral("Slack");
// The workspace name and "Slack" end every window title that names a place.
constexpr qsizetype trailingParts = 2;

constexpr QChar bullet(0x2022);
constexpr QChar leftToRightMark(0x200E);

// Unread counts follow a view's name after white space.
const QRegularExpression& unreadCount()
{
    static const QRegularExpression expression(QStringLiteral(R"(\s+[0-9]+$)"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    return expression;
}

const QRegularExpression& channelMarker()
{
    static const QRegularExpression expression(
        QStringLiteral(R"(\s*[（(](プライベート)?チャンネル[）)]$|\s*\((private )?channel\)$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return expression;
}

QString normalizedViewTitle(const QString& title)
{
    QString text = UnicodeText::trimmedSpacesAndNewlines(title);
    text.remove(unreadCount());
    return text.toLower();
}

const ShortcutView* shortcutView(const QString& title)
{
    const QString normalized = normalizedViewTitle(title);
    for (const ShortcutView& view : shortcutViews())
        if (view.titles.contains(normalized))
            return &view;
    return nullptr;
}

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
    if (const ShortcutView* view = shortcutView(title))
        return view->keyCode;
    return std::nullopt;
}

bool SlackSidebar::isDrafts(const QString& title)
{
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
    if (parts.size() <= trailingParts || parts.last() != appName)
        return std::nullopt;
    const QString name =
        UnicodeText::trimmed(parts.first(parts.size() - trailingParts).join(windowTitleSeparator), isPlaceNameTrim);
    if (name.isEmpty())
        return std::nullopt;
    return name;
}
