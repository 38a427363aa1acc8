/*
 * Holds browser wordings as lists and tests labels against them. `matches` wants the whole
 * trimmed, lower-cased text to equal an entry, while the collapsed test and the Japanese media
 * tests look for entries inside a text. The group patterns share one set of options, and
 * `isCollapsedGroup` uses the tab-count patterns to cut a label down to its state part before
 * searching it.
 */
#include "browser/ChromiumUIText.h"

#include "browser/UnicodeText.h"

namespace {

constexpr QChar zeroWidthSpace(0x200B);
constexpr QChar leftToRightMark(0x200E);

// Browser texts are matched the way a Unicode regular-expression engine does it: "\s"
// takes the ideographic space and case folding covers more than ASCII.
constexpr auto browserPatternOptions =
    QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption;

QList<QRegularExpression> compiled(const QStringList& patterns)
{
    QList<QRegularExpression> expressions;
    for (const QString& pattern : patterns) {
        QRegularExpression expression(pattern, browserPatternOptions);
        // A pattern that does not compile is left out without a report, so a result can be shorter
        // than its input and a position in it does not identify a pattern.
        if (expression.isValid())
            expressions.append(expression);
    }
    return expressions;
}

const QString statePartSeparator = QStringLiteral(" - ");

// The part of a group label after the group's name and tab count, where the browser puts
// the collapsed state; the whole label when it is not a group label this program knows.
// Chromium on Linux lists the group's tabs before the state ("…, •  Page - Expanded"), so
// only the last part counts: a tab's title cannot make its group look collapsed.
QString groupStatePart(const QString& label)
{
    // The first matching pattern decides. In "group Work - 2 tabs, •  Page 1 - Expanded" the match
    // ends after "tabs", the rest is ", •  Page 1 - Expanded", and the text after its last
    // separator is "Expanded".
    for (const QRegularExpression& expression : ChromiumUIText::groupTabCount()) {
        const QRegularExpressionMatch match = expression.match(label);
        if (!match.hasMatch())
            continue;
        const QString rest = label.mid(match.capturedEnd(0));
        const qsizetype last = rest.lastIndexOf(statePartSeparator);
        // With no separator after the count the whole rest is kept, so "Group “Work” - 2 tabs,
        // collapsed" is searched as ", collapsed".
        return last < 0 ? rest : rest.mid(last + statePartSeparator.size());
    }
    return label;
}

} // namespace

const QStringList& ChromiumUIText::browserNames()
{
    // A function-local static is initialised once even when several threads call first, and the
    // returned reference stays usable for the rest of the run.
    static const QStringList list{"Google Chrome Canary", "Google Chrome Beta", "Google Chrome Dev", "Google Chrome",
                                  "Chromium",             "Microsoft Edge",     "Brave",             "Vivaldi"};
    return list;
}

const QStringList& ChromiumUIText::privateWindow()
{
    static const QStringList list{"シークレット",     "Incognito", "InPrivate", "プライベート",
                                  "Private Browsing", "Guest",     "ゲスト"};
    return list;
}

const QStringList& ChromiumUIText::pinned()
{
    static const QStringList list{"固定済み", "Pinned"};
    return list;
}

const QStringList& ChromiumUIText::tabStates()
{
    static const QStringList list{"固定済み",      "アクティブでないタブ", "メモリ使用量",  "メモリを大量に使用",
                                  "を解放しました", "グループの一部",      "音声を再生中",  "ミュート",
                                  "Pinned",        "Inactive tab",        "Memory usage", "High memory usage",
                                  "freed up",      "Part of group",       "Audio playing", "Muted"};
    return list;
}

const QStringList& ChromiumUIText::mediaActivityEnglish()
{
    // `isMediaActivity` compares these with a complete lower-cased part, so an entry with a
    // capital letter would never be found.
    static const QStringList list{"camera or microphone recording",
                                  "camera and microphone recording",
                                  "microphone recording",
                                  "camera recording",
                                  "tab content shared",
                                  "desktop content shared"};
    return list;
}

const QStringList& ChromiumUIText::mediaDevicesJapanese()
{
    static const QStringList list{"マイク", "カメラ"};
    return list;
}

const QStringList& ChromiumUIText::mediaUseJapanese()
{
    static const QStringList list{"使用", "録音", "録画"};
    return list;
}

const QStringList& ChromiumUIText::mediaSharedContentJapanese()
{
    static const QStringList list{"コンテンツ", "画面"};
    return list;
}

