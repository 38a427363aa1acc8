#include "windows/WindowItem.h"

QString WindowItem::switchID() const
{
    if (isHistory)
        return QStringLiteral("history");
    if (representsApp)
        return QStringLiteral("app:") + QString::number(pid);
    const QString prefix = QString::number(pid) + u':' + QString::number(id) + u':';
    if (peekMembers.size() >= 2 && browserTarget && browserTarget->groupToken)
        return prefix + QStringLiteral("peek:") + *browserTarget->groupToken;
    return prefix + (browserTarget ? browserTarget->token : QStringLiteral("window"));
}

WindowItem WindowItem::activationItem() const { return peekMembers.empty() ? *this : peekMembers.front(); }
