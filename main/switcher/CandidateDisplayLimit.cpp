/*
 * Builds the localized notice that the display limit left entries out.
 */
#include "switcher/CandidateDisplayLimit.h"

#include "windows/L10n.h"

namespace CandidateDisplayLimit {

namespace {
const QString noticeKey = QStringLiteral("表示上限%1$@件を超えています（%2$@件中%3$@件を表示・%4$@件は非表示）");
}

QString notice(int total, int shown)
{
    if (total <= maximum || shown >= total)
        return {};
    // 250 in total with 200 shown passes 200, 250, 200 and 50.
    return L10n::text(noticeKey, QString::number(maximum), QString::number(total), QString::number(shown),
                      QString::number(total - shown));
}

} // namespace CandidateDisplayLimit