const QStringList& ChromiumUIText::collapsedGroup()
{
    static const QStringList list{"折りたたみ表示中", "collapsed"};
    return list;
}

const QStringList& ChromiumUIText::closeTab()
{
    static const QStringList list{"閉じる", "タブを閉じる", "close", "close tab"};
    return list;
}

const QStringList& ChromiumUIText::newTabNextTo()
{
    static const QStringList list{"下に新しいタブを追加", "右に新しいタブを追加", "新しいタブを右に追加",
                                  "new tab to the right", "new tab below"};
    return list;
}

const QStringList& ChromiumUIText::newTabInGroup()
{
    static const QStringList list{"グループにタブを追加", "new tab in group", "add tab to group"};
    return list;
}

const QStringList& ChromiumUIText::newTabButton()
{
    static const QStringList list{"新しいタブ", "new tab"};
    return list;
}

// The patterns are anchored at the start but not at the end, because `groupStatePart` takes the
// end of the match as the start of the state. The captured count may hold commas, as in "1,234".
// The unquoted form takes the shortest name that a count follows: "group Work - 2 tabs - 3 tabs"
// gives 2.
const QList<QRegularExpression>& ChromiumUIText::groupTabCount()
{
    static const QList<QRegularExpression> list = compiled({
        QStringLiteral(R"(^\s*(?:グループ「.*」|名前のないグループ)\s*-\s*([0-9,]+)\s*個のタブ)"),
        QStringLiteral(R"(^\s*(?:Group [\"“].*[\"”]|Unnamed group)\s*-\s*([0-9,]+)\s+tabs?\b)"),
        // Chromium on Linux, whose names are not quoted: " group Work - 2 tabs, •  Page 1, •  Page 2 - Expanded".
        QStringLiteral(R"(^\s*group (?![\"“]).+?\s*-\s*([0-9,]+)\s+tabs?\b)"),
    });
    return list;
}

// Matching ignores case, so without the lookahead the last pattern would also take quoted labels
// and keep the quotes in the name. An unnamed group matches none of these, which leaves it without
// a name.
const QList<QRegularExpression>& ChromiumUIText::groupName()
{
    static const QList<QRegularExpression> list = compiled({
        QStringLiteral(R"(^\s*グループ「(.+)」\s*-\s*[0-9,]+\s*個のタブ)"),
        QStringLiteral(R"(^\s*Group [\"“](.+)[\"”]\s*-\s*[0-9,]+\s+tabs?\b)"),
        QStringLiteral(R"(^\s*group (?![\"“])(.+?)\s*-\s*[0-9,]+\s+tabs?\b)"),
    });
    return list;
}

bool ChromiumUIText::matches(const QStringList& list, const std::optional<QString>& text)
{
    if (!text)
        return false;
    // Only the given text is lower-cased, not the entries, so a list used here must be in lower
    // case, as `closeTab` is: " Close Tab" becomes "close tab" and is found. The comparison covers
    // the complete text, so "close tabs" is not.
    return list.contains(UnicodeText::trimmedSpacesAndNewlines(*text).toLower());
}

QString ChromiumUIText::normalized(const QString& text)
{
    // The marks are removed wherever they stand, not just at the ends, so texts that look the same
    // also compare the same. Ordinary spaces stay.
    QString result = text;
    result.remove(zeroWidthSpace);
    result.remove(leftToRightMark);
    return result;
}

bool ChromiumUIText::isCollapsedGroup(const QString& label)
{
    // Searching the state part alone keeps a group named "collapsed" from counting as collapsed. A
    // label that no count pattern recognises is searched whole.
    return UnicodeText::containsAny(groupStatePart(label), collapsedGroup(), Qt::CaseInsensitive);
}

bool ChromiumUIText::isMediaActivity(const QString& part)
{
    const QString text = UnicodeText::trimmedSpacesAndNewlines(part).toLower();
    if (mediaActivityEnglish().contains(text))
        return true;
    // The sharing word alone is not enough; it must come with a word for shared content, in either
    // order.
    if (text.contains(mediaSharingJapanese) && UnicodeText::containsAny(text, mediaSharedContentJapanese()))
        return true;
    // A device needs a use beside it: "マイクを使用中" passes, while "マイク" alone does not.
    return UnicodeText::containsAny(text, mediaDevicesJapanese()) && UnicodeText::containsAny(text, mediaUseJapanese());
}
