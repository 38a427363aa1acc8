/*
 * Collects the badge texts of an entry in a fixed order, looking each one up through L10n when
 * asked, so the constants are lookup keys and not finished texts. An entry without badges gives an
 * empty list.
 */
#include "presentation/EntryTexts.h"

#include "windows/L10n.h"

namespace {
const QString mediaActiveText = QStringLiteral("マイク・カメラ・画面共有を使用中");
const QString duplicateTabText = QStringLiteral("URLが重複");
const QString canDrillText = QStringLiteral("Enterで開く");
const QString pinnedText = QStringLiteral("ピン留め済み");
} // namespace

QStringList EntryTexts::badges(const DisplayItem& item, bool includingPin)
{
    QStringList texts;
    if (item.mediaActive)
        texts.append(L10n::text(mediaActiveText));
    if (item.duplicateTab)
        texts.append(L10n::text(duplicateTabText));
    if (item.canDrill)
        texts.append(L10n::text(canDrillText));
    if (includingPin && item.pinnedApp)
        texts.append(L10n::text(pinnedText));
    return texts;
}
