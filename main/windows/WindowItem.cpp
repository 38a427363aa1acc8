#include "windows/WindowItem.h"

QString WindowItem::switchID() const
{
    if (isHistory)
        return QStringLiteral("history");
    if (representsApp)
        return QStringLiteral("app:") + QString::number(pid);
    const QString prefix = windowIDPrefix();
    if (peekMembers.size() >= 2 && browserTarget && browserTarget->groupToken)
        return prefix + QStringLiteral("peek:") + *browserTarget->groupToken;
    return prefix + (browserTarget ? browserTarget->token : QStringLiteral("window"));
}

QString WindowItem::windowIDPrefix() const { return QString::number(pid) + u':' + QString::number(id) + u':'; }

WindowItem WindowItem::activationItem() const { return peekMembers.empty() ? *this : peekMembers.front(); }
